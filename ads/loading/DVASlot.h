#pragma once

// The engine behind every ad placement. Its owner (banner view, interstitial, ad loader, ...) loads
// requests through it; for each load the slot asks the SDK core to build the ad URL, fetches the ad,
// processes the response by its type (renders HTML into its ad view, hands mediation to the
// waterfall, custom rendering to the publisher) and tells its load delegate how the load ended.
// Once an ad is shown it counts its impression and clicks and reloads on a timer. It keeps a small
// numbered state: a load in flight (states 2 to 5) is replaced only with its owner's consent, and a
// slot that was invalidated (state 8) never loads again.
//
// The code is split by job: DVASlot.cpp the state machine and load road, DVASlotRequestParameters.cpp
// the request parameters, DVASlotResponse.cpp response processing, DVASlotEventLog.cpp the load's event
// records, DVASlotAdEvents.cpp screen events, app-state and window hooks and audio. Four parts are
// owned by the slot, each in files of its own behind a small host interface, all four implemented by one
// host object of the slot's (DVASlotPartsHost), so the slot itself is none of them:
// - DVASlotViewability: Viewability reporting and the MRAID creative's events;
// - DVASlotReloadTimer: the refresh timer;
// - DVASlotImpressionsAndClicks: impression and click accounting;
// - DVASlotSizeNegotiation: the sizes a request offers and a response asks for.
//
// Shared-owned so that the SDK core, the fetcher, its ad view's delegate and its timers can hold it
// weakly while they work; its owner keeps the one strong reference. Main thread only (a load asked
// for elsewhere moves to the main queue).

#include "ads/core/DVADMSGSlot.h"
#include "ads/core/DVASDKCoreControllerDelegate.h"
#include "ads/foundation/DVARequester.h"
#include "ads/foundation/DVASlotMediationState.h"
#include "ads/foundation/DVASlotStatistics.h"
#include "ads/foundation/DVAStatisticDictionary.h"
#include "ads/loading/DVAAdType.h"
#include "ads/loading/DVACorrelator.h"
#include "ads/loading/DVARequest.h"
#include "ads/loading/DVASlotAdFetcher.h"
#include "ads/loading/DVASlotAdView.h"
#include "ads/loading/DVASlotImpressionsAndClicks.h"
#include "ads/loading/DVASlotIntermission.h"
#include "ads/loading/DVASlotMediationManager.h"
#include "ads/loading/DVASlotOwner.h"
#include "ads/loading/DVASlotPartsHost.h"
#include "ads/loading/DVASlotReloadTimer.h"
#include "ads/loading/DVASlotSizeNegotiation.h"
#include "ads/loading/DVASlotViewability.h"
#include "ads/telemetry/DVACSI.h"
#include "ads/telemetry/DVACSITimeRecorder.h"
#include "ads/telemetry/DVALoggingHierarchy.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/runloop/Timer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ads {

class DVALogbookLogger;

inline constexpr const char* kDVASlotDidLeaveWindowNotification = "DVASlotDidLeaveWindowNotification";
inline constexpr const char* kDVAAdModalViewControllerWillPresentFullScreenNotification =
    "kAdModalViewControllerWillPresentFullScreen";
inline constexpr const char* kDVAAdModalViewControllerDidDismissFullScreenNotification =
    "kAdModalViewControllerDidDismissFullScreen";

enum class DVASlotState : int64_t {
    Idle = 0,
    SDKCoreFailed = 1,
    AdURLRequested = 2,
    AdURLReceived = 3,
    FetchingAd = 4,
    RenderingAd = 5,
    ValidAd = 6,
    Failed = 7,
    Invalidated = 8,
};

class DVASlot final : public DVASDKCoreControllerDelegate,
                      public DVASlotAdFetcherDelegate,
                      public DVADMSGSlot,
                      public DVASlotMediationState,
                      public std::enable_shared_from_this<DVASlot> {
    struct PrivateTag {};

public:
    // With an ad view from the registered maker when `createAdView` (none when no maker is registered
    // or no web view can be made).
    static std::shared_ptr<DVASlot> create(const platform::Rect& frame = {}, bool createAdView = true);
    static std::shared_ptr<DVASlot> initWithoutAdView() { return create({}, false); }
    // With an ad view whose web view is built from `webViewSettings` (the maker's own when null).
    static std::shared_ptr<DVASlot> createWithWebViewSettings(const platform::Rect& frame,
                                                              const platform::Dictionary* webViewSettings);
    explicit DVASlot(PrivateTag);
    ~DVASlot() override;

    DVASlotState state() const { return m_state; }

    // Who hears from and answers the slot (held weakly); null for none.
    DVASlotOwner* owner() const { return m_owner.get(); }
    void setOwner(platform::WeakPtr<DVASlotOwner> owner) { m_owner = owner; }

    const std::string& adUnitID() const { return m_adUnitID; }
    // Also names the slot's statistics.
    void setAdUnitID(std::string adUnitID);
    const std::shared_ptr<DVACorrelator>& correlator() const { return m_correlator; }
    void setCorrelator(std::shared_ptr<DVACorrelator> correlator) { m_correlator = std::move(correlator); }
    bool manualImpressionsEnabled() const { return m_impressions.manualImpressionsEnabled(); }
    void setManualImpressionsEnabled(bool enabled) { m_impressions.setManualImpressionsEnabled(enabled); }
    // Interstitial for a new slot; owners of banners set theirs.
    const DVAAdType& adType() const { return m_adType; }
    // A change of type reloads the slot when asked to and it has ever loaded.
    void setAdTypeAndReloadRequest(const DVAAdType& adType, bool reload);
    const DVARequest* loadingRequest() const { return m_loadingRequest.get(); }
    const std::optional<std::string>& requestID() const { return m_requestID; }
    bool hasAutoRefreshed() const { return m_hasAutoRefreshed; }

    // The rendering view; null for a slot made without one, or once its view tree destroyed it.
    DVASlotAdView* adView() const { return m_adView.get(); }
    // Hands the ad view to the view tree that places it (once; null afterwards). The slot keeps it
    // weakly.
    std::unique_ptr<platform::View> takeAdViewForPlacement() { return std::move(m_ownedAdView); }
    // The ad shown, the ad being fetched or rendered, and a custom-rendering ad waiting for a placement.
    const std::shared_ptr<DVAAd>& ad() const { return m_ad; }
    const std::shared_ptr<DVAAd>& loadingAd() const { return m_loadingAd; }
    const std::shared_ptr<DVAAd>& pendingCustomRenderingAd() const { return m_pendingCustomRenderingAd; }
    // The sizes a request offers and a response asks for.
    const DVASlotSizeNegotiation& sizeNegotiation() const { return m_sizes; }
    // When the last HTML ad finished loading, on the SDK's monotonic millisecond clock; 0 before.
    uint64_t timeLastLoaded() const { return m_timeLastLoaded; }

    // The root its ad view and its owner log under.
    const DVALoggingHierarchyObject& loggingObject() const { return m_loggingObject; }

    // Telemetry. The slot's CSI hub lives as long as the slot (its ad view's page reports into it);
    // the load's own recorder ("load_ad_ios") is new at every load and null before the first.
    const std::shared_ptr<DVACSI>& CSI() const { return m_CSI; }
    std::shared_ptr<DVACSITimeRecorder> adLoadActionTimeRecorder() const override
    {
        return m_adLoadActionTimeRecorder;
    }
    // The mediation adapters' exit codes, durations and fill statuses, for the next request and for
    // the mediation tracking URLs.
    DVASlotStatistics& slotStats() { return m_slotStats; }
    // The controller a network's full-screen content presents from: the owner's root view controller.
    platform::ViewController* viewControllerForPresentingModalView() const;

    // Response processing.
    // The view or controller the ad is placed in; a custom-rendering ad waiting for one renders now.
    void setPlacement(platform::View* placement);
    platform::View* placement() const { return m_placement.get(); }
    void willLoadAdHTMLInWebView();
    // The ad view's page finished loading: the loading ad becomes the current one.
    void didLoadAdHTMLInWebView();
    void finishedLoadingAdResponse(std::shared_ptr<DVAAd> ad);
    void didReceiveValidAd();
    void didFailToReceiveAdWithErrorShouldCancelPendingActions(std::optional<platform::Error> error,
                                                               bool cancelPendingActions);
    // The creative reported the size of its content.
    void updateContentSize(const platform::Size& size) { m_sizes.updateContentSize(size); }
    // The adapter class of the network whose ad is shown (ads that are not mediated name this SDK's
    // own adapter, kUnmediatedAdapterClassName); nothing until an ad is shown.
    static constexpr const char* kUnmediatedAdapterClassName = "DVAMAdapterDoruvaZuZidAds";
    std::optional<std::string> adNetworkClassName() const;
    bool changeAdTypeTo(const DVAAdType& adType);
    // Puts the view that shows the ad in place through the owner and resizes the owner to the
    // response: the slot's ad view for a web ad, a network's own view for a mediated banner.
    void setViewForAdUsingView(platform::View& view) { m_sizes.setViewForAdUsingView(view); }
    // The same with a network's view nobody owns yet: the owner that shows it takes it, and a view it
    // does not take is dropped.
    void setViewForAdTakingView(std::unique_ptr<platform::View> view);
    // Takes a network that filled for another slot (an ad loader's) as this slot's: its mediation
    // response becomes this slot's ad and the network reports to this slot from now on. A network of
    // this slot already is left alone.
    void setMediationConnector(const std::shared_ptr<DVAMediationConnector>& connector);
    // A mediating interstitial's network shows its ad; nothing otherwise.
    void presentMediatedInterstitialFromRootViewController(platform::ViewController& rootViewController);

    // Content, impressions and clicks. The part keeps whether the shown ad made its impression.
    DVASlotImpressionsAndClicks& impressionsAndClicks() { return m_impressions; }
    void adFinishedLoadingContent();
    void didMakeAdImpression() { m_impressions.didMakeAdImpression(); }
    void pingManualTrackingURLs() { m_impressions.pingManualTrackingURLs(); }
    void adWasClicked() override { m_impressions.adWasClicked(); }
    // Pings the ad's click URLs and tells the owner.
    void pingClickURLs() { m_impressions.pingClickURLs(); }
    void willLeaveAppDueToClick() { m_impressions.willLeaveAppDueToClick(); }
    // The address a click on `url` goes through.
    platform::URL gestureClickURLWithURL(const platform::URL& url) override
    {
        return m_impressions.gestureClickURLWithURL(url);
    }

    // Screen events from the ad view, passed on to the event delegate.
    void adWillPresentScreen();
    void adWillDismissScreen();
    void adDidDismissScreen();
    void adWillLeaveApplication();
    void adDidLoadVideoWithSize(const platform::Size& size);

    // The refresh timer (its interval, whether it may run, whether it is armed).
    DVASlotReloadTimer& reloadTimer() { return m_reloadTimer; }
    // What owners and the creative's messages ask of it. An unreloadable slot never refreshes.
    void setReloadable(bool reloadable) override { m_reloadTimer.setReloadable(reloadable); }
    void scheduleAdReloadTimer() override { m_reloadTimer.schedule(); }
    void deactivateReloadTimer() override { m_reloadTimer.deactivate(); }
    void mediatedAdNetworkAutoRefreshed() { m_hasAutoRefreshed = true; }
    // The shown ad's content failed (a mediated network's own refresh, say): logged and told to the
    // load delegate.
    void adFailedToReceiveContentWithError(const platform::Error& error);
    // The ad shown is gone: its page ended with its web process, or its network lost it. Nothing seen
    // of it from now on counts as its impression; the slot leaves the valid-ad state (an interstitial
    // is no longer ready) and its owner hears the failure (a banner closes and loads its next ad by its
    // timer). Nothing unless the slot holds a valid ad.
    void shownAdDidEnd(const platform::Error& error);

    // Windows and full-screen ads (application activity and full-screen notifications come by
    // themselves). The ad's Viewability monitor samples while its view is in a window or on screen:
    // it starts as the owner's view enters a window or the full-screen ad's view appears, and samples
    // once more and stops as they leave.
    void ownerViewDidMoveToWindow(platform::View* window);
    void interstitialViewWillAppear();
    void interstitialViewWillDisappear();
    // The full-screen session of the slot's ad, while one runs; the slot holds it weakly (whatever
    // takes part in it keeps it).
    std::shared_ptr<DVASlotIntermission> intermission() const { return m_intermission.lock(); }
    void setIntermission(const std::shared_ptr<DVASlotIntermission>& intermission)
    {
        m_intermission = intermission;
    }

    // Tells the ad's page the application's and the device's audio state.
    void postVolumeNotification();

    // DVADMSGSlot: what the creative's messages ask of the slot.
    bool hasPlacement() const override { return m_placement.get() != nullptr; }
    bool isSlotAdView(const DVADMSGAdView& adView) const override;
    bool isInterstitial() const override { return m_adType.isInterstitial(); }
    void MRAIDAdDidLoad() override;
    void handleErrorAction(const std::string& message, const std::string& action) override;
    // An MRAID creative asks to be unloaded: the owner may load a new ad in its place.
    void unloadAdView(DVADMSGAdView& adView) override;
    void slotDidChangeAdMetadataWithInfo(const std::string& name, const std::string& info) override;
    void slotDidReceiveAppEventWithInfo(const std::string& name,
                                        const std::optional<std::string>& info) override;

    void loadRequest(const DVARequest& request);
    void loadNextRequestWithAutoRefresh(bool autoRefresh);

    // Ends the load in flight without a report (state 0).
    void cancelLoad();
    void cancelPendingActions();
    // Ends this slot's loading for good: the owner is forgotten and the state becomes 8.
    void cancelPendingAndFutureActions();
    void invalidate();

    // "<DVASlot: address>\nad unit ID:<ad unit>".
    std::string description() const;

    // The request's parameters and the slot's own: ad unit, format and sizes, frames, quality
    // signals, content fingerprint, location, view hierarchy and the SDK's switches.
    platform::Dictionary requestParametersForRequest(const DVARequest& request);

    // DVASDKCoreControllerDelegate: the parameters of the loading request.
    platform::Dictionary requestParameters() override;
    int64_t requestedAdType() const override;
    void setRequestID(std::string requestID) override;
    void loadAdURLWithParameters(const platform::Dictionary& parameters) override;
    void loadAdHeaders(const platform::Dictionary& ad, const platform::Dictionary& headers) override;
    void invalidJavaScriptRequest() override;
    void failedJavaScriptFile() override;

    // DVASlotMediationState.
    bool isBeingMediated() const override;
    bool isMediating() const override;

    // DVASlotAdFetcherDelegate.
    void adFetcherDidFetchAd(const std::shared_ptr<DVAAd>& ad) override;
    void adFetcherDidFailToFetchAdWithErrorResponseCode(const std::shared_ptr<DVAAd>& ad,
                                                        const platform::Error& error,
                                                        int64_t responseCode) override;

    // Viewability reporting and MRAID creative hooks (DVASlotViewability.cpp).
    DVASlotViewability& viewability() const { return *m_viewability; }
    // After the impression, when the ad or its page asks for measurement.
    void startViewabilityReportingIfEnabled() { m_viewability->startViewabilityReportingIfEnabled(); }
    // When a new ad becomes current and when a new response starts processing.
    void finishViewabilityReporting() { m_viewability->finishViewabilityReporting(); }

private:
    friend class DVASlotPartsHost;

    // What the impressions part tells the slot (DVASlotAdEvents.cpp).
    void reportManualImpressionToMediatedNetwork();
    void adDidMakeImpression();
    void adClickWasPinged();
    // When the reload timer fires (DVASlotAdEvents.cpp): a reload the owner agrees to, else the timer
    // again.
    void reloadCurrentRequest();

    // Binds the ad view (none when null or not an ad view) and the neighbours every slot has.
    static std::shared_ptr<DVASlot> createWithAdView(std::unique_ptr<platform::View> view);
    void setState(DVASlotState state);
    // States 2 to 5.
    bool isMakingRequest() const;
    // The load gate. A refusal by the owner or by a backgrounded app is reported to the load
    // delegate; the others are silent.
    bool shouldMakeRequest(const DVARequest& request);
    void sendCSIAdLoadTimings();
    void observeNotifications();
    void willRequestAdURL();
    void logTestAdInstructionsOnce();
    void countRequestScenario(const platform::Dictionary& parameters);
    void loadAdWithHeaders(std::shared_ptr<DVAAd> ad, const std::optional<platform::Dictionary>& headers);
    // The request's extras may name the ad itself: "_ad" (an ad, or an ad dictionary) is rendered
    // without a request, with "_adHeaders", "_testmode" (the test-ad label) and "_orientation" ("p"
    // or "l"); the debug extra "_requestUrl" is fetched as the ad page. Whether one of them did.
    bool loadAdFromExtras();
    // The kind of ad the slot's type reads from an ad dictionary.
    std::shared_ptr<DVAAd> makeAdFromDictionary(const platform::Dictionary& dictionary) const;
    void resetRequestState();
    void didFailToRetrieveSDKCoreWithError(const platform::Error& error);

    // DVASlotResponse.cpp.
    void processAdResponse(const std::shared_ptr<DVAAd>& ad);
    void processStandardAdResponse(const std::shared_ptr<DVAAd>& ad);
    void processMediationAdResponse(const std::shared_ptr<DVAAd>& ad);
    void processCustomRenderingAdResponse(const std::shared_ptr<DVAAd>& ad);
    void loadAdNetworkJavaScriptRequest(const std::shared_ptr<DVAAd>& ad);
    void renderPendingCustomRenderingAd();

    // DVASlotEventLog.cpp: the load's records, each under "slot".
    void makeRootLoggingObject();
    void resetLogger();
    void logEventNamed(std::string_view name);
    void logEvent(std::string_view name, platform::Value payload);
    void adLoadingStarted();
    void adLoadingFromSecretAdURL(const platform::URL& url);
    void adFetchingStartedWithURL(const std::optional<platform::URL>& url);
    void adFetchingFailedWithResponseCodeError(int64_t responseCode, const platform::Error& error);
    void startedProcessingAd(const DVAAd& ad);

    // DVASlotAdEvents.cpp.
    void appWillBecomeInactive();
    void appDidBecomeActive();
    void adWillPresentFullScreen();
    void adDidRelinquishFullScreen();

    DVALoggingHierarchyObject m_loggingObject;
    // The event log of the load in flight: a new logger at every load (null while event logging is
    // off).
    std::shared_ptr<DVALogbookLogger> m_logger;
    // Counts this slot's load in flight once, however often it begins or ends.
    DVARequester m_requester;
    DVASlotState m_state{DVASlotState::Idle};
    platform::WeakPtr<DVASlotOwner> m_owner;
    std::string m_adUnitID;
    std::shared_ptr<DVACorrelator> m_correlator;
    const std::shared_ptr<DVACSI> m_CSI{DVACSI::create()};
    std::shared_ptr<DVACSITimeRecorder> m_adLoadActionTimeRecorder;
    DVASlotStatistics m_slotStats;
    std::set<std::shared_ptr<DVAStatisticDictionary>> m_pendingAdStatistics;
    std::unique_ptr<platform::View> m_ownedAdView;
    platform::WeakPtr<DVASlotAdView> m_adView;
    // The ad view's delegate is the one of an ad network's script ad, not the banner delegate.
    bool m_adViewServesAdNetworkScript{false};
    std::shared_ptr<DVAAd> m_ad;
    std::shared_ptr<DVAAd> m_loadingAd;
    std::shared_ptr<DVAAd> m_pendingCustomRenderingAd;
    platform::WeakPtr<platform::View> m_placement;
    std::weak_ptr<DVASlotIntermission> m_intermission;
    uint64_t m_timeLastLoaded{0};
    std::vector<std::unique_ptr<platform::ObserverToken>> m_observers;
    DVAAdType m_adType{DVAAdType::interstitialAdType()};
    std::unique_ptr<DVARequest> m_nextRequest;
    std::unique_ptr<DVARequest> m_loadingRequest;
    std::optional<std::string> m_requestID;
    bool m_hasAutoRefreshed{false};
    bool m_slotHasAttemptedAnAdRequestAtLeastOnce{false};
    platform::Dictionary m_applicationStatistics;
    std::unique_ptr<DVASlotAdFetch> m_adFetch;
    std::unique_ptr<DVASlotMediationManager> m_mediationManager;
    // The owned parts, and their host before them so that it outlives them. Viewability last, so that
    // it goes first and still finds the slot whole.
    DVASlotPartsHost m_partsHost{*this};
    DVASlotReloadTimer m_reloadTimer{m_partsHost};
    DVASlotImpressionsAndClicks m_impressions{m_partsHost};
    DVASlotSizeNegotiation m_sizes{m_partsHost};
    DVASlotViewabilityOwner m_viewability{m_partsHost};
};

} // namespace ads
