/*
 * Builds content native ads, either from JSON or from a mediated network ad's assets, and drops
 * any ad that lacks a headline or body. The JSON constructor gives the base this format's two
 * image key strings and then reads an optional advertiser. loadableClass returns one lazily built
 * class object that ties request parameters, including template id "1", to the JSON factory. When
 * the loader receives an ad, its impression URLs are pinged before a content-ad delegate is told.
 */
#include "ads/native/DVANativeContentAd.h"

#include "ads/loading/DVAAdLoader.h"
#include "ads/native/DVANativeAdClass.h"

namespace ads {

std::shared_ptr<DVANativeContentAd>
DVANativeContentAd::initWithDictionaryOptions(const platform::Dictionary& adJSON,
                                              const DVAAdConfiguration& options)
{
    auto ad = std::make_shared<DVANativeContentAd>(adJSON, options);
    // Unlike the app-install ad, a missing logo does not reject a content ad.
    if (!ad->headline() || !ad->body())
        return nullptr;
    return ad;
}

DVANativeContentAd::DVANativeContentAd(const platform::Dictionary& adJSON, const DVAAdConfiguration& options)
    : DVANativeFormatAd(adJSON, options, "secondary_image", "logo")
{
    // Advertiser stays unset when the key is absent or holds no string.
    if (const std::string* advertiser = adJSON.getString("advertiser"))
        m_advertiser = *advertiser;
}

std::shared_ptr<DVANativeContentAd>
DVANativeContentAd::initWithMediatedNativeAdOptions(std::shared_ptr<DVANativeAdMediation> mediatedNativeAd,
                                                    const DVANativeAdMediatedAssets& assets,
                                                    const DVAAdConfiguration& options)
{
    auto ad = std::make_shared<DVANativeContentAd>(std::move(mediatedNativeAd), assets, options);
    if (!ad->headline() || !ad->body())
        return nullptr;
    // Observing starts only once the required-asset check has passed.
    ad->observeNotificationsFromMediatedNativeAd();
    return ad;
}

DVANativeContentAd::DVANativeContentAd(std::shared_ptr<DVANativeAdMediation> mediatedNativeAd,
                                       const DVANativeAdMediatedAssets& assets,
                                       const DVAAdConfiguration& options)
    : DVANativeFormatAd(std::move(mediatedNativeAd), assets, options, "logo"), m_advertiser(assets.advertiser)
{
}

std::shared_ptr<DVALoadableClass> DVANativeContentAd::loadableClass()
{
    // This is built once, and every call returns the same class object.
    static const auto adClass = std::make_shared<DVANativeAdClass>(
        kDVANativeContentAdClassName, kDVANativeContentAdLoaderDelegate,
        [](const DVAAdLoader& adLoader) {
            return DVANativeFormatRequestParameters(adLoader, 1, kTemplateID);
        },
        [](const platform::Dictionary& adJSON, const DVAAdConfiguration& options) {
            return initWithDictionaryOptions(adJSON, options);
        });
    return adClass;
}

void DVANativeContentAd::adLoaderDidReceiveAd(DVAAdLoader& adLoader)
{
    pingDownloadedImpressionURLs();
    // Only a delegate that implements DVANativeContentAdLoaderDelegate receives the ad; for any
    // other delegate, only the pings happen.
    if (auto* delegate = dynamic_cast<DVANativeContentAdLoaderDelegate*>(adLoader.delegate()))
        delegate->adLoaderDidReceiveNativeContentAd(
            adLoader, std::static_pointer_cast<DVANativeContentAd>(shared_from_this()));
}

} // namespace ads
