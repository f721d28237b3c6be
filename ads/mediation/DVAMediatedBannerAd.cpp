/*
 * Turns a banner a network delivered into the loader's banner: it reads the loader's banner option
 * and delegate, sizes a new banner, replays the app events the connector queued, then gives the
 * banner's slot the connector and the adapter's view and marks it loaded.
 */
#include "ads/mediation/DVAMediatedBannerAd.h"

#include "ads/formats/ZARBannerViewLoadable.h"
#include "ads/loading/DVAAdLoader.h"
#include "ads/loading/DVASlot.h"
#include "ads/mediation/DVAMAdNetworkConnectorBanner.h"

namespace ads {

std::shared_ptr<DVALoadable> DVAMediatedBannerAd::loadableAdForAdLoader(DVAAdLoader& adLoader)
{
    // The view moves into the slot below, so every later call returns null.
    if (!m_view || !m_connector)
        return nullptr;
    const auto* loaderConfiguration = adLoader.adLoaderConfiguration();
    auto option = loaderConfiguration
                      ? loaderConfiguration->adConfiguration().optionNamed("ZARBannerViewOptions")
                      : nullptr;
    // With no option, or one of another type, manual impressions stay off and both delegates are
    // null.
    const auto* options = dynamic_cast<const ZARBannerViewOptions*>(option.get());

    platform::Size size = m_connector->reservedSlotSize();
    // A zero reserved size means the response reserved none.
    if (size == platform::Size())
        size = m_view->frame().size;
    auto banner = std::make_unique<ZARBannerView>(DVAMakeAdSizeFromCGSize(size));
    banner->setAdUnitID(adLoader.adUnitID());
    banner->setEnableManualImpressions(options && options->enableManualImpressions);
    auto* delegate = dynamic_cast<ZARBannerAdLoaderDelegate*>(adLoader.delegate());
    banner->setValidAdSizes(delegate ? delegate->validBannerSizesForAdLoader(adLoader)
                                     : std::vector<DVAAdSize>());

    // What the network sent before there was a banner to hear it.
    platform::Array queued = m_connector->takeQueuedAppEvents();
    // The delegate is set first because the loop reads it back from the banner; entries that are
    // no dictionary or lack a name are skipped, and a missing info passes as nullopt.
    banner->setAppEventDelegate(options ? options->appEventDelegate : nullptr);
    for (const auto& event : queued) {
        auto* appEventDelegate = banner->appEventDelegate();
        const platform::Dictionary* fields = event.asDictionary();
        const std::string* name = fields ? fields->getString("name") : nullptr;
        if (!appEventDelegate || !name)
            continue;
        const std::string* info = fields->getString("info");
        appEventDelegate->adViewDidReceiveAppEventWithInfo(*banner, *name,
                                                           info ? std::optional(*info) : std::nullopt);
    }
    banner->setAdSizeDelegate(options ? options->adSizeDelegate : nullptr);

    auto& slot = banner->slot();
    slot.setMediationConnector(m_connector);
    slot.setViewForAdTakingView(std::move(m_view));
    slot.didReceiveValidAd();
    slot.adFinishedLoadingContent();
    return std::make_shared<ZARLoadableBannerView>(std::move(banner));
}

} // namespace ads
