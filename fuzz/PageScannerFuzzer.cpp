// Fuzzes the script-only engine's reading of a page: whatever the HTML holds, it is read to its end
// without a crash, each script it finds is either inline text taken from the page or a source to
// fetch, and tag and attribute names match in either ASCII case (the page with the case of its ASCII
// letters swapped has the same scripts, of the same kinds, in the same order).

#include "fuzz/FuzzCheck.h"
#include "platform/web/PageScanner.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view html(reinterpret_cast<const char*>(data), size);
    auto page = platform::scanPage(html);
    for (const auto& script : page.scripts) {
        FUZZ_CHECK(script.source.has_value() != script.src.has_value());
        if (script.source)
            FUZZ_CHECK(html.find(*script.source) != std::string_view::npos);
    }

    std::string swapped(html);
    for (char& character : swapped) {
        if ((character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z'))
            character = static_cast<char>(character ^ 0x20);
    }
    auto swappedPage = platform::scanPage(swapped);
    FUZZ_CHECK(swappedPage.scripts.size() == page.scripts.size());
    for (std::size_t index = 0; index < page.scripts.size(); ++index)
        FUZZ_CHECK(swappedPage.scripts[index].src.has_value() == page.scripts[index].src.has_value());
    return 0;
}
