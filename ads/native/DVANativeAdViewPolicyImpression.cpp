/*
 * Decides when the bound ad's impression is recorded and runs the Viewability reporting that
 * follows. handleImpressionTracking checks the ad view's visible rect: a non-empty rect records at
 * once, while an empty one starts an impression monitor whose callback records on a later
 * main-queue turn. Recording creates a Viewability monitor when the ad has configurations, borrows
 * the SDK-core page and forwards every refresh to it. Finishing sends a final unloaded state and
 * gives the page back. The weak references handed out are copies of m_weakThis, which stays empty
 * until shareLifetimeWith runs.
 */
#include "ads/native/DVANativeAdViewPolicyImpression.h"

#include "ads/core/DVASDKCoreWebView.h"
#include "ads/display/DVAImpressionMonitor.h"
#include "ads/display/DVAViewabilityMonitor.h"
#include "ads/foundation/DVAViewHelpers.h"
#include "ads/loading/DVASlotViewability.h"
#include "ads/native/DVANativeAd.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/Application.h"

namespace ads {

namespace {

constexpr const char* kNativeAdViewabilityFormat = "native_advanced";

} // namespace

DVANativeAdViewPolicyImpression::DVANativeAdViewPolicyImpression(DVANativeAdViewPolicyImpressionHost& host)
    : m_host(host)
{
}

DVANativeAdViewPolicyImpression::~DVANativeAdViewPolicyImpression()
{
    // Stopping here clears the monitors' delegates and returns the borrowed page while this object
    // still exists.
    stopMonitoring();
}

void DVANativeAdViewPolicyImpression::shareLifetimeWith(const std::shared_ptr<void>& policy)
{
    // This is the aliasing constructor: the pointer targets this member but shares the policy's
    // count, so locking it keeps the whole policy alive.
    m_weakThis = std::shared_ptr<DVANativeAdViewPolicyImpression>(policy, this);
}

void DVANativeAdViewPolicyImpression::handleImpressionTracking()
{
    auto* adView = m_host.adView();
    const auto& ad = m_host.nativeAd();
    // Tracking is skipped without an ad or a view, when the publisher reports impressions, for a
    // format view not yet in a superview, and once the impression is recorded.
    if (!ad || !adView || ad->publisherImpressionReportingAllowed() ||
        (!adView->superview() && !m_host.isAdViewOwnedByPublisher()) || ad->hasRecordedImpression())
        return;
    checkForImpression();
}

void DVANativeAdViewPolicyImpression::adViewDidLayoutSubviews()
{
    handleImpressionTracking();
    if (m_viewabilityMonitor)
        m_viewabilityMonitor->sample();
}

void DVANativeAdViewPolicyImpression::adViewDidMoveToSuperview()
{
    handleImpressionTracking();
    if (!m_viewabilityMonitor)
        return;
    auto* adView = m_host.adView();
    if (adView && adView->window()) {
        m_viewabilityMonitor->startMonitoring();
        return;
    }
    m_viewabilityMonitor->sample();
    m_viewabilityMonitor->stopMonitoring();
}

void DVANativeAdViewPolicyImpression::stopMonitoring()
{
    stopImpressionMonitoring();
    finishViewabilityReporting();
}

void DVANativeAdViewPolicyImpression::checkForImpression()
{
    platform::Rect visible = DVAVisibleRectOfView(m_host.adView());
    // A visible rect with zero width or height means waiting; for example, a rect 320 wide and 0
    // high starts the monitor instead of recording.
    if (visible.width() <= 0 || visible.height() <= 0)
        return startImpressionMonitoring();
    recordImpression();
}

void DVANativeAdViewPolicyImpression::startImpressionMonitoring()
{
    auto* adView = m_host.adView();
    // At most one impression monitor exists, so a second check while waiting does nothing.
    if (m_impressionMonitor || !adView)
        return;
    m_impressionMonitor =
        std::make_unique<DVAImpressionMonitor>(*adView, DVAImpressionMonitor::kImpressionDefinitionVisible);
    m_impressionMonitor->setDelegate(this);
    m_impressionMonitor->startMonitoring();
}

void DVANativeAdViewPolicyImpression::stopImpressionMonitoring()
{
    if (!m_impressionMonitor)
        return;
    // The delegate is cleared before stopping, so the monitor keeps no pointer to this part once
    // it is destroyed.
    m_impressionMonitor->setDelegate(nullptr);
    m_impressionMonitor->stopMonitoring();
    m_impressionMonitor.reset();
}

void DVANativeAdViewPolicyImpression::impressionMonitorDidMonitorImpression(DVAImpressionMonitoring&)
{
    // The monitor that calls goes in recordImpression: it finishes its call first.
    platform::DispatchQueue::main().async([weakSelf = m_weakThis] {
        // A policy that was released before this turn runs records nothing.
        if (auto self = weakSelf.lock())
            self->recordImpression();
    });
}

void DVANativeAdViewPolicyImpression::recordImpression()
{
    // The monitor is stopped whether the impression came from it or from a direct check.
    stopImpressionMonitoring();
    auto ad = m_host.nativeAd();
    if (!ad)
        return;
    // This check keeps a second path from recording the impression twice; Viewability reporting
    // still starts.
    if (!ad->hasRecordedImpression())
        ad->recordImpressionWithEnvironment(m_host.nativeAdSignalDictionary());
    startViewabilityReportingIfEnabled();
}

void DVANativeAdViewPolicyImpression::startViewabilityReportingIfEnabled()
{
    const auto& ad = m_host.nativeAd();
    if (!ad || !ad->hasRecordedImpression() || !ad->viewabilityConfigurations())
        return;
    if (!m_viewabilityMonitor)
        createViewabilityMonitor();
    // The page is borrowed even if creating the monitor failed, so finishViewabilityReporting
    // always gives it back.
    m_SDKCoreWebViewLoan.borrow(m_weakThis);
    if (!m_viewabilityMonitor)
        return;
    m_viewabilityMonitor->sample();
    auto* adView = m_host.adView();
    // Monitoring runs only while the ad view is in a window; adViewDidMoveToSuperview starts and
    // stops it as that changes.
    if (m_viewabilityMonitor && adView && adView->window())
        m_viewabilityMonitor->startMonitoring();
}

void DVANativeAdViewPolicyImpression::createViewabilityMonitor()
{
    m_viewabilityMonitor = DVAViewabilityMonitor::create(m_host.adView(), kNativeAdViewabilityFormat,
                                                         m_host.nativeAd()->viewabilityConfigurations());
    if (!m_viewabilityMonitor)
        return;
    m_viewabilityMonitor->setDelegate(m_weakThis);
    // Resign-active and become-active notifications each take a sample; the capture is a weak
    // pointer, so a notification arriving after this part is gone does nothing.
    auto sampleOnApplicationChange =
        [weakSelf = platform::WeakPtr<DVANativeAdViewPolicyImpression>(this)](const auto&) {
            auto* self = weakSelf.get();
            if (self && self->m_viewabilityMonitor)
                self->m_viewabilityMonitor->sample();
        };
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const char* name : {platform::ApplicationWillResignActiveNotification,
                             platform::ApplicationDidBecomeActiveNotification})
        m_applicationObservers.push_back(center.addObserver(name, nullptr, sampleOnApplicationChange));
}

void DVANativeAdViewPolicyImpression::viewabilityMonitorDidRefresh(DVAViewabilityMonitoring& monitor)
{
    // Refreshes from any monitor other than the current one are ignored.
    if (&monitor == m_viewabilityMonitor.get())
        enqueueJSCommandWithUnloaded(false);
}

void DVANativeAdViewPolicyImpression::enqueueJSCommandWithUnloaded(bool unloaded)
{
    auto& SDKCoreWebView = m_SDKCoreWebViewLoan.webView();
    // Nothing is sent without a monitor or while no page is on loan.
    if (!m_viewabilityMonitor || !SDKCoreWebView)
        return;
    DVASlotViewability::enqueueViewabilityUpdate(
        *SDKCoreWebView, m_viewabilityMonitor->viewabilityStateWithIDIsMRAIDEnabledUnloaded(
                             m_SDKCoreWebViewLoan.viewabilityID(), false, unloaded));
}

void DVANativeAdViewPolicyImpression::viewabilityMonitoringDidStop(uint64_t receiver)
{
    // Only a stop from the SDK-core page's receiver ends the reporting; stops from other receivers
    // are ignored.
    if (receiver == static_cast<uint64_t>(DVAViewabilityReceiver::SDKCoreWebView))
        finishViewabilityReporting();
}

void DVANativeAdViewPolicyImpression::finishViewabilityReporting()
{
    if (m_viewabilityMonitor) {
        // The unloaded state is read from the monitor, so it is sent before the monitor is reset.
        enqueueJSCommandWithUnloaded(true);
        m_applicationObservers.clear();
        m_viewabilityMonitor->setDelegate({});
        m_viewabilityMonitor->stopMonitoring();
        m_viewabilityMonitor.reset();
    }
    m_SDKCoreWebViewLoan.giveBack();
}

} // namespace ads
