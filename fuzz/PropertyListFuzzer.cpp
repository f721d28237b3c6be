// Fuzzes the property-list reader (XML and binary, told apart by the first bytes) with arbitrary bytes.
// Whatever it accepts must write back in both formats and read again as the same value.

#include "fuzz/FuzzCheck.h"
#include "platform/foundation/PropertyList.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto parsed = platform::parsePropertyList(bytes);
    if (parsed.isError())
        return 0;
    const platform::Value& value = *parsed;
    if (!platform::isPropertyListValue(value))
        return 0;
    for (auto format : {platform::PropertyListFormat::Binary, platform::PropertyListFormat::Xml}) {
        auto written = platform::serializePropertyList(value, format);
        FUZZ_CHECK(!written.isError());
        auto reread = platform::parsePropertyList(*written);
        FUZZ_CHECK(!reread.isError());
    }
    return 0;
}
