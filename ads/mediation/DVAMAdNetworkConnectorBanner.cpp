/*
 * Implements the banner connector. getAdFromAdapterWithType picks a size, letting the reserved
 * slot size win over the requested type's, and asks the adapter for a banner. The adapter's
 * answers arrive in the overridden handlers after the base connector has moved them to the main
 * loop. A delivered view goes to the ad manager, wrapped as a mediated banner ad or as a bare
 * view, and it is watched by an impression monitor only if it still exists after that hand-over.
 * Screen events notify observers and the slot, and app events go to the slot's owner or into a
 * capped queue.
 */
#include "ads/mediation/DVAMAdNetworkConnectorBanner.h"

#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/loading/DVASlot.h"
#include "ads/loading/DVASlotDisplayMaker.h"
#include "ads/mediation/DVAMediatedBannerAd.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/View.h"

namespace ads {

platform::Size DVAMAdNetworkConnectorBanner::reservedSlotSize() const
{
    platform::Size size;
    const auto& network = *networkConfig();
    // Only the first of the network's slot sizes is looked at, and only when it is a string.
    if (const auto& sizes = network.slotSizes(); sizes && !sizes->empty() && sizes->front().isString())
        size = DVAParseCGSizeFromSizeString(*sizes->front().asString());
    // The response's default applies when the network's first size is missing, is not a string or
    // parses to the zero size.
    if (size == platform::Size() && mediationConfig()->defaultSlotSize())
        size = DVAParseCGSizeFromSizeString(*mediationConfig()->defaultSlotSize());
    return size;
}

DVAMAdNetworkConnectorBanner::~DVAMAdNetworkConnectorBanner()
{
    // Detaches the listener before the members go, so the monitor reports nothing to a connector
    // that is being torn down.
    if (m_impressionMonitor)
        m_impressionMonitor->setDelegate(nullptr);
}

void DVAMAdNetworkConnectorBanner::getAdFromAdapterWithType(const std::optional<DVAAdType>& adType)
{
    MAIN_THREAD_ONLY();
    // With no adapter, the base connector's handling applies.
    if (!adapter())
        return DVAMAdNetworkConnector::getAdFromAdapterWithType(adType);
    // Interstitial types fail a turn later through failOwnRequest, never inside this call.
    if (adType && adType->isInterstitial())
        return failOwnRequest(DVARequestErrorWithDescription(
            kDVAErrorInternalError, DVAFormat("Connector %@ doesn't support interstitial", {className()})));
    DVAAdSize size = adType ? adType->adSize() : DVAAdSize{};
    // A reserved size overrides the requested one: a reserved 300 by 250 replaces a requested 320
    // by 50.
    platform::Size slotSize = reservedSlotSize();
    if (slotSize != platform::Size())
        size = DVAMakeAdSizeFromCGSize(slotSize);
    if (!DVAValidateAdSize(size, nullptr))
        return failOwnRequest(
            DVARequestErrorWithDescription(kDVAErrorInternalError, "Banner adType requested is invalid."));
    // Events queued for the previous ad are dropped before a new request.
    m_queuedAppEvents.clear();
    adapter()->getBannerWithSize(size);
}

void DVAMAdNetworkConnectorBanner::didFailAd(const platform::Error& error)
{
    // The first answer reports no refresh; m_didNetworkReturn then stays set, so every later
    // answer, fail or view, counts as the network's refresh.
    setDidNetworkRefresh(m_didNetworkReturn);
    m_didNetworkReturn = true;
    DVAMAdNetworkConnector::didFailAd(error);
}

void DVAMAdNetworkConnectorBanner::didReceiveAdView(std::unique_ptr<platform::View> view)
{
    // Held across the hand-over: the waterfall may let go of this connector.
    auto self = shared_from_this();
    setDidNetworkRefresh(m_didNetworkReturn);
    m_didNetworkReturn = true;
    // A newly delivered view starts unclicked.
    setClicked(false);
    auto* manager = adManager();
    // A null view, or a waterfall that stopped listening, ends here, after the refresh flag has
    // already moved.
    if (!view || !manager)
        return;
    // The weak reference is taken before the view is moved away, so afterwards it shows whether
    // the view survived the hand-over.
    platform::WeakPtr<platform::View> shown(view.get());
    // The mediated banner ad holds a shared pointer back to this connector.
    if (manager->connectorShouldReturnMediatedAd(*this))
        manager->adRequestReturnsFromConnectorWithMediatedAd(
            *this,
            std::make_shared<DVAMediatedBannerAd>(
                std::move(view), std::static_pointer_cast<DVAMAdNetworkConnectorBanner>(shared_from_this())));
    else
        manager->adRequestReturnsFromConnectorWithView(*this, std::move(view));
    // The waterfall drops a view it does not show; only a view on its way to the screen is monitored.
    if (auto* monitored = shown.get())
        monitorImpressionOfView(*monitored);
}

void DVAMAdNetworkConnectorBanner::monitorImpressionOfView(platform::View& view)
{
    // Any earlier monitor is detached and released, so only the newest view is watched.
    if (m_impressionMonitor)
        m_impressionMonitor->setDelegate(nullptr);
    m_impressionMonitor.reset();
    auto maker = DVARegisteredSlotDisplayMaker();
    // Without a registered display maker, nothing is monitored and this road sends no impression.
    if (!maker)
        return;
    m_impressionMonitor = maker->makeImpressionMonitor(view, mediationConfig()->impressionDefinition());
    if (!m_impressionMonitor)
        return;
    // The delegate is set before monitoring starts, so a report made at once is heard.
    m_impressionMonitor->setDelegate(&m_impressionMonitorListener);
    m_impressionMonitor->startMonitoring();
}

void DVAMAdNetworkConnectorBanner::ImpressionMonitorListener::impressionMonitorDidMonitorImpression(
    DVAImpressionMonitoring&)
{
    m_connector.impressionMonitorDidMonitorImpression();
}

void DVAMAdNetworkConnectorBanner::impressionMonitorDidMonitorImpression()
{
    reportImpression();
    // One impression per delivered view. The monitor is still reporting: it goes on the next turn.
    if (!m_impressionMonitor)
        return;
    // Detached first, so any further report from it before it is released reaches nobody.
    m_impressionMonitor->setDelegate(nullptr);
    // The empty block's capture is the monitor's only owner; the monitor is destroyed when the
    // block is done.
    platform::DispatchQueue::main().async(
        [monitor = std::shared_ptr<DVAImpressionMonitoring>(std::move(m_impressionMonitor))] {});
}

void DVAMAdNetworkConnectorBanner::willPresentFullScreenModal()
{
    platform::NotificationCenter::defaultCenter().post(
        kDVAAdModalViewControllerWillPresentFullScreenNotification);
    if (auto owner = slot())
        owner->adWillPresentScreen();
    // A banner opening a full-screen modal counts as its click.
    reportClick();
}

void DVAMAdNetworkConnectorBanner::willDismissFullScreenModal()
{
    if (auto owner = slot())
        owner->adWillDismissScreen();
}

void DVAMAdNetworkConnectorBanner::didDismissFullScreenModal()
{
    platform::NotificationCenter::defaultCenter().post(
        kDVAAdModalViewControllerDidDismissFullScreenNotification);
    if (auto owner = slot())
        owner->adDidDismissScreen();
}

void DVAMAdNetworkConnectorBanner::didReceiveAppEventWithInfo(const std::string& name,
                                                              const std::optional<std::string>& info)
{
    auto owningSlot = slot();
    auto* slotOwner = owningSlot ? owningSlot->owner() : nullptr;
    // An owner that takes app events gets them directly, and nothing is queued.
    if (slotOwner && slotOwner->respondsToSlotDidReceiveAppEventWithInfo())
        return slotOwner->slotDidReceiveAppEventWithInfo(*owningSlot, name, info);
    // Once 100 events are queued, newer ones are discarded and the oldest kept; the 101st is lost.
    if (m_queuedAppEvents.size() >= kMaxQueuedAppEvents)
        return;
    platform::Dictionary event{{"name", name}};
    // An event without info is kept with its name alone.
    if (info)
        event.set("info", *info);
    m_queuedAppEvents.push_back(std::move(event));
}

} // namespace ads
