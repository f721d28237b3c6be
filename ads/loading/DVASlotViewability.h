#pragma once

// The slot's Viewability reporting and its MRAID creative event handling. After an ad's impression it
// measures where the ad is on the screen with a Viewability monitor and sends each measurement, as a
// "ZEVA_updateViewability" call with a JSON argument, to the receivers that asked for it: the SDK-core
// page (lent by the SDK-core controller) and the creative's own page. For MRAID creatives it tells
// the creative its screen, position, size, visibility, device features and errors, and follows
// orientation changes.
//
// Made and owned by its slot (the host), which it asks for the ad view, the ads and the slot's state;
// the SDK-core page, the ad view's Viewability reporter and the monitor hold it weakly. The slot calls
// slotWillGo() before it goes, which gives back what was borrowed. Main thread only.

#include "ads/core/DVAAdViewViewabilityMonitoring.h"
#include "ads/core/DVAViewabilitySDKCoreWebViewLoan.h"
#include "ads/loading/DVAAd.h"
#include "ads/loading/DVAViewabilityMonitoring.h"
#include "platform/foundation/Geometry.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class View;
}

namespace ads {

class DVASDKCoreWebView;
class DVASlotAdView;

// Posted with the slot's Viewability object as sender when the creative's orientation may have changed.
inline constexpr const char* kDVASlotCreativeOrientationChangedNotification =
    "dva_slot_creative_orientation_changed";

// What the slot's Viewability needs of its slot.
class DVASlotViewabilityHost {
public:
    // The ad view, which is also the view measured; null while the slot has none.
    virtual DVASlotAdView* viewabilityAdView() = 0;
    virtual std::shared_ptr<const DVAAd> viewabilityCurrentAd() const = 0;
    virtual std::shared_ptr<const DVAAd> viewabilityLoadingAd() const = 0;
    virtual bool isMediating() const = 0;
    // Whether the current ad has made its impression.
    virtual bool viewabilityAdHasMadeImpression() const = 0;
    virtual bool isInterstitial() const = 0;
    // Whether a full-screen session of the slot is under way.
    virtual bool hasIntermission() const = 0;
    // The interface orientation (1 to 4) a full-screen ad controller showing the ad view forces; 0
    // for none.
    virtual int64_t adViewForcedOrientation() = 0;
    // Where the slot's owner sits, in interface coordinates, when it says.
    virtual std::optional<platform::Rect> ownerFrameInInterface() const = 0;
    virtual void viewabilityDidLoadMRAIDAd() = 0;

protected:
    ~DVASlotViewabilityHost() = default;
};

class DVASlotViewability final : public DVAAdViewViewabilityMonitoring,
                                 public DVAViewabilityMonitoringDelegate,
                                 public std::enable_shared_from_this<DVASlotViewability> {
    struct PrivateTag {};

public:
    static constexpr const char* kUpdateViewabilityFunction = "ZEVA_updateViewability";

    static std::shared_ptr<DVASlotViewability> create(DVASlotViewabilityHost& host);
    DVASlotViewability(PrivateTag, DVASlotViewabilityHost& host);
    ~DVASlotViewability() override;

    // Finishes reporting and stops listening; afterwards nothing reaches the slot.
    void slotWillGo();

    // Bit 1: the SDK-core page receives updates; bit 2: the creative's page does.
    uint64_t measurementReceivers() const { return m_measurementReceivers; }
    uint64_t viewabilityID() const { return m_SDKCoreWebViewLoan.viewabilityID(); }
    bool isMeasuring() const { return m_viewabilityMonitor != nullptr; }
    const std::shared_ptr<DVASDKCoreWebView>& SDKCoreWebView() const
    {
        return m_SDKCoreWebViewLoan.webView();
    }
    // The last visibility the page reported for an MRAID ad.
    bool monitoredViewVisible() const { return m_monitoredViewVisible; }
    bool isListeningToDeviceOrientationChangeEvent() const { return m_orientationObserver != nullptr; }

    // The current ad's monitor, once its impression made one: one sample now, and sampling started and
    // stopped as its view enters and leaves a window or the screen. Nothing while there is no monitor.
    void sampleViewabilityMonitor();
    void startViewabilityMonitoring();
    void stopViewabilityMonitoring();

    void startViewabilityReportingIfEnabled();
    void startViewabilityReporting();
    // Sends one last state marked unloaded, stops measuring and gives the SDK-core page back. When a
    // new ad becomes current and when a new response starts processing.
    void finishViewabilityReporting();
    bool canEnableViewabilityMonitoring() const;
    // "interstitial_mb" or "banner_mb".
    std::string adFormat() const;
    // Whether the loading ad, else the current one, is an MRAID ad that has loaded.
    bool isMRAIDEnabled() const;
    // "ZEVA_updateViewability(<JSON>)"; none for no parameters or ones JSON cannot hold.
    static std::optional<std::string>
    viewabilityJSCommandWithParams(const std::optional<platform::Dictionary>&);
    // The same update queued for the SDK-core page as a call of its function with the state as JSON
    // data (nothing for the page to compile at each sample); nothing for a state JSON cannot hold.
    static void enqueueViewabilityUpdate(DVASDKCoreWebView&, platform::Dictionary state);

    // MRAID creative events.
    void MRAIDAdDidLoad();
    void MRAIDAdDidUnload();
    // "onAdVisibilityChanged" to the current ad's creative when it is an MRAID ad; nothing otherwise.
    void updateVisibility(bool visible);
    void updatePositionFromView(platform::View& view);
    void notifyOrientationToMRAIDCreative();
    void handleErrorAction(const std::string& message, const std::string& action);
    void notifyDeviceFeatures();
    void SDKDidBecomeReady();
    // "p", "l" or none.
    std::optional<std::string> forcedAdOrientation() const;
    // "width", "height", "x", "y" of the standardized rectangle (zeros for one that is not finite).
    static platform::Dictionary creativePositionDictionaryForViewabilityBounds(const platform::Rect& bounds);
    void beginListeningToDeviceOrientationChangeEvent();
    void endListeningToDeviceOrientationChangeEvent();

    // DVAAdViewViewabilityMonitoring: the SDK-core page and the ad view's reporter.
    void viewabilityVisibilityChanged(bool visible) override;
    bool viewabilityMonitoringStarted(uint64_t receiver) override;
    void viewabilityMonitoringDidStop(uint64_t receiver) override;
    // DVAViewabilityMonitoringDelegate.
    void viewabilityMonitorDidRefresh(DVAViewabilityMonitoring& monitor) override;

private:
    // "onSizeChanged" and "onDefaultPositionReceived" to an MRAID creative whose view is in a window.
    void updateMRAIDPositionInWindow();
    void createViewabilityMonitor();
    void unloadViewabilityMonitor();
    void returnSDKCoreWebView();
    void sendViewabilityState(DVAViewabilityMonitoring& monitor, bool unloaded);
    bool isMRAIDAd(const std::shared_ptr<const DVAAd>& ad) const;
    bool hasViewabilityConfigurationsOrMRAID() const;
    void didChangeDeviceOrientation();

    DVASlotViewabilityHost* m_host;
    uint64_t m_measurementReceivers{0};
    std::unique_ptr<DVAViewabilityMonitoring> m_viewabilityMonitor;
    DVAViewabilitySDKCoreWebViewLoan m_SDKCoreWebViewLoan;
    bool m_monitoredViewVisible{false};
    platform::Rect m_usableInterfaceFrame;
    platform::Rect m_creativeWebViewFrame;
    platform::Rect m_creativeAdFrame;
    // The ads whose MRAID creative has loaded with this slot as its event handler.
    std::vector<std::weak_ptr<const DVAAd>> m_MRAIDAds;
    std::unique_ptr<platform::ObserverToken> m_creativeOrientationObserver;
    std::unique_ptr<platform::ObserverToken> m_orientationObserver;
};

// The slot's one strong reference to its Viewability. Going with the slot, it first lets the
// Viewability give back what it borrowed, so it must be the slot's last member (the first to go).
class DVASlotViewabilityOwner {
public:
    explicit DVASlotViewabilityOwner(DVASlotViewabilityHost& host)
        : m_viewability(DVASlotViewability::create(host))
    {
    }
    ~DVASlotViewabilityOwner() { m_viewability->slotWillGo(); }
    DVASlotViewabilityOwner(const DVASlotViewabilityOwner&) = delete;
    DVASlotViewabilityOwner& operator=(const DVASlotViewabilityOwner&) = delete;

    DVASlotViewability& operator*() const { return *m_viewability; }
    DVASlotViewability* operator->() const { return m_viewability.get(); }

private:
    const std::shared_ptr<DVASlotViewability> m_viewability;
};

} // namespace ads
