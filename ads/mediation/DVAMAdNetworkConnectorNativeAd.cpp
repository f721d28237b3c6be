/*
 * Implements the native connector. The request goes to the adapter with the loader's ad types and
 * options. Each native ad the adapter hands back, whether an adapter's ad or the SDK's own,
 * reaches the main loop and is wrapped as a DVAMediatedNativeAd. It is then given to the ad
 * manager along with the adapter's name and its click and impression handling settings.
 */
#include "ads/mediation/DVAMAdNetworkConnectorNativeAd.h"

#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVARequestError.h"
#include "platform/runloop/MainThread.h"

#include <set>

namespace ads {

void DVAMAdNetworkConnectorNativeAd::getAdFromAdapterWithType(const std::optional<DVAAdType>& adType)
{
    MAIN_THREAD_ONLY();
    auto* nativeAdapter = adapter();
    if (!nativeAdapter)
        return DVAMAdNetworkConnector::getAdFromAdapterWithType(adType);
    // An adapter without the native entry point fails a turn later, and the message names the
    // current adapter, or nothing when there is none.
    if (!nativeAdapter->respondsToGetNativeAdWithAdTypesOptions())
        return failOwnRequest(DVARequestErrorWithDescription(
            kDVAErrorInternalError, DVAFormat("%@ adapter doesn't implement protocol for fetching native ad.",
                                              {currentAdapterName().value_or("")})));
    // Copied, because the loader's set must not change.
    std::set<std::string> adTypes = adLoaderAdTypes();
    // A network that serves unified ads serves them as content or app-install ads too.
    if (adTypes.contains("6"))
        adTypes.insert({"1", "2"});
    // Loader types {"6"} become {"1", "2", "6"}, sent in the set's sorted order.
    nativeAdapter->getNativeAdWithAdTypesOptions(std::vector<std::string>(adTypes.begin(), adTypes.end()),
                                                 adLoaderOptions());
}

void DVAMAdNetworkConnectorNativeAd::adapterDidReceiveMediatedNativeAd(
    DVAMAdNetworkAdapter& adapter, std::shared_ptr<DVAMAdapterNativeAd> ad)
{
    // afterHopFromAdapter drops calls from a stale adapter; a null ad is dropped silently on the
    // main loop.
    afterHopFromAdapter(adapter, [ad = std::move(ad)](DVAMAdNetworkConnector& self) {
        if (ad)
            static_cast<DVAMAdNetworkConnectorNativeAd&>(self).didReceiveNativeAd(
                std::make_shared<DVAMediatedNativeAd>(ad));
    });
}

void DVAMAdNetworkConnectorNativeAd::adapterDidReceiveOwnNativeAd(DVAMAdNetworkAdapter& adapter,
                                                                  std::shared_ptr<DVAMOwnNativeAd> ad)
{
    afterHopFromAdapter(adapter, [ad = std::move(ad)](DVAMAdNetworkConnector& self) {
        if (ad)
            static_cast<DVAMAdNetworkConnectorNativeAd&>(self).didReceiveNativeAd(
                std::make_shared<DVAMediatedNativeAd>(ad));
    });
}

void DVAMAdNetworkConnectorNativeAd::adapterDidReceiveMediatedUnifiedNativeAd(
    DVAMAdNetworkAdapter& adapter, std::shared_ptr<DVAMAdapterNativeAd> ad)
{
    // Unified ads take the same road as classic ones.
    adapterDidReceiveMediatedNativeAd(adapter, std::move(ad));
}

void DVAMAdNetworkConnectorNativeAd::didReceiveNativeAd(std::shared_ptr<DVAMediatedNativeAd> mediated)
{
    auto* manager = adManager();
    // Without a manager the waterfall has moved on, and the ad is dropped.
    if (!manager)
        return;
    mediated->setAdNetworkClassName(currentAdapterName().value_or(""));
    mediated->setAllowPublisherRenderedAttribution(mediationConfig()->allowPublisherRenderedAttribution());
    if (auto* nativeAdapter = adapter()) {
        // An adapter that leaves these unanswered counts as not handling clicks or impressions.
        mediated->setAdapterHandlesUserClicks(nativeAdapter->handlesUserClicks().value_or(false));
        mediated->setAdapterHandlesUserImpressions(nativeAdapter->handlesUserImpressions().value_or(false));
    }
    manager->adRequestReturnsFromConnectorWithMediatedAd(*this, std::move(mediated));
}

} // namespace ads
