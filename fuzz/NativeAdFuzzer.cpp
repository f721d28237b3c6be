// Fuzzes the native ad JSON as the native support page hands it over, through the four native
// formats: whatever arrives, each format makes an ad only with its required fields, keeps only
// http(s) image addresses, and its badge, views and unified wrapper take the ad without failing.

#include "ads/foundation/DVAURLHelpers.h"
#include "ads/native/DVANativeAppInstallAd.h"
#include "ads/native/DVANativeAppInstallAdView.h"
#include "ads/native/DVANativeContentAd.h"
#include "ads/native/DVANativeCustomTemplateAd.h"
#include "ads/native/DVAUnifiedNativeAd.h"
#include "fuzz/FuzzCheck.h"
#include "platform/foundation/Json.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

void checkImage(const std::shared_ptr<ads::DVANativeAdImage>& image)
{
    if (!image)
        return;
    FUZZ_CHECK(image->imageURL() && ads::DVAURLIsHTTPOrHTTPS(*image->imageURL()));
    FUZZ_CHECK(image->scale() > 0 && std::isfinite(image->scale()));
}

void checkFormatAd(ads::DVANativeFormatAd& ad)
{
    FUZZ_CHECK(ad.headline().has_value());
    for (const auto& image : ad.images())
        checkImage(image);
    FUZZ_CHECK(ad.attribution() != nullptr);
    FUZZ_CHECK(ad.overlayView() && ad.overlayView()->isHidden());
    // The badge the view policy would place.
    if (auto* badge = ad.adChoicesContentView())
        FUZZ_CHECK(badge->get() != nullptr);
    auto unified = ads::DVAUnifiedNativeAd::initWithNativeAd(
        std::static_pointer_cast<ads::DVANativeAd>(ad.shared_from_this()));
    FUZZ_CHECK(unified && unified->headline() == ad.headline());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto value = platform::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (value.isError() || !value->isDictionary())
        return 0;
    const platform::Dictionary& json = *value->asDictionary();
    const ads::DVAAdConfiguration options({});

    if (auto appInstall = ads::DVANativeAppInstallAd::initWithDictionaryOptions(json, options)) {
        FUZZ_CHECK(appInstall->callToAction().has_value());
        checkImage(appInstall->icon());
        FUZZ_CHECK(appInstall->icon() != nullptr && std::isfinite(appInstall->starRating()));
        checkFormatAd(*appInstall);
        ads::DVANativeAppInstallAdView view(platform::Rect(0, 0, 320, 250));
        view.setNativeAppInstallAd(appInstall);
        view.layoutIfNeeded();
    }
    if (auto content = ads::DVANativeContentAd::initWithDictionaryOptions(json, options)) {
        FUZZ_CHECK(content->body().has_value());
        checkImage(content->logo());
        checkFormatAd(*content);
    }
    if (auto custom = ads::DVANativeCustomTemplateAd::initWithDictionaryOptions(json, options)) {
        for (const auto& key : custom->availableAssetKeys())
            FUZZ_CHECK(!key.empty() && !custom->imageForKey(key));
        FUZZ_CHECK(!custom->mediaView());
    }
    return 0;
}
