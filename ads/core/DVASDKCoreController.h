#pragma once

// The one gateway between native code and the SDK-core script page. It keeps the page loaded in its
// hidden DVASDKCoreWebView (loading it on the first request, and again when it failed or is over an
// hour old, unless the page paused refreshes), builds ad URLs for requesters ("ZEVA_getAd" under a
// request ID, answered by the page's "loadAdURL", "loadAd" or "invalidRequest"), runs the script
// commands others hand it once the page is ready and hands each completion the page's "result" or
// the error that ended the wait, restores the page's saved state after each load and asks it for the
// SDK constants, which it stores (DVAStoreSDKCoreConstants). When made, it may put this install into
// an arm of the web view experiment (DVAChooseSDKCoreWebViewExperimentArm): its core pages then run in
// the arm's web view, and the arm's ID joins the stored experiment IDs.
//
// It is the foundation's DVASDKCoreCommandRunner and the slot's DVASDKCoreAdURLBuilder, registered
// at start-up. Shared-owned; one per process in the app. Main thread only, but for commands, which any
// thread may hand it: its bookkeeping, command blocks, the page, its web view, requesters and
// completions all live on the main thread, so an ad request crosses no thread here.

#include "ads/core/DVASDKCoreAdURLBuilder.h"
#include "ads/core/DVASDKCoreConstants.h"
#include "ads/core/DVASDKCoreDMSGHandler.h"
#include "ads/core/DVASDKCoreWebView.h"
#include "ads/core/DVASDKCoreWebViewExperiment.h"
#include "ads/foundation/DVAAdServer.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/foundation/DVASDKCoreCommandRunner.h"
#include "ads/foundation/DVASDKVersion.h"
#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/Mutex.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ads {

class DVAApplication;

class DVASDKCoreController final : public DVASDKCoreCommandRunner,
                                   public DVASDKCoreAdURLBuilder,
                                   public DVASDKCoreDMSGHandlerDelegate,
                                   public DVASDKCoreWebViewObserver,
                                   public std::enable_shared_from_this<DVASDKCoreController> {
    struct PrivateTag {};

public:
    static constexpr const char* kSDKCorePagePath = "/mads/static/sdk/native/sdk-core-v40.html";
    // A loaded page older than this is reloaded at the next request, unless the page paused refreshes.
    static constexpr uint64_t kRefreshIntervalMilliseconds = 3'600'000;
    static constexpr double kDefaultViewabilitySamplingInterval = 0.4;
    static constexpr uint64_t kDefaultViewabilityUnloadCacheMaxSize = 3;

    struct Options {
        platform::URL pageURL;
        // Makes the hidden page's engine; the script-only engine when not set.
        DVASDKCoreWebView::WebViewFactory webViewFactory;
        // The parameters of a plain ad request, sent with the constants request (called on the main thread);
        // {"js": sdkVersion} when not set.
        std::function<platform::Dictionary()> plainRequestParameters;
        std::string sdkVersion = kDVASDKVersion;
        // Whose settings and adapter names the page's answers update; the shared application when null.
        std::shared_ptr<DVAApplication> application;
        // The draws of the web view experiment; the system's random source when not set.
        DVARandomIntegerBelow randomIntegerBelow;
    };

    // The core page on the ad server.
    static platform::ErrorOr<platform::URL> SDKCorePageURLOnServer(const DVAAdServer& server);
    static std::shared_ptr<DVASDKCoreController> create(Options options);

    DVASDKCoreController(PrivateTag, Options options);
    ~DVASDKCoreController() override;

    std::shared_ptr<DVASDKCoreWebView> activeSDKCoreWebView() const { return m_activeSDKCoreWebView; }

    // DVASDKCoreCommandRunner. The completion runs once on the main queue: with the page's "result"
    // for the command's request ID, or with an empty dictionary and a request error when the block
    // gives no command (11), the page does not answer within the completion timeout (5), or a
    // refresh of the page ends the wait (11).
    void
    executeJavaScriptFromBlockWhenReadyWithCompletionBlock(DVASDKCoreCommandBlock block,
                                                           DVASDKCoreCommandCompletion completion) override;
    // Calls the page's `functionName` (a plain identifier) with {"args": arguments, "request_id": ID},
    // the request ID only when a completion waits for the answer.
    void
    executeExportedJavaScriptCommandParametersCompletionBlock(const std::string& functionName,
                                                              std::optional<platform::Dictionary> arguments,
                                                              DVASDKCoreCommandCompletion completion);
    // Delivers a native message to the page ("ZEVA_ReceiveMessage"), with no completion.
    void postJavaScriptNotificationUserInfo(const std::string& name, const platform::Dictionary& userInfo);

    // DVASDKCoreAdURLBuilder. The requester is answered once on the main queue: with the page's
    // ad-URL parameters or ad, as an invalid request, or with failedJavaScriptFile when the page
    // failed to load or did not answer within the completion timeout.
    void buildAdURL(std::weak_ptr<DVASDKCoreControllerDelegate> requester) override;

    // Lends a core page for Viewability measurement: the shared one (made and loaded when there is none
    // or the page asked for a reload), or a new one each time when the constants say so. A borrower
    // gives it back when its measurement ends; a page that still measures for others is kept (the
    // newest few), the rest are stopped and let go.
    std::shared_ptr<DVASDKCoreWebView> SDKCoreWebViewForViewabilityProcessing();
    void finishedUsingSDKCoreWebViewForViewabilityProcessing(std::shared_ptr<DVASDKCoreWebView> webView);

    double SDKCoreJavaScriptCompletionBlockTimeoutInterval() const;
    // A value that is not a positive number keeps the default.
    void setSDKCoreJavaScriptCompletionBlockTimeoutInterval(double seconds);
    double viewabilitySamplingInterval() const;
    void setViewabilitySamplingInterval(double seconds);
    uint64_t viewabilityUnloadCacheMaxSize() const;
    bool useNewWebViewsForViewabilityProcessing() const;
    bool viewabilityRequestedSDKCoreReload() const;
    bool isRefreshPaused() const;

    // DVASDKCoreDMSGHandlerDelegate.
    void SDKCoreDMSGHandlerLoadAdURLWithRequestIDParameters(DVASDKCoreDMSGHandler&,
                                                            const std::string& requestID,
                                                            const platform::Dictionary& parameters) override;
    void SDKCoreDMSGHandlerLoadAdWithRequestIDParameters(DVASDKCoreDMSGHandler&, const std::string& requestID,
                                                         const platform::Dictionary& fetchedAd) override;
    void SDKCoreDMSGHandlerDidReceiveInvalidAdWithRequestIDParameters(
        DVASDKCoreDMSGHandler&, const std::string& requestID,
        const platform::Dictionary& parameters) override;
    void SDKCoreDMSGHandlerDidLoadSDKConstants(DVASDKCoreDMSGHandler&,
                                               const platform::Dictionary& constants) override;
    void SDKCoreDMSGHandlerDidReceiveSDKCoreUpdateNotification(DVASDKCoreDMSGHandler&) override;
    void SDKCoreDMSGHandlerDidReceiveResultActionWithRequestIDArguments(
        DVASDKCoreDMSGHandler&, const std::string& requestID, const platform::Dictionary& arguments) override;
    void SDKCoreDMSGHandlerDidReceivePauseSDKCoreRefreshAction(DVASDKCoreDMSGHandler&) override;
    void SDKCoreDMSGHandlerDidReceiveResumeSDKCoreRefreshAction(DVASDKCoreDMSGHandler&) override;

    // DVASDKCoreWebViewObserver.
    void didFinishLoadingSDKCoreInSDKCoreWebView(DVASDKCoreWebView&) override;

private:
    // An ad-URL requester and the time recorder of the load it asked for (null when not sampled in),
    // taken when it asked: the timings of its ad-URL call go there whatever load the requester is on
    // when the answer comes.
    struct Requester {
        std::weak_ptr<DVASDKCoreControllerDelegate> delegate;
        std::shared_ptr<DVACSITimeRecorder> timeRecorder;
    };

    void setSDKCoreWebViewExperiment(const DVARandomIntegerBelow& randomIntegerBelow);
    std::shared_ptr<DVASDKCoreWebView> makeSDKCoreWebView() const;
    void removeFinishedViewabilityWebViews();

    void attemptToRefreshActiveWebViewSDKCore();
    void refreshActiveWebViewSDKCore();
    // A plain request's parameters are gathered (and made JSON) on a worker while the page loads; the
    // load's update takes them when they are ready and gathers them itself otherwise.
    void preparePlainRequestParametersJSON();
    std::string plainRequestParametersJSON();
    void handleSDKCoreUpdate();
    void executePendingJavaScriptBlocks();
    void asynchronouslyRequestURLForDelegate(Requester requester);
    void sendAdURLRequest(const std::string& requestID, Requester requester,
                          const platform::Dictionary& parameters);
    std::optional<Requester> takeBuildAdURLDelegate(const std::string& requestID);
    // The requester waiting under the ID, if any, gets the call on a later turn of the main queue. Its
    // timings of the ad-URL call are told first.
    void answerRequester(const std::string& requestID,
                         std::function<void(DVASDKCoreControllerDelegate&)> call,
                         std::function<void(DVACSITimeRecorder&)> timings = nullptr);
    void failLaterUnlessAnswered(const std::string& requestID);
    std::string nextRequestID();
    std::chrono::milliseconds completionTimeout() const;
    std::shared_ptr<DVAApplication> application() const;
    void applyLiveSettings(const DVASDKCoreLiveSettings& settings);

    const std::function<platform::Dictionary()> m_plainRequestParameters;
    struct PreparedJSON {
        platform::Mutex mutex;
        std::optional<std::string> json GUARDED_BY(mutex);
    };
    // Main thread; the one the latest refresh started, until its load's update takes it.
    std::shared_ptr<PreparedJSON> m_preparedPlainRequestParametersJSON;
    const std::string m_sdkVersion;
    const std::shared_ptr<DVAApplication> m_application;
    const DVASDKCoreWebView::WebViewFactory m_webViewFactory;
    // Set once by the web view experiment in the constructor, read-only after: the class key every
    // SDK-core web view is made with (none: the settings' own) and the chosen arm's experiment ID.
    std::optional<std::string> m_webViewClassKey;
    std::optional<std::string> m_SDKCoreWebViewExperimentID;
    // Not const: the destructor moves it to the main thread.
    std::shared_ptr<DVASDKCoreWebView> m_activeSDKCoreWebView;

    // Main thread.
    std::vector<Requester> m_pendingActiveWebViewLoadDelegates;
    // Lent pages that still measure for someone, oldest first.
    std::vector<std::shared_ptr<DVASDKCoreWebView>> m_viewabilitySDKCoreWebViews;
    std::shared_ptr<DVASDKCoreWebView> m_viewabilitySDKCoreWebView;
    uint64_t m_lastWebViewRefreshTimestamp{0};
    uint64_t m_requestID{1};
    uint64_t m_viewabilityUnloadCacheMaxSize{kDefaultViewabilityUnloadCacheMaxSize};
    bool m_viewabilityRequestedSDKCoreReload{false};
    bool m_useNewWebViewsForViewabilityProcessing{false};
    double m_viewabilitySamplingInterval{kDefaultViewabilitySamplingInterval};
    bool m_SDKCoreUpdateHandled{false};
    struct PendingBlock {
        std::string requestID;
        DVASDKCoreCommandBlock block;
        DVASDKCoreCommandCompletion completion;
    };
    // In the order they were asked for.
    std::vector<PendingBlock> m_pendingJavaScriptBlocks;
    std::map<std::string, DVASDKCoreCommandCompletion> m_pendingJavaScriptCompletionHandlers;
    std::map<std::string, Requester> m_pendingBuildAdURLDelegates;
    double m_completionTimeoutSeconds{kDVASDKCoreDefaultCompletionTimeout};
    bool m_hasReportedSDKCoreStateAtLeastOnce{false};
    bool m_refreshPaused{false};
};

// The controller registerCore made, for what the libraries above need of it beyond ad URLs and
// commands (the Viewability sampling interval, web views lent for Viewability); null when the SDK runs
// without its core page. Any thread.
inline void DVARegisterSDKCoreController(std::shared_ptr<DVASDKCoreController> controller)
{
    DVANeighbourRegistration<DVASDKCoreController>::set(std::move(controller));
}

inline std::shared_ptr<DVASDKCoreController> DVARegisteredSDKCoreController()
{
    return DVANeighbourRegistration<DVASDKCoreController>::get();
}

} // namespace ads
