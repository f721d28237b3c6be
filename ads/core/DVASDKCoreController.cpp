/*
 * Keeps a hidden script-only page loaded with the SDK core and turns ad requests and
 * script-command blocks into calls on that page, matching the page's answers back to callers by
 * request ID. Requests and blocks wait in lists until the active page reports a load; then the
 * saved state and the request parameters go first, followed by the waiting ad requests and command
 * blocks. Answers arrive as DMSG-handler delegate calls and are taken out of pending maps keyed by
 * request ID; anything unanswered after the completion timeout is failed, and so are pending
 * completions when the page is refreshed. Delivered constants are stored and feed back the timeout
 * and the viewability settings. A separate pool of pages serves viewability processing. Nearly all
 * state is touched only on the main thread.
 */
#include "ads/core/DVASDKCoreController.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAClocks.h"
#include "ads/foundation/DVAJSON.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAThreading.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/MainThread.h"
#include "platform/web/ScriptOnlyWebView.h"
#include "platform/web/WebView.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace ads {

namespace {

// The stored dictionary is sent back to each freshly loaded page as its saved state.
constexpr const char* kSavedStateKey = "sdk_core_state";

// "%@(%@);": a function of ours called with one JSON argument, never text of the caller's.
std::string scriptCall(std::string_view function, std::string_view json)
{
    // For example, scriptCall("ZEVA_getAd", R"({"a":1})") gives ZEVA_getAd({"a":1}); with empty
    // JSON it gives ZEVA_getAd();
    return std::string(function) + "(" + std::string(json) + ");";
}

// The text of the parameters for the page; the empty string for parameters that cannot be JSON (the
// call then goes out with no argument).
std::string adRequestParameterJSONFromParameters(const platform::Dictionary& parameters)
{
    auto json = DVAJSONStringFromObject(dva_JSONSafeDictionary(parameters), platform::JsonStyle::Compact);
    return json.isError() ? std::string() : *json;
}

void completeOnMain(DVASDKCoreCommandCompletion completion, platform::Value result,
                    std::optional<platform::Error> error)
{
    // Without a completion nothing is scheduled, so a fire-and-forget command that fails is
    // silent.
    if (!completion)
        return;
    // The completion always runs on a later main-queue turn, even when this is called on the main
    // thread.
    platform::DispatchQueue::main().async([completion = std::move(completion), result = std::move(result),
                                           error = std::move(error)] { completion(result, error); });
}

void failOnMain(DVASDKCoreCommandCompletion completion, int64_t code, std::string_view description)
{
    // A failure still passes an empty dictionary as the result, so callers always receive a Value
    // alongside the error.
    completeOnMain(std::move(completion), platform::Dictionary{},
                   DVARequestErrorWithDescription(code, std::string(description)));
}

// Runs on the main queue with the requester, when it still exists.
void callRequesterOnMain(std::weak_ptr<DVASDKCoreControllerDelegate> requester,
                         std::function<void(DVASDKCoreControllerDelegate&)> call)
{
    platform::DispatchQueue::main().async([requester = std::move(requester), call = std::move(call)] {
        if (auto strong = requester.lock())
            call(*strong);
    });
}

// The page's experiment IDs for the request ("eid", comma-separated) join the load's timings.
void addExperimentIDs(DVACSITimeRecorder& recorder, const platform::Dictionary& parameters)
{
    // Without "eid", or when "eid" is not a string, no IDs are added.
    const std::string* experiments = parameters.getString("eid");
    if (!experiments)
        return;
    std::string_view rest = *experiments;
    // Empty pieces are kept: "a,,b" adds "a", "" and "b", and "a," adds "a" and then an empty last
    // ID.
    while (true) {
        auto comma = rest.find(',');
        recorder.addExperimentID(std::string(rest.substr(0, comma)));
        if (comma == std::string_view::npos)
            return;
        rest.remove_prefix(comma + 1);
    }
}

} // namespace

platform::ErrorOr<platform::URL> DVASDKCoreController::SDKCorePageURLOnServer(const DVAAdServer& server)
{
    // Any error from building the URL is passed straight back to the caller.
    return server.URLForPath(kSDKCorePagePath);
}

// The handler is wired here, not in the constructor, because handing the controller to setDelegate
// needs the shared pointer that only make_shared produces.
std::shared_ptr<DVASDKCoreController> DVASDKCoreController::create(Options options)
{
    auto controller = std::make_shared<DVASDKCoreController>(PrivateTag{}, std::move(options));
    controller->m_activeSDKCoreWebView->SDKCoreDMSGHandler().setDelegate(controller);
    controller->m_activeSDKCoreWebView->SDKCoreDMSGHandler().setApplication(controller->m_application);
    return controller;
}

DVASDKCoreController::DVASDKCoreController(PrivateTag, Options options)
    : m_plainRequestParameters(std::move(options.plainRequestParameters)),
      m_sdkVersion(std::move(options.sdkVersion)), m_application(std::move(options.application)),
      m_webViewFactory(
          options.webViewFactory
              ? std::move(options.webViewFactory)
              // The hidden page needs no display and no web process: scripts only.
              : [] { return std::unique_ptr<platform::WebView>(new platform::ScriptOnlyWebView); })
{
    // The experiment must be chosen before the page is created, because the page takes
    // m_webViewClassKey. An injected random source lets a caller fix which arm is chosen.
    setSDKCoreWebViewExperiment(options.randomIntegerBelow ? options.randomIntegerBelow
                                                           : DVASystemRandomIntegerBelow);
    m_activeSDKCoreWebView =
        DVASDKCoreWebView::create(std::move(options.pageURL), m_webViewFactory, m_webViewClassKey);
}

void DVASDKCoreController::setSDKCoreWebViewExperiment(const DVARandomIntegerBelow& randomIntegerBelow)
{
    // With no arm, the class key and experiment ID keep their initial values.
    auto arm = DVAChooseSDKCoreWebViewExperimentArm(randomIntegerBelow);
    if (!arm)
        return;
    m_webViewClassKey = std::move(arm->webViewClassKey);
    m_SDKCoreWebViewExperimentID = std::move(arm->experimentID);
}

DVASDKCoreController::~DVASDKCoreController()
{
    // The last reference may go on any thread (a registration put back); web views go on the main thread.
    DVAReleaseOnMainThread(std::move(m_activeSDKCoreWebView));
    DVAReleaseOnMainThread(std::move(m_viewabilitySDKCoreWebView));
    for (auto& webView : m_viewabilitySDKCoreWebViews)
        DVAReleaseOnMainThread(std::move(webView));
}

// The new page copies the active page's URL, factory and class key, so viewability pages follow
// the same experiment arm.
std::shared_ptr<DVASDKCoreWebView> DVASDKCoreController::makeSDKCoreWebView() const
{
    return DVASDKCoreWebView::create(m_activeSDKCoreWebView->pageURL(), m_webViewFactory, m_webViewClassKey);
}

// There are three ways to get a page: a fresh one on every call when the flag is set, the shared
// page unless the core asked for a reload, or a replacement for the shared page.
std::shared_ptr<DVASDKCoreWebView> DVASDKCoreController::SDKCoreWebViewForViewabilityProcessing()
{
    MAIN_THREAD_ONLY();
    // Pruning first means a page handed back earlier and since stopped is dropped before a new one
    // is made.
    removeFinishedViewabilityWebViews();
    std::shared_ptr<DVASDKCoreWebView> webView;
    bool isNew = false;
    if (m_useNewWebViewsForViewabilityProcessing) {
        webView = makeSDKCoreWebView();
        isNew = true;
    } else if (!m_viewabilityRequestedSDKCoreReload && m_viewabilitySDKCoreWebView) {
        webView = m_viewabilitySDKCoreWebView;
    } else {
        m_viewabilitySDKCoreWebView = makeSDKCoreWebView();
        webView = m_viewabilitySDKCoreWebView;
        isNew = true;
    }
    // Any call consumes the reload request, including one that took the fresh-page branch.
    m_viewabilityRequestedSDKCoreReload = false;
    // Only newly made pages are loaded, with no observer, so the controller is not notified about
    // them.
    if (isNew)
        webView->refreshSDKCoreAndNotifyObserver(nullptr);
    return webView;
}

void DVASDKCoreController::finishedUsingSDKCoreWebViewForViewabilityProcessing(
    std::shared_ptr<DVASDKCoreWebView> webView)
{
    MAIN_THREAD_ONLY();
    // A page that is null or no longer measuring is not kept.
    if (!webView || !webView->isViewabilityRunning())
        return;
    // Handing back the same page twice keeps a single entry.
    if (std::find(m_viewabilitySDKCoreWebViews.begin(), m_viewabilitySDKCoreWebViews.end(), webView) ==
        m_viewabilitySDKCoreWebViews.end())
        m_viewabilitySDKCoreWebViews.push_back(std::move(webView));
    removeFinishedViewabilityWebViews();
}

// Walks from the newest entry to the oldest and keeps running pages until the cache is full;
// inserting at the front keeps their original order. For example, with a size of 2 and [A, B, C]
// all running, C and B are kept and A is dropped.
void DVASDKCoreController::removeFinishedViewabilityWebViews()
{
    std::vector<std::shared_ptr<DVASDKCoreWebView>> kept;
    std::vector<std::shared_ptr<DVASDKCoreWebView>> dropped;
    // The newest pages that still measure stay, up to the cache's size.
    for (auto it = m_viewabilitySDKCoreWebViews.rbegin(); it != m_viewabilitySDKCoreWebViews.rend(); ++it) {
        if ((*it)->isViewabilityRunning() && kept.size() < m_viewabilityUnloadCacheMaxSize)
            kept.insert(kept.begin(), std::move(*it));
        else
            dropped.push_back(std::move(*it));
    }
    m_viewabilitySDKCoreWebViews = std::move(kept);
    // Each dropped page is cleared and handed back, and it is re-added only if it still reports
    // running; that re-entry prunes the list again.
    for (auto& webView : dropped) {
        webView->clearAllViewabilityInstances();
        finishedUsingSDKCoreWebViewForViewabilityProcessing(std::move(webView));
    }
}

std::shared_ptr<DVAApplication> DVASDKCoreController::application() const
{
    // Without an injected application, the shared instance is used.
    return m_application ? m_application : DVAApplication::sharedInstance().shared_from_this();
}

double DVASDKCoreController::SDKCoreJavaScriptCompletionBlockTimeoutInterval() const
{
    MAIN_THREAD_ONLY();
    return m_completionTimeoutSeconds;
}

void DVASDKCoreController::setSDKCoreJavaScriptCompletionBlockTimeoutInterval(double seconds)
{
    MAIN_THREAD_ONLY();
    // A time-out that is not a positive number would fail every command at once, or none ever.
    m_completionTimeoutSeconds =
        std::isfinite(seconds) && seconds > 0 ? seconds : kDVASDKCoreDefaultCompletionTimeout;
}

double DVASDKCoreController::viewabilitySamplingInterval() const
{
    MAIN_THREAD_ONLY();
    return m_viewabilitySamplingInterval;
}

void DVASDKCoreController::setViewabilitySamplingInterval(double seconds)
{
    MAIN_THREAD_ONLY();
    // A sampling timer with no interval would spin the main loop.
    if (std::isfinite(seconds) && seconds > 0)
        m_viewabilitySamplingInterval = seconds;
}

uint64_t DVASDKCoreController::viewabilityUnloadCacheMaxSize() const
{
    MAIN_THREAD_ONLY();
    return m_viewabilityUnloadCacheMaxSize;
}

bool DVASDKCoreController::useNewWebViewsForViewabilityProcessing() const
{
    MAIN_THREAD_ONLY();
    return m_useNewWebViewsForViewabilityProcessing;
}

bool DVASDKCoreController::viewabilityRequestedSDKCoreReload() const
{
    MAIN_THREAD_ONLY();
    return m_viewabilityRequestedSDKCoreReload;
}

bool DVASDKCoreController::isRefreshPaused() const
{
    MAIN_THREAD_ONLY();
    return m_refreshPaused;
}

std::chrono::milliseconds DVASDKCoreController::completionTimeout() const
{
    // Seconds are rounded to whole milliseconds: 2.5 gives 2500 ms.
    return std::chrono::milliseconds(std::llround(m_completionTimeoutSeconds * 1000));
}

std::string DVASDKCoreController::nextRequestID()
{
    // Each call returns the counter's current value as decimal text and then advances it, so IDs
    // differ within one controller.
    return std::to_string(m_requestID++);
}

void DVASDKCoreController::executeJavaScriptFromBlockWhenReadyWithCompletionBlock(
    DVASDKCoreCommandBlock block, DVASDKCoreCommandCompletion completion)
{
    // A null block is dropped, and its completion is never called.
    if (!block)
        return;
    // From any thread, and always on a later turn of the main loop: the caller is never re-entered.
    platform::DispatchQueue::main().async(
        [weakSelf = weak_from_this(), block = std::move(block), completion = std::move(completion)] {
            // If the controller is gone by then, the block and its completion are dropped without
            // a call.
            auto self = weakSelf.lock();
            if (!self)
                return;
            // The ID is assigned on the main thread, at queue time, so the block later builds its
            // command with it.
            self->m_pendingJavaScriptBlocks.push_back({self->nextRequestID(), block, completion});
            self->attemptToRefreshActiveWebViewSDKCore();
        });
}

void DVASDKCoreController::executeExportedJavaScriptCommandParametersCompletionBlock(
    const std::string& functionName, std::optional<platform::Dictionary> arguments,
    DVASDKCoreCommandCompletion completion)
{
    // The name becomes script text: only a plain function name of ours may.
    if (!platform::WebView::isScriptFunctionPath(functionName) ||
        functionName.find('.') != std::string::npos) {
        // The failure still arrives on a later main-queue turn.
        failOnMain(std::move(completion), kDVAErrorInvalidArgument, "Invalid JavaScript function name.");
        return;
    }
    // A request ID goes into the call only when someone waits for the answer; for example
    // name({"args":{...},"request_id":"7"}).
    bool waitsForAnswer = static_cast<bool>(completion);
    executeJavaScriptFromBlockWhenReadyWithCompletionBlock(
        [functionName, arguments = std::move(arguments),
         waitsForAnswer](const std::string& requestID) -> std::optional<std::string> {
            platform::Dictionary call;
            if (arguments)
                call.set("args", *arguments);
            if (waitsForAnswer)
                call.set("request_id", requestID);
            auto json = DVAJSONStringFromObject(call, platform::JsonStyle::Compact);
            // Returning nullopt makes executePendingJavaScriptBlocks fail the completion with
            // "Empty or invalid JavaScript command returned."
            if (json.isError())
                return std::nullopt;
            return functionName + "(" + *json + ")";
        },
        std::move(completion));
}

void DVASDKCoreController::postJavaScriptNotificationUserInfo(const std::string& name,
                                                              const platform::Dictionary& userInfo)
{
    // With no completion there is no request-ID entry and no timeout.
    executeJavaScriptFromBlockWhenReadyWithCompletionBlock(
        [name, userInfo](const std::string&) -> std::optional<std::string> {
            return DVABuildReceiveMessageJavaScript(name, userInfo);
        },
        nullptr);
}

void DVASDKCoreController::buildAdURL(std::weak_ptr<DVASDKCoreControllerDelegate> delegate)
{
    MAIN_THREAD_ONLY();
    auto strong = delegate.lock();
    // A delegate that is already gone leaves no recorder. Its request is still queued and is
    // dropped when the lock fails later.
    Requester requester{std::move(delegate), strong ? strong->adLoadActionTimeRecorder() : nullptr};
    // The "rur_ios" timing starts at the request, so it covers the wait for the page to load.
    if (requester.timeRecorder)
        requester.timeRecorder->startTimingVariableWithName("rur_ios");
    // On a later turn: the requester is never re-entered from its own request.
    platform::DispatchQueue::main().async([weakSelf = weak_from_this(), requester = std::move(requester)] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        // The requester waits here until a load notification sends its request.
        self->m_pendingActiveWebViewLoadDelegates.push_back(requester);
        self->attemptToRefreshActiveWebViewSDKCore();
    });
}

void DVASDKCoreController::attemptToRefreshActiveWebViewSDKCore()
{
    auto state = m_activeSDKCoreWebView->state();
    bool isStale = DVAMonotonicMilliseconds() - m_lastWebViewRefreshTimestamp > kRefreshIntervalMilliseconds;
    // A page that is not loaded or has failed reloads even while refresh is paused; pausing only
    // stops the reload of a stale page.
    if (state == DVASDKCoreWebView::State::NotLoaded || state == DVASDKCoreWebView::State::Failed ||
        (isStale && !m_refreshPaused))
        refreshActiveWebViewSDKCore();
    else
        m_activeSDKCoreWebView->addObserverForOneTimeNotification(shared_from_this());
}

void DVASDKCoreController::refreshActiveWebViewSDKCore()
{
    // The observer is the controller, so this load ends in
    // didFinishLoadingSDKCoreInSDKCoreWebView.
    m_activeSDKCoreWebView->refreshSDKCoreAndNotifyObserver(shared_from_this());
    // The parameter JSON starts building in the background so it is likely ready when the load
    // finishes.
    preparePlainRequestParametersJSON();
    // The new page must be sent its state and asked for constants again.
    m_SDKCoreUpdateHandled = false;
    m_lastWebViewRefreshTimestamp = DVAMonotonicMilliseconds();
    // Answers to commands sent to the old page will not come. Requesters and command blocks wait for
    // the new page.
    auto cancelled = std::exchange(m_pendingJavaScriptCompletionHandlers, {});
    for (auto& [requestID, completion] : cancelled)
        failOnMain(std::move(completion), kDVAErrorInternalError,
                   "SDKCore refreshed. All pending blocks are cancelled.");
}

void DVASDKCoreController::didFinishLoadingSDKCoreInSDKCoreWebView(DVASDKCoreWebView&)
{
    MAIN_THREAD_ONLY();
    // This runs first, so the saved-state and constants commands are queued ahead of the ad
    // requests and command blocks.
    handleSDKCoreUpdate();
    auto state = m_activeSDKCoreWebView->state();
    if (state == DVASDKCoreWebView::State::Loaded) {
        // The list is swapped out before the loop, so requesters that arrive while it runs wait
        // for the next load.
        for (auto& requester : std::exchange(m_pendingActiveWebViewLoadDelegates, {}))
            asynchronouslyRequestURLForDelegate(std::move(requester));
        executePendingJavaScriptBlocks();
    } else if (state == DVASDKCoreWebView::State::Failed) {
        // On failure every waiting requester is told, and none is kept for a retry.
        for (auto& requester : std::exchange(m_pendingActiveWebViewLoadDelegates, {}))
            callRequesterOnMain(std::move(requester.delegate),
                                [](auto& delegate) { delegate.failedJavaScriptFile(); });
    }
    // A page that never loaded is retried at the next request, however recent the attempt.
    if (!m_activeSDKCoreWebView->hasSDKCoreLoadedAtLeastOnce())
        m_lastWebViewRefreshTimestamp = 0;
    // Requesters that are still waiting (neither loaded nor failed) keep an observer on the page.
    if (!m_pendingActiveWebViewLoadDelegates.empty())
        m_activeSDKCoreWebView->addObserverForOneTimeNotification(shared_from_this());
}

void DVASDKCoreController::preparePlainRequestParametersJSON()
{
    if (!m_plainRequestParameters)
        return;
    // A newer refresh replaces the pointer, so a slower background result from an older refresh is
    // never read.
    auto prepared = std::make_shared<PreparedJSON>();
    m_preparedPlainRequestParametersJSON = prepared;
    // The parameters callback runs on a global queue, not on the main thread.
    platform::DispatchQueue::global().async([prepared, parameters = m_plainRequestParameters] {
        auto json = adRequestParameterJSONFromParameters(parameters());
        platform::MutexLocker lock(prepared->mutex);
        prepared->json = std::move(json);
    });
}

std::string DVASDKCoreController::plainRequestParametersJSON()
{
    if (!m_plainRequestParameters)
        return {};
    // The prepared result is used at most once. If the background work has not finished, the JSON
    // is built here synchronously.
    if (auto prepared = std::exchange(m_preparedPlainRequestParametersJSON, nullptr)) {
        platform::MutexLocker lock(prepared->mutex);
        if (prepared->json)
            return std::move(*prepared->json);
    }
    return adRequestParameterJSONFromParameters(m_plainRequestParameters());
}

void DVASDKCoreController::handleSDKCoreUpdate()
{
    // This runs once per load: refreshActiveWebViewSDKCore clears the flag, and only a constants
    // delivery sets it.
    if (m_SDKCoreUpdateHandled || m_activeSDKCoreWebView->state() != DVASDKCoreWebView::State::Loaded)
        return;
    if (auto stored = DVASettingsObject(kSavedStateKey); stored && stored->isDictionary()) {
        platform::Dictionary state = *stored->asDictionary();
        // "is_refresh" is false on the first report and true on every later one.
        state.set("is_refresh", m_hasReportedSDKCoreStateAtLeastOnce);
        m_hasReportedSDKCoreStateAtLeastOnce = true;
        auto json = DVAJSONStringFromObject(dva_JSONSafeDictionary(state), platform::JsonStyle::Compact);
        if (!json.isError())
            m_activeSDKCoreWebView->enqueueJavaScriptCommand(scriptCall("ZEVA_reloadSavedState", *json));
    }
    std::string json = plainRequestParametersJSON();
    // When the parameters are missing or cannot be JSON, the page still gets {"js": sdkVersion}.
    if (json.empty())
        json = adRequestParameterJSONFromParameters(platform::Dictionary{{"js", m_sdkVersion}});
    m_activeSDKCoreWebView->enqueueJavaScriptCommand(scriptCall("ZEVA_getSdkConstants", json));
}

void DVASDKCoreController::asynchronouslyRequestURLForDelegate(Requester requester)
{
    // The ID is taken now, on the main thread, so IDs follow the order in which requesters were
    // released.
    std::string requestID = nextRequestID();
    // The requester learns its ID and gives its parameters on a later turn, after the commands that
    // waited for the page have gone to it.
    platform::DispatchQueue::main().async([weakSelf = weak_from_this(), requestID, requester] {
        // A requester that has gone away gets no ID, no pending entry and no timeout.
        auto strong = requester.delegate.lock();
        if (!strong)
            return;
        strong->setRequestID(requestID);
        platform::Dictionary parameters = strong->requestParameters();
        if (auto self = weakSelf.lock())
            self->sendAdURLRequest(requestID, requester, parameters);
    });
}

void DVASDKCoreController::sendAdURLRequest(const std::string& requestID, Requester requester,
                                            const platform::Dictionary& parameters)
{
    if (requester.timeRecorder)
        addExperimentIDs(*requester.timeRecorder, parameters);
    // Only the key's presence matters here: any value for "doruva-ad-url-mediation" picks the
    // mediation call.
    const char* function =
        parameters.contains("doruva-ad-url-mediation") ? "ZEVA_getAdapterLessMediationAd" : "ZEVA_getAd";
    // The entry exists before the command is queued and the timeout is armed, so an answer always
    // finds it.
    m_pendingBuildAdURLDelegates.emplace(requestID, std::move(requester));
    m_activeSDKCoreWebView->enqueueJavaScriptCommand(
        scriptCall(function, adRequestParameterJSONFromParameters(parameters)));
    failLaterUnlessAnswered(requestID);
}

void DVASDKCoreController::failLaterUnlessAnswered(const std::string& requestID)
{
    // A page that never answers (or whose command queue dropped the call) must not leave the
    // requester waiting for ever.
    platform::DispatchQueue::main().asyncAfter(completionTimeout(), [weakSelf = weak_from_this(), requestID] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        // Taking the entry out means a late answer for this ID finds nothing and is ignored.
        if (auto requester = self->takeBuildAdURLDelegate(requestID)) {
            DVALogWithLevel(1, "The SDK core did not answer ad request %@ in time.", {requestID});
            if (requester->timeRecorder)
                requester->timeRecorder->cancelTimingVariableWithName("rur_ios");
            callRequesterOnMain(std::move(requester->delegate),
                                [](auto& delegate) { delegate.failedJavaScriptFile(); });
        }
    });
}

std::optional<DVASDKCoreController::Requester>
DVASDKCoreController::takeBuildAdURLDelegate(const std::string& requestID)
{
    // Extract removes the entry and hands it over in one step; an empty node means the ID was not
    // waiting.
    auto waiting = m_pendingBuildAdURLDelegates.extract(requestID);
    if (waiting.empty())
        return std::nullopt;
    return std::move(waiting.mapped());
}

void DVASDKCoreController::executePendingJavaScriptBlocks()
{
    // The list is swapped out first, so blocks queued while these run wait for the next load.
    auto blocks = std::exchange(m_pendingJavaScriptBlocks, {});
    for (auto& [requestID, block, completion] : blocks) {
        auto command = block(requestID);
        if (!command) {
            failOnMain(std::move(completion), kDVAErrorInternalError,
                       "Empty or invalid JavaScript command returned.");
            continue;
        }
        // Blocks without a completion are sent and forgotten.
        m_activeSDKCoreWebView->enqueueJavaScriptCommand(*command);
        if (!completion)
            continue;
        m_pendingJavaScriptCompletionHandlers.emplace(requestID, std::move(completion));
        // Each waiting command gets its own timer for the current completion timeout.
        platform::DispatchQueue::main().asyncAfter(
            completionTimeout(), [weakSelf = weak_from_this(), requestID = requestID] {
                auto self = weakSelf.lock();
                if (!self)
                    return;
                // If the answer already arrived, or a refresh already failed this completion,
                // extract finds nothing and the timer does nothing.
                if (auto waiting = self->m_pendingJavaScriptCompletionHandlers.extract(requestID);
                    !waiting.empty())
                    failOnMain(std::move(waiting.mapped()), kDVAErrorTimeout,
                               "Completion block execution timed out.");
            });
    }
}

void DVASDKCoreController::answerRequester(const std::string& requestID,
                                           std::function<void(DVASDKCoreControllerDelegate&)> call,
                                           std::function<void(DVACSITimeRecorder&)> timings)
{
    MAIN_THREAD_ONLY();
    // An answer for a request that is not waiting (answered, timed out, unknown) is ignored.
    auto requester = takeBuildAdURLDelegate(requestID);
    if (!requester)
        return;
    // Timing changes happen synchronously here, while the delegate's call is posted to a later
    // turn.
    if (timings && requester->timeRecorder)
        timings(*requester->timeRecorder);
    callRequesterOnMain(std::move(requester->delegate), std::move(call));
}

void DVASDKCoreController::SDKCoreDMSGHandlerLoadAdURLWithRequestIDParameters(
    DVASDKCoreDMSGHandler&, const std::string& requestID, const platform::Dictionary& parameters)
{
    // The ad URL is built; fetching it starts now, and the slot ends that timing when the ad is in.
    answerRequester(
        requestID, [parameters](auto& delegate) { delegate.loadAdURLWithParameters(parameters); },
        [](DVACSITimeRecorder& recorder) {
            // For example, a built URL ends "rur_ios" and starts "nwl_ios" in the same step.
            recorder.endTimingVariableWithName("rur_ios");
            recorder.startTimingVariableWithName("nwl_ios");
        });
}

void DVASDKCoreController::SDKCoreDMSGHandlerLoadAdWithRequestIDParameters(
    DVASDKCoreDMSGHandler&, const std::string& requestID, const platform::Dictionary& fetchedAd)
{
    answerRequester(requestID, [fetchedAd](auto& delegate) {
        platform::Dictionary headers;
        // The headers are copied only when they form a dictionary; otherwise the headers start
        // empty.
        if (const auto* given = fetchedAd.get("headers"); given && given->isDictionary())
            headers = *given->asDictionary();
        platform::Dictionary ad = fetchedAd;
        // A mediation answer the page fetched itself is read as a mediation response.
        if (fetchedAd.valueForKey("is_mediation").boolValue()) {
            headers.set("x-zeva-mediation", "1");
            headers.set("Content-Type", "application/json");
            ad.set("response_type", 2);
            ad.set("headers", headers);
        }
        delegate.loadAdHeaders(ad, headers);
    });
}

void DVASDKCoreController::SDKCoreDMSGHandlerDidReceiveInvalidAdWithRequestIDParameters(
    DVASDKCoreDMSGHandler&, const std::string& requestID, const platform::Dictionary& parameters)
{
    std::string line = "Invalid Request.";
    if (const auto* errors = parameters.get("errors"))
        line += " " + errors->stringValue();
    DVALogger::sharedInstance().logPublicMessage(line);
    answerRequester(
        requestID, [](auto& delegate) { delegate.invalidJavaScriptRequest(); },
        [](DVACSITimeRecorder& recorder) { recorder.cancelTimingVariableWithName("rur_ios"); });
}

void DVASDKCoreController::SDKCoreDMSGHandlerDidLoadSDKConstants(DVASDKCoreDMSGHandler&,
                                                                 const platform::Dictionary& constants)
{
    MAIN_THREAD_ONLY();
    // The experiment ID is passed in so it can join "experiment_id_string".
    applyLiveSettings(DVAStoreSDKCoreConstants(constants, *application(), m_SDKCoreWebViewExperimentID));
    // Setting this stops handleSDKCoreUpdate from asking the same page again.
    m_SDKCoreUpdateHandled = true;
}

void DVASDKCoreController::applyLiveSettings(const DVASDKCoreLiveSettings& settings)
{
    // The timeout and the new-web-views flag are always set, falling back to the default and
    // false; the interval and the cache size change only when delivered.
    setSDKCoreJavaScriptCompletionBlockTimeoutInterval(settings.completionTimeout);
    if (settings.viewabilitySamplingInterval)
        setViewabilitySamplingInterval(*settings.viewabilitySamplingInterval);
    if (settings.viewabilityUnloadCacheSize)
        m_viewabilityUnloadCacheMaxSize = *settings.viewabilityUnloadCacheSize;
    m_useNewWebViewsForViewabilityProcessing = settings.useNewWebViewsForViewability;
}

void DVASDKCoreController::SDKCoreDMSGHandlerDidReceiveSDKCoreUpdateNotification(DVASDKCoreDMSGHandler&)
{
    MAIN_THREAD_ONLY();
    // The flag is consumed by the next request for a viewability page, which replaces the shared
    // page.
    m_viewabilityRequestedSDKCoreReload = true;
}

void DVASDKCoreController::SDKCoreDMSGHandlerDidReceiveResultActionWithRequestIDArguments(
    DVASDKCoreDMSGHandler&, const std::string& requestID, const platform::Dictionary& arguments)
{
    MAIN_THREAD_ONLY();
    // An answer after the time-out finds nothing waiting and is ignored.
    auto waiting = m_pendingJavaScriptCompletionHandlers.extract(requestID);
    if (waiting.empty())
        return;
    auto completion = std::move(waiting.mapped());
    platform::Value result = platform::Dictionary{};
    std::optional<platform::Error> error;
    // A missing result leaves an empty dictionary, and undecodable JSON becomes the error.
    if (const auto* text = arguments.get("result"); text && text->isString()) {
        auto decoded = dva_decodedJSONObject(*text->asString());
        if (decoded.isError())
            error = decoded.error();
        else
            result = *decoded;
    }
    // A "fail" of 1 or more replaces any decode error with the page's reason.
    if (arguments.valueForKey("fail").integerValue() >= 1)
        error = DVARequestErrorWithDescription(kDVAErrorInternalError,
                                               arguments.valueForKey("fail_reason").stringValue());
    // Unlike failures, the completion runs synchronously here, on the main thread.
    completion(result, error);
}

void DVASDKCoreController::SDKCoreDMSGHandlerDidReceivePauseSDKCoreRefreshAction(DVASDKCoreDMSGHandler&)
{
    MAIN_THREAD_ONLY();
    // While paused, only a stale page is kept from reloading; a failed or unloaded page still
    // reloads.
    m_refreshPaused = true;
}

void DVASDKCoreController::SDKCoreDMSGHandlerDidReceiveResumeSDKCoreRefreshAction(DVASDKCoreDMSGHandler&)
{
    MAIN_THREAD_ONLY();
    m_refreshPaused = false;
    // On a later turn, the refresh is tried again now that the pause is lifted.
    platform::DispatchQueue::main().async([weakSelf = weak_from_this()] {
        if (auto self = weakSelf.lock())
            self->attemptToRefreshActiveWebViewSDKCore();
    });
}

} // namespace ads
