#pragma once

// Binds one native ad to one publisher ad view (a format view, or a view the publisher owns): keeps
// the asset views by asset id, places the ad's AdChoices badge (pinned to a corner of the ad view, or
// inside the publisher's AdChoices view when the publisher renders AdChoices) and its overlay (over
// the whole ad view), turns taps into clicks with a click signal, decides when the impression happens
// and feeds Viewability to the SDK-core page.
//
// Taps: a tap on the AdChoices badge reports its icon or its text; otherwise the topmost registered
// asset view under the tap (clickable, or it swallows the tap); otherwise the ad view itself. A tap on
// the media view of an ad that plays video is left to the video, which reports its own clicks.
//
// Shared-owned: a format view holds its policy, and the tap recogniser the policy puts on the ad view
// holds it too, so a publisher's own view keeps its policy alive. Holds the ad view, the asset views,
// the overlay and the AdChoices views weakly (weak collections are swept as they are used). Main thread
// only.

#include "ads/core/DVAAdViewViewabilityMonitoring.h"
#include "ads/core/DVAViewabilitySDKCoreWebViewLoan.h"
#include "ads/display/DVAAdExposureMonitor.h"
#include "ads/display/DVAGestureRecognizer.h"
#include "ads/display/DVAImpressionMonitor.h"
#include "ads/loading/DVAViewabilityMonitoring.h"
#include "ads/native/DVAAdChoicesView.h"
#include "ads/native/DVANativeAd.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/LayoutConstraint.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ads {

class DVASDKCoreWebView;
class DVANativeAdViewPolicy;

inline constexpr const char* kDVANativeAdVideoClickNotificationName = "dva-native-ad-video-click";

// The tap recogniser the policy puts on its ad view; it holds the policy, so that the ad view keeps it
// and a later policy on the same view can find and unregister this one.
class DVANativeAdTapGestureRecognizer final : public platform::TapGestureRecognizer {
public:
    const std::shared_ptr<DVANativeAdViewPolicy>& nativeAdViewPolicy() const { return m_nativeAdViewPolicy; }
    void setNativeAdViewPolicy(std::shared_ptr<DVANativeAdViewPolicy> policy)
    {
        m_nativeAdViewPolicy = std::move(policy);
    }

private:
    std::shared_ptr<DVANativeAdViewPolicy> m_nativeAdViewPolicy;
};

class DVANativeAdViewPolicy final : public platform::Weakable,
                                    public DVAImpressionMonitoringDelegate,
                                    public DVAGestureRecognizerDelegate,
                                    public DVAViewabilityMonitoringDelegate,
                                    public DVAAdViewViewabilityMonitoring,
                                    public std::enable_shared_from_this<DVANativeAdViewPolicy> {
    struct PrivateTag {};

public:
    // AdChoices corners.
    enum Corner : int64_t { TopRight = 0, TopLeft = 1, BottomRight = 2, BottomLeft = 3 };
    static constexpr const char* kIndiscriminateRecognitionSetting = "native-indiscriminate-recognition";

    // Null without an ad view; the AdChoices id may be missing. Puts its tap recogniser on the ad view,
    // unregistering the policy whose recogniser is there already.
    static std::shared_ptr<DVANativeAdViewPolicy>
    initWithAdView(platform::View* adView, std::optional<std::string> adChoicesViewAssetName,
                   std::string attributionIconAssetName, std::string attributionTextAssetName,
                   std::string backgroundAssetName, bool isAdViewOwnedByPublisher);
    DVANativeAdViewPolicy(PrivateTag, platform::View& adView,
                          std::optional<std::string> adChoicesViewAssetName,
                          std::string attributionIconAssetName, std::string attributionTextAssetName,
                          std::string backgroundAssetName, bool isAdViewOwnedByPublisher);
    ~DVANativeAdViewPolicy() override;

    platform::View* adView() const { return m_adView.get(); }
    const std::shared_ptr<DVANativeAd>& nativeAd() const { return m_nativeAd; }
    // Binds the ad (nothing when it is the bound one): its AdChoices badge and overlay are placed, its
    // exposure is measured, and on a later turn the impression is checked.
    void setNativeAd(std::shared_ptr<DVANativeAd> nativeAd);
    // Ends the binding: the recognisers leave the ad view, which is let go; then, on a later turn,
    // impression monitoring stops and Viewability reporting finishes.
    void unregisterAdView();

    // Replaces every asset view; an AdChoices id names the publisher's AdChoices view.
    using AssetViews = std::map<std::string, platform::View*>;
    void setClickableAssetViewsNonclickableAssetViews(const AssetViews& clickable,
                                                      const AssetViews& nonclickable);
    // A format view's setter: the view (or null) becomes the clickable asset view of the id, in place of
    // the one the caller's field held; the field is written.
    void replaceAssetWithNameWithAssetView(const std::string& assetName, platform::View* assetView,
                                           platform::WeakPtr<platform::View>* weakReferencePointer);
    bool isViewTracked(const platform::View* view);
    bool adChoicesViewClickable() const { return m_adChoicesViewClickable; }
    void setAdChoicesViewClickable(bool clickable) { m_adChoicesViewClickable = clickable; }
    bool shouldAllowPublisherRenderAdChoices() const { return m_shouldAllowPublisherRenderAdChoices; }
    int64_t adChoicesViewCorner() const { return m_adChoicesViewCorner; }
    platform::View* adChoicesContentView() const { return m_adChoicesContentView.get(); }
    platform::View* overlayView() const { return m_overlayView.get(); }
    bool isMonitoringImpression() const { return m_impressionMonitor != nullptr; }
    bool isReportingViewability() const { return m_viewabilityMonitor != nullptr; }

    // The format view's hooks.
    void adViewDidLayoutSubviews();
    void adViewDidMoveToSuperview();

    // The tap recogniser's action: one click, by the routing above.
    void handleTapAtLocation(const platform::Point& location);
    // The signals sent with the impression (and, with the click signal, with every click): the ad
    // view's frame in its window, every asset view's frame, colours, visible part and text, and the
    // scroll view the ad view sits in.
    platform::Dictionary nativeAdSignalDictionary();
    platform::Dictionary tapHandlingEnvironmentWithTapLocationTappedViewName(const platform::Point& location,
                                                                             const std::string& assetName);

    // DVAImpressionMonitoringDelegate.
    void impressionMonitorDidMonitorImpression(DVAImpressionMonitoring&) override;
    // DVAGestureRecognizerDelegate: the touch-signal recogniser sees every touch.
    bool gestureRecognizerShouldReceiveTouch(platform::GestureRecognizer&, const platform::Touch&) override
    {
        return true;
    }
    // DVAViewabilityMonitoringDelegate.
    void viewabilityMonitorDidRefresh(DVAViewabilityMonitoring& monitor) override;
    // DVAAdViewViewabilityMonitoring: the SDK-core page stopping its measurement ends the reporting.
    void viewabilityVisibilityChanged(bool) override {}
    bool viewabilityMonitoringStarted(uint64_t) override { return false; }
    void viewabilityMonitoringDidStop(uint64_t receiver) override;

private:
    using WeakView = platform::WeakPtr<platform::View>;

    void addUserInteractionToAdView();
    bool recognizesSimultaneously(platform::GestureRecognizer& first,
                                  platform::GestureRecognizer& second) const;
    void fixInteraction(platform::View& assetView);
    void registerAssetView(const std::string& assetName, platform::View& view, bool clickable);
    // The asset id of a registered view; nothing for one not registered. Sweeps views that are gone.
    std::optional<std::string> assetNameOfView(const platform::View* view);

    void takeBackAdViews();
    void updateAdChoicesView();
    void updateAdChoicesContentView();
    void constrainAdChoicesViewToCorner();
    void updateOverlay();
    void orderViews();
    std::optional<std::pair<std::string, platform::View*>>
    adChoicesTapCandidate(const platform::Point& location);
    std::optional<std::pair<std::string, platform::View*>>
    assetViewTapCandidate(const platform::Point& location);
    void beginObservingVideoClickNotifications();
    bool nativeAdHasVideo() const;
    // Whether a tap there lands on the media view of a playing video, whose page reports it.
    bool tapBelongsToVideo(const platform::Point& location);
    void handleVideoClickNotification(const platform::Notification& notification);

    void handleImpressionTracking();
    void checkForImpression();
    void startImpressionMonitoring();
    void stopImpressionMonitoring();
    void recordImpression();
    void startViewabilityReportingIfEnabled();
    void createViewabilityMonitor();
    void enqueueJSCommandWithUnloaded(bool unloaded);
    void finishViewabilityReporting();
    void finishAdExposureMonitoring();

    platform::Dictionary assetViewSignals(const platform::View& assetView, const std::string& assetName,
                                          platform::View& adView);

    WeakView m_adChoicesContentView;
    platform::WeakPtr<DVAAdChoicesView> m_weakAdChoicesViewFromPublisher;
    WeakView m_adView;
    WeakView m_overlayView;
    // Every registered asset view, clickable or not, in the order registered.
    std::vector<std::pair<WeakView, std::string>> m_assetViewAssetNames;
    std::set<std::string> m_clickableAssetNames;
    std::map<std::string, WeakView> m_clickableAssetViews;
    std::map<std::string, WeakView> m_nonclickableAssetViews;
    const std::optional<std::string> m_adChoicesViewAssetName;
    const std::string m_attributionIconAssetName;
    const std::string m_attributionTextAssetName;
    const std::string m_backgroundAssetName;
    int64_t m_adChoicesViewCorner{TopRight};
    std::unique_ptr<DVAImpressionMonitor> m_impressionMonitor;
    std::vector<std::shared_ptr<platform::LayoutConstraint>> m_adChoicesViewConstraints;
    bool m_shouldAllowPublisherRenderAdChoices{false};
    std::unique_ptr<DVAAdExposureMonitor> m_adExposureMonitor;
    platform::WeakPtr<platform::GestureRecognizer> m_singleTap;
    platform::WeakPtr<platform::GestureRecognizer> m_touchGestureRecognizer;
    const bool m_isAdViewOwnedByPublisher;
    std::unique_ptr<DVAViewabilityMonitoring> m_viewabilityMonitor;
    DVAViewabilitySDKCoreWebViewLoan m_SDKCoreWebViewLoan;
    std::vector<std::unique_ptr<platform::ObserverToken>> m_applicationObservers;
    std::unique_ptr<platform::ObserverToken> m_videoClickObserver;
    bool m_adChoicesViewClickable{true};
    std::shared_ptr<DVANativeAd> m_nativeAd;
};

} // namespace ads
