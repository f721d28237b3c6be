// Fuzzes the pointing of an ad's HTML references to "mraid.js" at the SDK's implementation: whatever
// the HTML holds, it is read to its end without a crash, HTML that never names the file comes back
// byte for byte, and pointing twice changes nothing more (the address it writes names no "mraid.js").

#include "ads/display/DVAMRAIDPageScripts.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view html(reinterpret_cast<const char*>(data), size);
    const std::string address = "dvamraid://mraid/mraid_app_banner.js";
    auto pointed = ads::DVAHTMLStringByPointingMRAIDReferences(html, address);
    if (html.find("mraid.js") == std::string_view::npos)
        FUZZ_CHECK(pointed == html);
    FUZZ_CHECK(ads::DVAHTMLStringByPointingMRAIDReferences(pointed, address) == pointed);
    return 0;
}
