// Fuzzes the JSON reader with arbitrary bytes. Whatever it accepts must write back, compact and pretty, to
// text it reads again as the same value (when JSON can hold the value as it is). Read with numbers too
// large for a double taken as infinities, it accepts all it accepted before, the same, and more only for
// such a number.

#include "fuzz/FuzzCheck.h"
#include "platform/foundation/Json.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = platform::parseJson(text);
    auto withInfinities = platform::parseJson(text, platform::JsonNumberOverflow::Infinity);
    if (parsed.isError()) {
        FUZZ_CHECK(!parsed.error().localizedDescription().empty());
        FUZZ_CHECK(withInfinities.isError() ||
                   parsed.error().localizedDescription().find("overflow") != std::string::npos);
        return 0;
    }
    FUZZ_CHECK(!withInfinities.isError() && *withInfinities == *parsed);
    const platform::Value& value = *parsed;
    bool isSafe = platform::isJsonSafe(value);
    for (auto style : {platform::JsonStyle::Compact, platform::JsonStyle::Pretty}) {
        auto reparsed = platform::parseJson(platform::toJson(value, style));
        FUZZ_CHECK(!reparsed.isError());
        FUZZ_CHECK(!isSafe || *reparsed == value);
    }
    FUZZ_CHECK(platform::isJsonSafe(platform::jsonSafeCopy(value)));
    return 0;
}
