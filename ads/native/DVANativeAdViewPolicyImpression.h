#pragma once

// When a native ad view policy's bound ad makes its impression, and the Viewability reporting that
// follows it. The impression happens at once when the ad view shows; otherwise an impression monitor
// waits until it does. After the impression, an ad with a Viewability configuration is measured by a
// Viewability monitor whose every refresh goes to a borrowed SDK-core page.
//
// A member of its policy, which it asks (through the policy's parts host) for the ad view, the bound
// ad and the impression's signals. The weak references it gives out (the impression callback, the
// Viewability monitor's delegate, the SDK-core page's observer) share its policy's count, so one that
// reaches it keeps the whole policy alive for the call. Main thread only.

#include "ads/core/DVAAdViewViewabilityMonitoring.h"
#include "ads/core/DVAViewabilitySDKCoreWebViewLoan.h"
#include "ads/loading/DVAImpressionMonitoring.h"
#include "ads/loading/DVAViewabilityMonitoring.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/WeakPtr.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class View;
}

namespace ads {

class DVAImpressionMonitor;
class DVANativeAd;

// What the impression and Viewability reporting need of their policy.
class DVANativeAdViewPolicyImpressionHost {
public:
    virtual platform::View* adView() const = 0;
    virtual const std::shared_ptr<DVANativeAd>& nativeAd() const = 0;
    // The publisher's own view counts even before it is in a superview.
    virtual bool isAdViewOwnedByPublisher() const = 0;
    // The signals the impression is recorded with.
    virtual platform::Dictionary nativeAdSignalDictionary() = 0;

protected:
    ~DVANativeAdViewPolicyImpressionHost() = default;
};

class DVANativeAdViewPolicyImpression final : public platform::Weakable,
                                              public DVAImpressionMonitoringDelegate,
                                              public DVAViewabilityMonitoringDelegate,
                                              public DVAAdViewViewabilityMonitoring {
public:
    explicit DVANativeAdViewPolicyImpression(DVANativeAdViewPolicyImpressionHost& host);
    ~DVANativeAdViewPolicyImpression() override;
    DVANativeAdViewPolicyImpression(const DVANativeAdViewPolicyImpression&) = delete;
    DVANativeAdViewPolicyImpression& operator=(const DVANativeAdViewPolicyImpression&) = delete;

    // Called once by the policy as soon as it is shared-owned, with itself.
    void shareLifetimeWith(const std::shared_ptr<void>& policy);

    bool isMonitoringImpression() const { return m_impressionMonitor != nullptr; }
    bool isReportingViewability() const { return m_viewabilityMonitor != nullptr; }

    // Records the bound ad's impression when its view shows, or waits for it to show; nothing once it
    // is recorded, or when the publisher reports impressions.
    void handleImpressionTracking();
    // The ad view's hooks: the impression is checked again, and Viewability follows the ad view.
    void adViewDidLayoutSubviews();
    void adViewDidMoveToSuperview();
    // The binding ends: no more waiting for the impression, and Viewability reporting finishes.
    void stopMonitoring();

    // DVAImpressionMonitoringDelegate.
    void impressionMonitorDidMonitorImpression(DVAImpressionMonitoring&) override;
    // DVAViewabilityMonitoringDelegate.
    void viewabilityMonitorDidRefresh(DVAViewabilityMonitoring& monitor) override;
    // DVAAdViewViewabilityMonitoring: the SDK-core page stopping its measurement ends the reporting.
    void viewabilityVisibilityChanged(bool) override {}
    bool viewabilityMonitoringStarted(uint64_t) override { return false; }
    void viewabilityMonitoringDidStop(uint64_t receiver) override;

private:
    void checkForImpression();
    void startImpressionMonitoring();
    void stopImpressionMonitoring();
    void recordImpression();
    void startViewabilityReportingIfEnabled();
    void createViewabilityMonitor();
    void enqueueJSCommandWithUnloaded(bool unloaded);
    void finishViewabilityReporting();

    DVANativeAdViewPolicyImpressionHost& m_host;
    std::weak_ptr<DVANativeAdViewPolicyImpression> m_weakThis;
    std::unique_ptr<DVAImpressionMonitor> m_impressionMonitor;
    std::unique_ptr<DVAViewabilityMonitoring> m_viewabilityMonitor;
    DVAViewabilitySDKCoreWebViewLoan m_SDKCoreWebViewLoan;
    std::vector<std::unique_ptr<platform::ObserverToken>> m_applicationObservers;
};

} // namespace ads
