#pragma once

// The view that shows one HTML ad. It owns a DVAWebView built from its configuration, loads the ad's
// HTML into it, passes the web view's events on to its delegate (usually the dmsg dispatcher,
// DVAAdViewDelegate), and delivers SDK events to the page as calls of its function
// "ZEVA_ReceiveMessage". Events wait in a queue (at most 20; later ones are dropped) from creation and
// from each new load until the page has finished loading, then go out in the order they were
// dispatched. Every call into the page hands names and values over as JSON arguments, never as script
// text.
//
// Every navigation and message of the page counts against a budget (DVAPageTrafficBudget.h): past it
// they are dropped, and a page that keeps on has its web process ended, which the ad view reports as it
// does a crash: the ad fails, and a full-screen ad gives the screen back.
//
// Made by slots, the SDK-core web view and full-screen presenters, and owned by their view tree; holds
// its delegate weakly. Main thread only; work it posts for later holds it weakly.

#include "ads/core/DVAAdViewViewabilityReporter.h"
#include "ads/core/DVADMSGAdView.h"
#include "ads/core/DVAPrecacheDMSGHandler.h"
#include "ads/core/DVARewardBasedVideoAdDMSGHandler.h"
#include "ads/display/DVAAdViewEventDelegate.h"
#include "ads/display/DVAAdViewState.h"
#include "ads/display/DVAAdViewVideo.h"
#include "ads/display/DVAGestureRecognizer.h"
#include "ads/display/DVAPageTrafficBudget.h"
#include "ads/display/DVAWebView.h"
#include "ads/loading/DVAAd.h"
#include "ads/loading/DVASlotAdView.h"
#include "ads/telemetry/DVALoggingHierarchy.h"
#include "platform/ui/Device.h"
#include "platform/ui/View.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class ViewController;
}

namespace ads {

class DVAAdViewDelegate;
class DVALogbookLogger;
class DVAOpener;
class DVATestLabel;

class DVAAdView;

// A store product fetched ahead of a click for the ad's page; the formats library's sheet makes and
// reads them.
class DVACachedStoreProduct {
public:
    virtual ~DVACachedStoreProduct() = default;
};

// The ad view as dmsg handlers hold it. A part of the ad view rather than a base (the view already is
// weakly referable), so a handler's weak reference ends with the ad view.
class DVAAdViewDMSGTarget final : public DVADMSGAdView {
public:
    explicit DVAAdViewDMSGTarget(DVAAdView& adView) : m_adView(adView) {}
    DVAAdView& adView() const { return m_adView; }
    DVADMSGViewabilityReporting* viewabilityReporter() override;

    platform::ViewController* viewController() const override;
    bool attachedToPlacement() const override;
    void postJSNotificationUserInfo(const std::string& name,
                                    const std::optional<platform::Dictionary>& userInfo) override;
    void didReceiveUnconfirmedClickWithClickInfo(const platform::Dictionary& clickInfo) override;
    void didRecordImpression() override;
    void didRecordClick() override;
    DVARewardBasedVideoAdDMSGHandlerDelegate* rewardBasedVideoAdDMSGHandlerDelegate() const override;
    const void* notificationObject() const override;
    DVAPrecacheDMSGHandler* precacheDMSGHandler() override { return m_precacheDMSGHandler.get(); }
    void setCachedVideoPlayerFrame(const platform::Rect& frame) override;
    // The ad view's native video, when it has one (DVAAdViewVideo).
    DVADMSGVideoPlayer* videoPlayer() override;
    DVADMSGVideoPlayerView* videoPlayerView() override;
    DVADMSGVideoController* videoController() override;
    std::shared_ptr<DVAVideoConfiguration> videoConfiguration() const override;
    void setVideoConfiguration(std::shared_ptr<DVAVideoConfiguration>) override;
    void setSpherical(bool) override;
    void setUpVideoPlayerWithURLResourceCacheConfiguration(const std::optional<platform::URL>&,
                                                           std::shared_ptr<DVAResourceCache>,
                                                           std::shared_ptr<DVAVideoConfiguration>) override;
    void hideVideo() override;
    void showVideo() override;
    void rotateVideoToDegrees(double) override;
    void optimizeVideoPlayback() override;

private:
    DVAAdView& m_adView;
    // One per ad view: the media file its page asked to be downloaded ahead of time.
    const std::shared_ptr<DVAPrecacheDMSGHandler> m_precacheDMSGHandler = DVAPrecacheDMSGHandler::create();
};

class DVAAdView : public platform::View,
                  public DVASlotAdView,
                  public DVAWebViewDelegate,
                  public DVAWebViewContentSizeDelegate,
                  public DVAWebKitWebViewMRAIDDelegate,
                  public DVAGestureRecognizerDelegate {
public:
    static constexpr std::size_t kMaximumQueuedEvents = 20;
    static constexpr const char* kReceiveMessageFunction = "ZEVA_ReceiveMessage";

    // Null when the platform web view cannot be made.
    static std::unique_ptr<DVAAdView> create(const platform::Rect& frame, const DVAWebViewConfiguration& = {},
                                             const DVAWebView::PlatformWebViewFactory& = nullptr);
    ~DVAAdView() override;

    std::string_view className() const override { return "DVAAdView"; }

    DVAWebView& webView() const { return *m_webView; }
    platform::View& view() override { return *this; }
    DVADMSGAdView& DMSGAdView() override { return m_DMSGTarget; }
    // The ad view a handler was given; null for another kind of view or one that is gone.
    static DVAAdView* fromDMSGAdView(DVADMSGAdView*);
    const DVAWebViewConfiguration& configuration() const { return m_configuration; }
    // The page's switch of its own Viewability updates; the slot that made the ad view observes it.
    DVAAdViewViewabilityReporter& viewabilityReporter() { return m_viewabilityReporter; }
    // Who hears the page switch its own Viewability updates on and off: the slot that uses the ad view.
    void setViewabilityObserver(std::weak_ptr<DVAAdViewViewabilityMonitoring> observer)
    {
        m_viewabilityReporter.setObserver(std::move(observer));
    }
    // Shared with the slot that fetched it, which pings its URLs while it is shown.
    const std::shared_ptr<const DVAAd>& ad() const { return m_ad; }
    DVAAdViewEventDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(platform::WeakPtr<DVAAdViewEventDelegate> delegate) { m_delegate = delegate; }
    platform::ViewController* viewController() const { return m_viewController.get(); }
    // Held weakly. A kind of ad view may refuse controllers it cannot work with.
    void setViewController(platform::ViewController*) override;
    // Expires when the ad view is destroyed: how work on other threads (its resource collection) tells
    // that it is gone without touching it.
    std::weak_ptr<const void> lifetime() const { return m_lifetime; }
    // Never shared by two ad views of the process, so a registry can key an ad view by it without
    // holding it, and never mistake a later ad view at the same address for it.
    std::uint64_t uniqueIdentifier() const { return m_uniqueIdentifier; }
    // The opener of the dmsg dispatcher when that is the delegate; null otherwise.
    DVAOpener* opener() const;

    bool isInterstitialAdView() const { return m_isInterstitialAdView; }
    bool isFluidAdView() const { return m_isFluidAdView; }
    void setIsFluidAdView(bool fluid) { m_isFluidAdView = fluid; }
    // Who hears the page's rewarded-video events (the interstitial that shows the ad); held weakly.
    DVARewardBasedVideoAdDMSGHandlerDelegate* rewardBasedVideoAdDMSGHandlerDelegate() const
    {
        return m_rewardBasedVideoAdDMSGHandlerDelegate.get();
    }
    void setRewardBasedVideoAdDMSGHandlerDelegate(
        platform::WeakPtr<DVARewardBasedVideoAdDMSGHandlerDelegate> delegate)
    {
        m_rewardBasedVideoAdDMSGHandlerDelegate = delegate;
    }
    bool hasLoadedAtLeastOnce() const { return m_hasLoadedAtLeastOnce; }
    bool attachedToPlacement() const { return m_attachedToPlacement; }
    bool visible() const override { return m_visible; }
    // The native video, when there is one, spares work while the ad is not visible.
    void setVisible(bool visible) override;
    // Whether the user has touched the ad (the touch gesture sets it).
    bool touched() const override { return m_touched; }
    void setTouched(bool touched) override;
    // Numbers the touches, so what counts clicks can count one per touch: a page that sends many opens or
    // click-like navigations after one tap has one click counted. Zero before the first touch.
    uint64_t touchNumber() const { return m_touchNumber; }
    // Whether the debug gesture may open the debug screen (the in-app browser's ad view says no).
    bool showDebug() const { return m_showDebug; }
    void setShowDebug(bool show) { m_showDebug = show; }
    // The debug gesture: a wiggle while the setting "dvas:wiggle_debug_gesture:enable" was on when
    // the ad view was made, else a two-finger long press. It runs beside every other recogniser but
    // another debug gesture.
    platform::GestureRecognizer* debugGestureRecognizer() const { return m_debugGestureRecognizer.get(); }
    // The debug gesture's action: while showDebug() holds, the debug menu for the opener's slot's ad
    // unit, with this ad's debug text and the slot's ad's debug signals, over the view controller.
    void handleGesture(platform::GestureRecognizer&);
    // Kept for the page's scroll view; the web views here do not scroll their ads on their own.
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled) override { m_scrollEnabled = enabled; }
    // What the debug dialog shows about the ad.
    const std::optional<std::string>& adDebugDialogString() const { return m_adDebugDialogString; }
    void setAdDebugDialogString(std::optional<std::string> text) override
    {
        m_adDebugDialogString = std::move(text);
    }
    void setOpenerAutoClickProtection(std::shared_ptr<DVAAutoClickProtection> protection) override;
    std::optional<platform::Dictionary> positionInMainScreen() override;
    platform::Size adResponseSize() const override { return m_adResponseSize; }
    void setAdResponseSize(platform::Size size) override { m_adResponseSize = size; }
    // The orientation last given to the page; unknown before the first.
    platform::InterfaceOrientation orientation() const { return m_orientation; }
    DVATestLabel* testAdLabel() const { return m_testAdLabel.get(); }
    void setTestAdLabel(DVATestLabel*);
    std::size_t queuedEventCount() const { return m_queuedEvents.size(); }
    // Where the page last put its native video; the ad view's layout places the player view there. A
    // change asks for a layout.
    const platform::Rect& cachedVideoPlayerFrame() const { return m_cachedVideoPlayerFrame; }
    void setCachedVideoPlayerFrame(const platform::Rect&);
    // The native video under the page, made by the registered maker with the ad view; null without
    // one.
    DVAAdViewVideo* video() const { return m_video.get(); }
    void pauseVideo() override;
    void optimizeVideoPlayback();
    // Products the page had fetched ahead, by product id; whoever adds one keeps the count within
    // kMaximumCachedStoreKitProducts.
    static constexpr std::size_t kMaximumCachedStoreKitProducts = 16;
    std::map<std::string, std::shared_ptr<DVACachedStoreProduct>>& cachedStoreKitProducts()
    {
        return m_cachedStoreKitProducts;
    }

    // A full-screen presenter or the video player takes the ad view out of its place and gives it
    // back: saveState keeps the place (a second save keeps the first), restoreState puts the ad view
    // back under its saved superview with its frame, delegate, view controller and autoresizing mask,
    // then forgets the place. Restoring with nothing saved does nothing.
    void saveState();
    void restoreState();
    bool hasSavedState() const { return m_savedState.has_value(); }

    // How a new ad view shows its page: clipped to its bounds, following its superview's width and
    // height, transparent, scrolling; a view taken out of a banner starts again from here.
    void reset();
    void configureAsInterstitialAdView();
    void configureAsBannerAdView();

    // Shows the ad: its HTML loads with its base address (creatives load only from http(s) addresses;
    // any other base gives about:blank).
    void setAd(std::shared_ptr<const DVAAd> ad) override;
    void loadHTMLStringBaseURL(const std::string& html, const std::optional<platform::URL>& baseURL);
    void loadRequest(const platform::URLRequest&);
    std::optional<platform::URL> URL() const { return m_webView->URL(); }

    // Queues one event for the page; "version" and "device" join its parameters unless given.
    void dispatchSDKEventParameters(const std::string& name,
                                    const std::optional<platform::Dictionary>& parameters) override;
    // Calls ZEVA_ReceiveMessage(name, userInfo) on the page later, past the queue.
    void postJSNotificationUserInfo(const std::string& name,
                                    const std::optional<platform::Dictionary>& userInfo) override;
    // Runs the script on the page later on the main loop (after the setting "dvas:js_async_delay_time").
    void executeJavaScriptAsynchronouslyFromString(std::string script) override;
    // Calls the page function later on the main loop, as a script runs, with its arguments as JSON data.
    void callScriptFunctionAsynchronously(const std::string& functionPath,
                                          platform::Array arguments) override;

    // The ad view's place in the event log: the slot that binds it links it under the load's root,
    // and each page it begins to load reports to that load's logger.
    const DVALoggingHierarchyObject* loggingObject() const override { return &m_loggingObject; }
    // The logger of the page loading or shown; null while the ad view is linked to no load.
    std::shared_ptr<DVALogbookLogger> logger() const { return m_logger.lock(); }
    // The video player made for the page logs under the ad view's load.
    void createdVideoPlayer(const DVALoggingHierarchyObject& player);
    // The video's progress, each an "adview" record on the event log; a missing URL logs as "".
    void videoLoadStartedWithURL(const std::optional<platform::URL>&);
    void videoLoadSucceededWithURL(const std::optional<platform::URL>&);
    void openGLVideoRenderingStarted();
    void openGLVideoRenderingFailedWithError(const platform::Error&);
    void openGLVideoRenderingSucceeded();
    void videoRenderingStarted();
    void videoRenderingSucceeded();

    void forceRotateHTMLToOrientation(platform::InterfaceOrientation);
    void didRotateToOrientation(platform::InterfaceOrientation);
    void didMoveToPlacement(platform::View& placement) override;

    // The slot's delegates, owned by the ad view; the one replaced goes on the next main-queue turn,
    // since it may be the one reporting.
    void useBannerAdViewDelegate(const std::shared_ptr<DVASlot>& slot) override;
    void useAdNetworkJavaScriptAdViewDelegate(const std::shared_ptr<DVASlot>& slot,
                                              std::optional<platform::URL> passbackURL) override;
    void dropDelegate() override;

    void layoutSubviews() override;
    // Restores the web view's frame to the bounds (after the setting "wv_content_size_delay" for a
    // fluid ad view whose content size comes late), then runs the completion.
    void updateWebViewFrameWithCompletionBlock(std::function<void()> completion);

    // DVAWebViewDelegate.
    bool webViewShouldStartLoadWithRequestNavigationType(DVAWebView&, const platform::URLRequest&,
                                                         platform::NavigationType) override;
    void webViewDidStartLoad(DVAWebView&) override;
    void webViewDidFinishLoad(DVAWebView&) override;
    void webViewDidFailLoadWithError(DVAWebView&, const platform::Error&) override;
    // The delegate hears adViewWebProcessDidTerminate, then the load failing with
    // webContentProcessDidTerminateError().
    void webViewProcessDidTerminate(DVAWebView&) override;
    static platform::Error webContentProcessDidTerminateError();
    // Each load the page made is recorded in the ad URL stash.
    void webViewDidObserveResourceLoad(DVAWebView&, const platform::ResourceLoad&) override;
    // The page's script panels, through the opener (DVAScriptPanel).
    void webViewRunJavaScriptAlertPanelWithTitleMessageCompletionHandler(
        DVAWebView&, const std::string& title, const std::string& message,
        std::function<void()> completion) override;
    void webViewRunJavaScriptConfirmPanelWithTitleMessageCompletionHandler(
        DVAWebView&, const std::string& title, const std::string& message,
        std::function<void(bool)> completion) override;
    void webViewRunJavaScriptTextInputPanelWithTitleDefaultTextPromptCompletionHandler(
        DVAWebView&, const std::string& title, const std::string& defaultText, const std::string& prompt,
        std::function<void(std::optional<std::string>)> completion) override;
    // DVAGestureRecognizerDelegate: every touch is taken and marks the ad as touched.
    bool gestureRecognizerShouldReceiveTouch(platform::GestureRecognizer&, const platform::Touch&) override;
    // DVAWebViewContentSizeDelegate.
    void webViewDidChangeScrollViewContentSize(DVAWebView&, const platform::Size&) override;
    // DVAWebKitWebViewMRAIDDelegate: the address of the MRAID implementation of this ad view's kind
    // (its slot's own banner, an expanded copy, an interstitial); none while redirection is off.
    std::optional<std::string> MRAIDJavaScriptURLStringForWebView(DVAWebView&) override;

protected:
    DVAAdView(const platform::Rect& frame, const DVAWebViewConfiguration&, std::unique_ptr<DVAWebView>);

private:
    struct QueuedEvent {
        std::string name;
        platform::Dictionary parameters;
    };

    void setOwnedDelegate(std::unique_ptr<DVAAdViewDelegate>);
    // Once, when the ad view is made.
    void addGestureRecognizers();
    void willLoadHTML();
    void adRenderingStarted();
    void reportEvent(const std::string& name, platform::Value payload);
    void cancelAndSuspendEventQueue();
    // DVAAdViewVideo.cpp.
    void makeVideo();
    // A present player view takes the frame the page last gave it.
    void layoutVideoPlayerView();
    void enableVideoPlaybackOptimization();
    void resumeEventQueue();
    // Runs the action on the page later on the main loop, unless the ad view or its load is gone by then.
    void runOnPageLater(std::function<void(DVAWebView&)> action);
    void setHTMLWindowOrientationShouldDispatchOrientationChangeEvent(platform::InterfaceOrientation, bool);
    // The opener the page's script panels go through, bound to this ad view.
    DVAOpener* panelOpener();

    DVAWebViewConfiguration m_configuration;
    DVAWebView* m_webView{nullptr};
    std::shared_ptr<const DVAAd> m_ad;
    platform::WeakPtr<DVAAdViewEventDelegate> m_delegate;
    std::unique_ptr<DVAAdViewDelegate> m_ownedDelegate;
    platform::WeakPtr<DVARewardBasedVideoAdDMSGHandlerDelegate> m_rewardBasedVideoAdDMSGHandlerDelegate;
    platform::WeakPtr<platform::ViewController> m_viewController;
    platform::WeakPtr<DVATestLabel> m_testAdLabel;
    platform::WeakPtr<platform::GestureRecognizer> m_debugGestureRecognizer;
    std::deque<QueuedEvent> m_queuedEvents;
    bool m_eventQueueSuspended{true};
    // setAd has told the ad URL stash of the load's start, so the web view's start is not told again.
    bool m_reportedStartLoadEarly{false};
    // Counts loads, so script work posted for one page never reaches the next.
    uint64_t m_loadGeneration{0};
    bool m_isInterstitialAdView{false};
    bool m_isFluidAdView{false};
    bool m_hasLoadedAtLeastOnce{false};
    bool m_attachedToPlacement{false};
    bool m_visible{true};
    bool m_touched{false};
    // The page's navigations and messages (DVAPageTrafficBudget.h); a page past it is ended.
    DVAPageTrafficBudget m_trafficBudget;
    uint64_t m_touchNumber{0};
    bool m_showDebug{true};
    std::optional<DVAAdViewState> m_savedState;
    bool m_scrollEnabled{true};
    std::optional<std::string> m_adDebugDialogString;
    std::map<std::string, std::shared_ptr<DVACachedStoreProduct>> m_cachedStoreKitProducts;
    platform::Size m_adResponseSize;
    platform::Rect m_cachedVideoPlayerFrame;
    platform::InterfaceOrientation m_orientation{platform::InterfaceOrientation::Unknown};
    DVAAdViewViewabilityReporter m_viewabilityReporter;
    DVALoggingHierarchyObject m_loggingObject;
    // The load's root owns it.
    std::weak_ptr<DVALogbookLogger> m_logger;
    DVAAdViewDMSGTarget m_DMSGTarget{*this};
    std::unique_ptr<DVAAdViewVideo> m_video;
    std::shared_ptr<const int> m_lifetime{std::make_shared<const int>(0)};
    const std::uint64_t m_uniqueIdentifier;
};

} // namespace ads
