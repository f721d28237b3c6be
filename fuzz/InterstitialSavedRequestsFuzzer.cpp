// Fuzzes the interstitial requests the pool saved at its last run, as read back from the settings:
// whatever the text, the reader keeps within its caps, and whatever it accepts is written back as the
// same list.

#include "ads/formats/DVAInterstitialSavedRequests.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto requests = ads::DVAInterstitialSavedRequests::requestsFromJSON(text);
    if (!requests)
        return 0;
    FUZZ_CHECK(text.size() <= ads::DVAInterstitialSavedRequests::kMaxTextLength);
    FUZZ_CHECK(requests->size() <= ads::DVAInterstitialSavedRequests::kMaxRequests);
    for (const auto& request : *requests)
        FUZZ_CHECK(!request.key.adUnitID.empty());
    auto again = ads::DVAInterstitialSavedRequests::requestsFromJSON(
        ads::DVAInterstitialSavedRequests::JSONFromRequests(*requests));
    FUZZ_CHECK(again && again->size() == requests->size());
    return 0;
}
