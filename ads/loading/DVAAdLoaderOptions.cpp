/*
 * Turns each option's fields into the request parameters the loader merges into its request.
 */
#include "ads/loading/DVAAdLoaderOptions.h"

namespace ads {

std::optional<platform::Dictionary> DVAMultipleAdsAdLoaderOptions::requestParameters() const
{
    // Written for any count, zero or negative included. The loader, not this option, refuses
    // counts that are not positive.
    return platform::Dictionary{{"max_num_ads", numberOfAds}};
}

std::optional<platform::Dictionary> DVANativeAdImageAdLoaderOptions::requestParameters() const
{
    platform::Dictionary parameters;
    static constexpr const char* kOrientations[] = {"any", "portrait", "landscape"};
    // Values 1 to 3 index the table from 0, so 3 gives "landscape". 0 and anything outside that
    // range leave the key out, and the result is then an empty dictionary rather than nothing.
    if (preferredImageOrientation >= 1 && preferredImageOrientation <= 3)
        parameters.set("native_image_orientation", kOrientations[preferredImageOrientation - 1]);
    if (shouldRequestMultipleImages)
        parameters.set("multiple_images", "1");
    return parameters;
}

std::optional<platform::Dictionary> DVAVideoOptions::requestParameters() const
{
    auto flag = [](bool on) { return on ? "1" : "0"; };
    return platform::Dictionary{
        {"video", platform::Dictionary{{"startMuted", flag(startMuted)},
                                       {"clickToExpandRequested", flag(clickToExpandRequested)}}}};
}

std::optional<platform::Dictionary> ZARBannerViewOptions::requestParameters() const
{
    // Off returns nothing at all, so the option adds no key.
    if (!enableManualImpressions)
        return std::nullopt;
    return platform::Dictionary{{"d_imp_hdr", "1"}};
}

} // namespace ads
