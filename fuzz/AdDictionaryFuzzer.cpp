// Fuzzes the ad dictionary as the SDK core and the ad server send it: JSON text made into a banner ad
// and into auto-click protection settings. Whatever arrives, only web URLs are kept, every list and
// text stays within its cap, and the start values survive fields of the wrong type.

#include "ads/foundation/DVAURLHelpers.h"
#include "ads/loading/DVAAutoClickProtection.h"
#include "ads/loading/DVABannerAd.h"
#include "fuzz/FuzzCheck.h"
#include "platform/foundation/Json.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

bool isWebURL(const std::optional<platform::URL>& url)
{
    return !url || ads::DVAURLIsHTTPOrHTTPS(*url);
}

void checkSet(const ads::DVAAd::URLSet& set)
{
    FUZZ_CHECK(set.size() <= ads::kDVAAdMaxURLsPerSet);
    for (const auto& [text, url] : set)
        FUZZ_CHECK(text == url.absoluteString() && ads::DVAURLIsHTTPOrHTTPS(url));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto value = platform::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (value.isError() || !value->isDictionary())
        return 0;
    const platform::Dictionary& dictionary = *value->asDictionary();

    auto ad = ads::DVABannerAd::initWithDictionary(dictionary);
    FUZZ_CHECK(isWebURL(ad->adBaseURL()) && isWebURL(ad->adURL()) && isWebURL(ad->adNetworkPassbackURL()));
    FUZZ_CHECK(!ad->adBaseURL() || ad->adHTML());
    FUZZ_CHECK(!ad->adHTML() || ad->adHTML()->size() <= ads::kDVAAdMaxCreativeLength);
    FUZZ_CHECK(ad->supportedOrientations() != 0);
    FUZZ_CHECK(ad->redirects().size() <= ads::kDVAAdMaxRedirects);
    FUZZ_CHECK(ad->impressionDefinition() == 0 || ad->impressionDefinition() == 1);
    if (const auto& identifier = ad->requestIdentifier()) {
        FUZZ_CHECK(identifier->size() == 36);
        for (char character : *identifier)
            FUZZ_CHECK(!std::islower(static_cast<unsigned char>(character)));
    }
    for (const auto* set : {&ad->clickURLs(), &ad->impressionURLs(), &ad->downloadedImpressionURLs(),
                            &ad->manualImpressionURLs()})
        checkSet(*set);

    auto protection = ads::DVAAutoClickProtection::initWithDictionary(dictionary);
    if (const auto& templates = protection.reportingURLTemplates()) {
        FUZZ_CHECK(templates->size() <= ads::kDVAAutoClickProtectionMaxTemplates);
        for (const auto& urlTemplate : *templates)
            FUZZ_CHECK(urlTemplate.size() <= ads::kDVAAutoClickProtectionMaxTemplateLength);
    }
    return 0;
}
