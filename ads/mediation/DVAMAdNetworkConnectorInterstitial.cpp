/*
 * Implements the interstitial connector. A request must name an interstitial type, a ready
 * interstitial is reported to the ad manager, and presentation events notify observers, tell the
 * slot and count the impression. m_calledWillDismissInterstitial makes the slot hear will-dismiss
 * before did-dismiss even when the network skips it.
 */
#include "ads/mediation/DVAMAdNetworkConnectorInterstitial.h"

#include "ads/foundation/DVARequestError.h"
#include "ads/loading/DVASlot.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/MainThread.h"

namespace ads {

void DVAMAdNetworkConnectorInterstitial::getAdFromAdapterWithType(const std::optional<DVAAdType>& adType)
{
    MAIN_THREAD_ONLY();
    // With no adapter, the base connector's handling applies.
    if (!adapter())
        return DVAMAdNetworkConnector::getAdFromAdapterWithType(adType);
    // A missing or non-interstitial type fails a turn later through failOwnRequest.
    if (!adType || !adType->isInterstitial())
        return failOwnRequest(DVARequestErrorWithDescription(
            kDVAErrorInternalError, "Invalid mediation ad requested from interstitial object."));
    adapter()->getInterstitial();
}

void DVAMAdNetworkConnectorInterstitial::didReceiveInterstitial()
{
    // A newly ready interstitial starts unclicked.
    setClicked(false);
    // Without a manager the waterfall has moved on, and the ready interstitial is not reported.
    if (auto* manager = adManager())
        manager->adRequestReturnsFromConnectorWithInterstitial(*this);
}

void DVAMAdNetworkConnectorInterstitial::willPresentInterstitial()
{
    platform::NotificationCenter::defaultCenter().post(
        kDVAAdModalViewControllerWillPresentFullScreenNotification);
    if (auto owner = slot())
        owner->adWillPresentScreen();
    // An interstitial's impression counts when it is presented.
    reportImpression();
}

void DVAMAdNetworkConnectorInterstitial::willDismissInterstitial()
{
    m_calledWillDismissInterstitial = true;
    if (auto owner = slot())
        owner->adWillDismissScreen();
}

void DVAMAdNetworkConnectorInterstitial::didDismissInterstitial()
{
    if (!m_calledWillDismissInterstitial)
        willDismissInterstitial();
    platform::NotificationCenter::defaultCenter().post(
        kDVAAdModalViewControllerDidDismissFullScreenNotification);
    if (auto owner = slot())
        owner->adDidDismissScreen();
}

} // namespace ads
