/*
 * Builds app-install native ads in one of two ways: from an ad's JSON, or from a mediated network
 * ad and its assets. Each static factory constructs the ad, returns null unless the headline, call
 * to action and icon are all present, and otherwise hands back a shared-owned ad. The JSON
 * constructor passes this format's two image key strings to the base and then reads the optional
 * store, price and rating fields. When the loader receives an ad, its downloaded impression URLs
 * are pinged before any delegate sees it.
 */
#include "ads/native/DVANativeAppInstallAd.h"

#include "ads/loading/DVAAdLoader.h"
#include "ads/native/DVANativeAdClass.h"

#include <cmath>

namespace ads {

std::shared_ptr<DVANativeAppInstallAd>
DVANativeAppInstallAd::initWithDictionaryOptions(const platform::Dictionary& adJSON,
                                                 const DVAAdConfiguration& options)
{
    auto ad = std::make_shared<DVANativeAppInstallAd>(adJSON, options);
    // The base constructor has already parsed the assets, and a missing one leaves its accessor
    // empty, so an incomplete ad is dropped here and the loader gets null.
    if (!ad->headline() || !ad->callToAction() || !ad->icon())
        return nullptr;
    return ad;
}

DVANativeAppInstallAd::DVANativeAppInstallAd(const platform::Dictionary& adJSON,
                                             const DVAAdConfiguration& options)
    : DVANativeFormatAd(adJSON, options, "app_icon", "icon")
{
    // Store and price stay unset when the key is absent or holds no string.
    if (const std::string* store = adJSON.getString("store"))
        m_store = *store;
    if (const std::string* price = adJSON.getString("price"))
        m_price = *price;
    // A rating that is absent or not finite leaves m_starRating at its default of 0; for example,
    // a NaN rating yields 0.
    if (const platform::Value* rating = adJSON.get("rating"); rating && std::isfinite(rating->doubleValue()))
        m_starRating = rating->doubleValue();
}

std::shared_ptr<DVANativeAppInstallAd>
DVANativeAppInstallAd::initWithMediatedNativeAdOptions(std::shared_ptr<DVANativeAdMediation> mediatedNativeAd,
                                                       const DVANativeAdMediatedAssets& assets,
                                                       const DVAAdConfiguration& options)
{
    auto ad = std::make_shared<DVANativeAppInstallAd>(std::move(mediatedNativeAd), assets, options);
    if (!ad->headline() || !ad->callToAction() || !ad->icon())
        return nullptr;
    // Observing starts only after the required-asset check passes, so a rejected ad never
    // subscribes to the network ad's notifications.
    ad->observeNotificationsFromMediatedNativeAd();
    return ad;
}

DVANativeAppInstallAd::DVANativeAppInstallAd(std::shared_ptr<DVANativeAdMediation> mediatedNativeAd,
                                             const DVANativeAdMediatedAssets& assets,
                                             const DVAAdConfiguration& options)
    : DVANativeFormatAd(std::move(mediatedNativeAd), assets, options, "icon"), m_store(assets.store),
      m_price(assets.price), m_starRating(assets.starRating)
{
}

std::shared_ptr<DVALoadableClass> DVANativeAppInstallAd::loadableClass()
{
    // This function-local static is built once, on the first call, and every later call returns
    // the same object, which adClass() also returns.
    static const auto adClass = std::make_shared<DVANativeAdClass>(
        kDVANativeAppInstallAdClassName, kDVANativeAppInstallAdLoaderDelegate,
        [](const DVAAdLoader& adLoader) {
            // Passes the loader, the number 2 and this format's template id "2".
            return DVANativeFormatRequestParameters(adLoader, 2, kTemplateID);
        },
        [](const platform::Dictionary& adJSON, const DVAAdConfiguration& options) {
            return initWithDictionaryOptions(adJSON, options);
        });
    return adClass;
}

void DVANativeAppInstallAd::adLoaderDidReceiveAd(DVAAdLoader& adLoader)
{
    pingDownloadedImpressionURLs();
    // Only a delegate that implements DVANativeAppInstallAdLoaderDelegate hears of the ad. The
    // static cast holds because shared_from_this() returns this very object.
    if (auto* delegate = dynamic_cast<DVANativeAppInstallAdLoaderDelegate*>(adLoader.delegate()))
        delegate->adLoaderDidReceiveNativeAppInstallAd(
            adLoader, std::static_pointer_cast<DVANativeAppInstallAd>(shared_from_this()));
}

} // namespace ads
