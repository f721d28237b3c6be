#pragma once

// The slot's impression and click accounting. Once an ad is shown it pings the ad's downloaded
// impression addresses, counts the impression when the impression monitor says the ad was seen (an
// interstitial's presenter says so itself), pings manual impressions when the publisher asks,
// counts clicks and pings their addresses, and signs the addresses of clicks on the ad servers.
//
// Made and owned by its slot (the host), which it asks for the ad and its view and tells of each
// impression and click. The impression monitor holds it weakly. Main thread only.

#include "ads/loading/DVAImpressionMonitoring.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/WeakPtr.h"

#include <memory>

namespace ads {

class DVAAd;
class DVASlotAdView;

// What the impression and click accounting needs of its slot.
class DVASlotImpressionsHost {
public:
    // The ad shown; null before the first.
    virtual const std::shared_ptr<DVAAd>& ad() const = 0;
    // The view the ad is shown in; null for a slot without one.
    virtual DVASlotAdView* adView() const = 0;
    virtual bool isInterstitial() const = 0;
    virtual bool isMediating() const = 0;
    // A mediated ad's network counts the publisher's manual impressions itself.
    virtual void reportManualImpressionToMediatedNetwork() = 0;
    // The shown ad made its impression; its click was pinged.
    virtual void adDidMakeImpression() = 0;
    virtual void adClickWasPinged() = 0;

protected:
    ~DVASlotImpressionsHost() = default;
};

class DVASlotImpressionsAndClicks final : public platform::Weakable, public DVAImpressionMonitoringDelegate {
public:
    explicit DVASlotImpressionsAndClicks(DVASlotImpressionsHost& host) : m_host(host) {}
    ~DVASlotImpressionsAndClicks() override;
    DVASlotImpressionsAndClicks(const DVASlotImpressionsAndClicks&) = delete;
    DVASlotImpressionsAndClicks& operator=(const DVASlotImpressionsAndClicks&) = delete;

    bool manualImpressionsEnabled() const { return m_manualImpressionsEnabled; }
    void setManualImpressionsEnabled(bool enabled) { m_manualImpressionsEnabled = enabled; }
    bool viewHasMadeImpression() const { return m_viewHasMadeImpression; }
    // A new ad is shown: it has made no impression yet.
    void forgetImpression() { m_viewHasMadeImpression = false; }

    // The shown ad's content loaded: its downloaded impressions are pinged and its monitor starts.
    void adDidLoad();
    void startImpressionMonitoring();
    // The shown ad is gone: what the monitor would see from now on is no impression of it.
    void stopImpressionMonitoring();
    void didMakeAdImpression();
    void pingManualTrackingURLs();
    void adWasClicked();
    void pingClickURLs();
    void willLeaveAppDueToClick();
    // The address a click on `url` goes through.
    platform::URL gestureClickURLWithURL(const platform::URL& url);
    // Whether the host is one of the ad servers' domains, or under one.
    static bool isDoruvaAdURL(const platform::URL& url);

    // DVAImpressionMonitoringDelegate.
    void impressionMonitorDidMonitorImpression(DVAImpressionMonitoring&) override;

private:
    DVASlotImpressionsHost& m_host;
    bool m_manualImpressionsEnabled{false};
    bool m_viewHasMadeImpression{false};
    std::unique_ptr<DVAImpressionMonitoring> m_impressionMonitor;
};

} // namespace ads
