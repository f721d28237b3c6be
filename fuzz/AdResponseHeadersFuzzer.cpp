// Fuzzes the ad response headers as the ad server and the SDK core send them: either a JSON object (the
// core page's headers, values of any type) or "Name: value" lines (an HTTP answer). Whatever arrives,
// the fetch ends exactly once, a failed classification is code 3, the ad keeps only web URLs within their
// caps, a refresh rate stays a usable number and the start values survive values of the wrong type.

#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/loading/DVAAd.h"
#include "ads/loading/DVAAdFetcher.h"
#include "fuzz/FuzzCheck.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/runloop/RunLoop.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

platform::Dictionary headersFromLines(std::string_view text)
{
    platform::Dictionary headers;
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        auto colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        auto value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        headers.set(std::string(line.substr(0, colon)), std::string(value));
    }
    return headers;
}

class Outcome final : public ads::DVAAdFetcherDelegate {
public:
    int notices{0};
    int64_t code{-1};

    void adFetcherDidFetchAd(ads::DVAAdFetcher&, const std::shared_ptr<ads::DVAAd>&) override { ++notices; }
    void adFetcherDidFailToFetchAdWithErrorResponseCode(ads::DVAAdFetcher&,
                                                        const std::shared_ptr<ads::DVAAd>&,
                                                        const platform::Error& error, int64_t) override
    {
        ++notices;
        code = error.code();
    }
};

void checkSet(const ads::DVAAd::URLSet& set)
{
    FUZZ_CHECK(set.size() <= ads::kDVAAdMaxURLsPerSet);
    for (const auto& [text, url] : set)
        FUZZ_CHECK(ads::DVAURLIsHTTPOrHTTPS(url));
}

bool withinCap(const std::optional<std::string>& text)
{
    return !text || text->size() <= ads::kDVAAdMaxCreativeLength;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The fuzzer's settings live in memory only.
    static platform::UserDefaults s_userDefaults{std::filesystem::path()};
    ads::DVASetUserDefaultsForTesting(&s_userDefaults);

    std::string_view text(reinterpret_cast<const char*>(data), size);
    platform::Dictionary headers;
    if (text.starts_with("{")) {
        auto value = platform::parseJson(text);
        if (value.isError() || !value->isDictionary())
            return 0;
        headers = *value->asDictionary();
    } else {
        headers = headersFromLines(text);
    }

    auto ad = std::make_shared<ads::DVAAd>();
    ad->setAdHTML("<p>ad</p>");
    auto outcome = std::make_shared<Outcome>();
    auto fetcher = ads::DVAAdFetcher::create();
    FUZZ_CHECK(!fetcher->fetchRequestURLDelegateResponseHeadersResponseAd(std::nullopt, outcome, headers, ad)
                    .isError());
    // The completion comes on a later turn of the main loop.
    for (int turn = 0; turn < 100 && platform::RunLoop::main().runOnce(false); ++turn) {
    }
    FUZZ_CHECK(outcome->notices == 1);

    FUZZ_CHECK(ad->responseType() <= ads::DVAAdResponseType::CustomRendering);
    FUZZ_CHECK((ad->responseType() == ads::DVAAdResponseType::Failure) ==
               (outcome->code == ads::kDVAErrorServerError));
    if (ad->responseType() == ads::DVAAdResponseType::Mediation) {
        const platform::Value* contentType = ad->responseHeaders()->get("content-type");
        FUZZ_CHECK(contentType && contentType->isString() &&
                   platform::lowercased(*contentType->asString()).starts_with("application/json"));
    }
    for (const auto& [name, value] : *ad->responseHeaders())
        FUZZ_CHECK(name == platform::lowercased(name));
    for (const auto* set : {&ad->clickURLs(), &ad->impressionURLs(), &ad->downloadedImpressionURLs(),
                            &ad->manualImpressionURLs()})
        checkSet(*set);
    FUZZ_CHECK(std::isfinite(ad->reloadInterval()) && ad->reloadInterval() >= 0);
    FUZZ_CHECK(ad->supportedOrientations() != 0);
    FUZZ_CHECK(ad->impressionDefinition() == 0 || ad->impressionDefinition() == 1);
    FUZZ_CHECK(withinCap(ad->debugDialogString()) && withinCap(ad->customAdSizeString()) &&
               withinCap(ad->DWSQueryID()) && withinCap(ad->debugSignalInformation()));
    return 0;
}
