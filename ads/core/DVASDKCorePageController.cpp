/*
 * Keeps the hidden SDK-core page loaded and runs queued script commands on it. A command handed in
 * from any thread is queued with a request ID on the lock queue. It then triggers a reload (page
 * not loaded, failed, or older than the refresh interval) or a one-time wait for the web view's
 * next finished load. When a load finishes, the constants request goes out once and pending blocks
 * are run. A completion waits in a map keyed by request ID and leaves it through the page's result
 * action, its timeout or a refresh; mutable state is touched only on m_lockQueue, and queued
 * callbacks hold weak pointers so a destroyed controller drops late work.
 */
#include "ads/core/DVASDKCorePageController.h"

#include "ads/core/DVASDKCoreConstants.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAClocks.h"
#include "ads/foundation/DVAJSON.h"
#include "ads/foundation/DVAThreading.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/net/URLError.h"
#include "platform/web/ScriptOnlyWebView.h"

#include <chrono>
#include <cmath>

namespace ads {

platform::ErrorOr<platform::URL>
DVASDKCorePageController::SDKCorePageURLOnServer(const std::string& serverBaseURL)
{
    std::string base = serverBaseURL;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    auto url = platform::URL::parse(base + kSDKCorePagePath);
    if (url.isError())
        return url.error();
    // The page is a script the SDK runs: it comes over https, or plainly only from this machine
    // (the local ad server).
    bool isLoopback = DVAURLHasHost(*url, "127.0.0.1") || DVAURLHasHost(*url, "localhost") ||
                      DVAURLHasHost(*url, "::1") || DVAURLHasHost(*url, "[::1]");
    if (!DVAURLHasScheme(*url, "https") && !(DVAURLHasScheme(*url, "http") && isLoopback))
        return platform::makeURLError(platform::URLErrorCode::UnsupportedURL, &*url,
                                      "The ad server must be an https URL, or an http URL on this machine.");
    return url;
}

std::shared_ptr<DVASDKCorePageController> DVASDKCorePageController::create(Options options)
{
    // PrivateTag keeps construction to create(), while still letting make_shared reach the public
    // constructor.
    auto controller = std::make_shared<DVASDKCorePageController>(PrivateTag{}, std::move(options));
    // Wired here rather than in the constructor, since a shared pointer to the controller exists
    // only once make_shared has returned.
    controller->m_activeSDKCoreWebView->SDKCoreDMSGHandler().setDelegate(controller);
    controller->m_activeSDKCoreWebView->SDKCoreDMSGHandler().setApplication(controller->m_application);
    return controller;
}

DVASDKCorePageController::DVASDKCorePageController(PrivateTag, Options options)
    : m_lockQueue(DVACreateDispatchQueueWithQoS(DVAQueueLabel("sdk-core-controller"))),
      m_sdkVersion(std::move(options.sdkVersion)), m_application(std::move(options.application)),
      m_activeSDKCoreWebView(DVASDKCoreWebView::create(
          std::move(options.pageURL),
          options.webViewFactory
              ? std::move(options.webViewFactory)
              // The hidden page needs no display and no web process: scripts only.
              : [] { return std::unique_ptr<platform::WebView>(new platform::ScriptOnlyWebView); }))
{
}

DVASDKCorePageController::~DVASDKCorePageController()
{
    // The controller may go on its own queue; its web view must go on the main thread.
    DVAReleaseOnMainThread(std::move(m_activeSDKCoreWebView));
}

std::shared_ptr<DVAApplication> DVASDKCorePageController::application() const
{
    // A null application falls back to the shared instance.
    return m_application ? m_application : DVAApplication::sharedInstance().shared_from_this();
}

double DVASDKCorePageController::SDKCoreJavaScriptCompletionBlockTimeoutInterval() const
{
    double seconds = 0;
    // Read on the lock queue, where the setter writes it.
    m_lockQueue->sync([&] { seconds = m_completionTimeoutSeconds; });
    return seconds;
}

void DVASDKCorePageController::setSDKCoreJavaScriptCompletionBlockTimeoutInterval(double seconds)
{
    // A server-supplied timeout that is not a positive number keeps the default.
    if (!std::isfinite(seconds) || seconds <= 0)
        seconds = kDefaultCompletionTimeoutSeconds;
    // The new value is used for commands sent after it lands; timeouts already scheduled keep
    // their interval.
    m_lockQueue->async([weakSelf = weak_from_this(), seconds] {
        if (auto self = weakSelf.lock())
            self->m_completionTimeoutSeconds = seconds;
    });
}

std::string DVASDKCorePageController::nextRequestID()
{
    ON_QUEUE(*m_lockQueue);
    // IDs are decimal strings "1", "2", … and unique per controller, so completions in the map
    // never collide.
    return std::to_string(m_requestID++);
}

void DVASDKCorePageController::executeJavaScriptFromBlockWhenReadyWithCompletionBlock(CommandBlock block,
                                                                                      Completion completion)
{
    // A null block is dropped and its completion is never called.
    if (!block)
        return;
    m_lockQueue->async(
        [weakSelf = weak_from_this(), block = std::move(block), completion = std::move(completion)] {
            auto self = weakSelf.lock();
            if (!self)
                return;
            // Queued before the refresh attempt, so whichever path the attempt takes, the
            // finish-loading callback finds the block waiting.
            self->m_pendingJavaScriptBlocks.push_back({self->nextRequestID(), block, completion});
            self->attemptToRefreshActiveWebViewSDKCore();
        });
}

void DVASDKCorePageController::attemptToRefreshActiveWebViewSDKCore()
{
    ON_QUEUE(*m_lockQueue);
    auto state = m_activeSDKCoreWebView->state();
    // Stale once more than kRefreshIntervalMilliseconds (one hour) has passed since the last
    // refresh.
    bool isStale = DVAMonotonicMilliseconds() - m_lastWebViewRefreshTimestamp > kRefreshIntervalMilliseconds;
    // FIXME: The page's refresh pauses ("sdkCoreRefresh") hold a stale page once that message is handled.
    if (state == DVASDKCoreWebView::State::NotLoaded || state == DVASDKCoreWebView::State::Failed || isStale)
        refreshActiveWebViewSDKCore();
    else
        m_activeSDKCoreWebView->addObserverForOneTimeNotification(shared_from_this());
}

void DVASDKCorePageController::refreshActiveWebViewSDKCore()
{
    ON_QUEUE(*m_lockQueue);
    m_activeSDKCoreWebView->refreshSDKCoreAndNotifyObserver(shared_from_this());
    // Reset so the new load asks the page for its constants again.
    m_SDKCoreUpdateHandled = false;
    m_lastWebViewRefreshTimestamp = DVAMonotonicMilliseconds();
    // Answers to commands sent to the old page will not come.
    auto cancelled = std::exchange(m_pendingJavaScriptCompletions, {});
    for (auto& [requestID, completion] : cancelled)
        platform::DispatchQueue::main().async(completion);
}

void DVASDKCorePageController::didFinishLoadingSDKCoreInSDKCoreWebView(DVASDKCoreWebView&)
{
    m_lockQueue->async([weakSelf = weak_from_this()] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        self->handleSDKCoreUpdate();
        // After a failed load the blocks stay queued, so the next request's attempt can run them.
        if (self->m_activeSDKCoreWebView->state() == DVASDKCoreWebView::State::Loaded)
            self->executePendingJavaScriptBlocks();
        // A page that never loaded is retried at the next request, however recent the attempt.
        if (!self->m_activeSDKCoreWebView->hasSDKCoreLoadedAtLeastOnce())
            self->m_lastWebViewRefreshTimestamp = 0;
    });
}

void DVASDKCorePageController::handleSDKCoreUpdate()
{
    ON_QUEUE(*m_lockQueue);
    // The constants request goes out at most once per load; SDKCoreDMSGHandlerDidLoadSDKConstants
    // sets the flag.
    if (m_SDKCoreUpdateHandled || m_activeSDKCoreWebView->state() != DVASDKCoreWebView::State::Loaded)
        return;
    // FIXME: The page's saved state ("ZEVA_reloadSavedState") and a plain request's parameters join
    // this call once the page's "saveState" message and the request parameters exist.
    auto json =
        DVAJSONStringFromObject(platform::Dictionary{{"js", m_sdkVersion}}, platform::JsonStyle::Compact);
    if (json.isError())
        return;
    // For example, ZEVA_getSdkConstants({"js":"<version>"}); with the version as compact JSON.
    m_activeSDKCoreWebView->enqueueJavaScriptCommand("ZEVA_getSdkConstants(" + *json + ");");
}

void DVASDKCorePageController::executePendingJavaScriptBlocks()
{
    ON_QUEUE(*m_lockQueue);
    // Taken out before running, so the blocks are called on the lock queue and those added
    // meanwhile wait for the next load.
    auto blocks = std::exchange(m_pendingJavaScriptBlocks, {});
    for (auto& [requestID, block, completion] : blocks) {
        auto command = block();
        // A block that gives no command sends nothing, and its completion runs at once.
        if (!command) {
            if (completion)
                platform::DispatchQueue::main().async(completion);
            continue;
        }
        m_activeSDKCoreWebView->enqueueJavaScriptCommand(*command);
        if (!completion)
            continue;
        m_pendingJavaScriptCompletions.emplace(requestID, std::move(completion));
        // Uses the timeout current at sending: 10.0 s gives 10,000 ms and 0.25 s gives 250 ms.
        auto timeout = std::chrono::milliseconds(std::llround(m_completionTimeoutSeconds * 1000));
        m_lockQueue->asyncAfter(timeout, [weakSelf = weak_from_this(), requestID = requestID] {
            auto self = weakSelf.lock();
            if (!self)
                return;
            // Empty if the page already answered or a refresh cancelled it, so the completion runs
            // once only.
            if (auto waiting = self->m_pendingJavaScriptCompletions.extract(requestID); !waiting.empty())
                platform::DispatchQueue::main().async(waiting.mapped());
        });
    }
}

void DVASDKCorePageController::SDKCoreDMSGHandlerDidLoadSDKConstants(DVASDKCoreDMSGHandler&,
                                                                     const platform::Dictionary& constants)
{
    DVAStoreSDKCoreConstants(constants, *application());
    // A missing key restores the default, and the setter maps a non-positive or non-finite value
    // to it as well.
    if (const auto* timeout = constants.get("dva:javascript_completion_timeout"))
        setSDKCoreJavaScriptCompletionBlockTimeoutInterval(timeout->doubleValue());
    else
        setSDKCoreJavaScriptCompletionBlockTimeoutInterval(kDefaultCompletionTimeoutSeconds);
    // Queued after the setter's own update, so the lock queue sees the new timeout before the
    // flag.
    m_lockQueue->async([weakSelf = weak_from_this()] {
        if (auto self = weakSelf.lock())
            self->m_SDKCoreUpdateHandled = true;
    });
}

void DVASDKCorePageController::SDKCoreDMSGHandlerDidReceiveResultAction(DVASDKCoreDMSGHandler&,
                                                                        const std::string& requestID,
                                                                        const platform::Dictionary&)
{
    // The ID is copied into the task, because the reference need not outlive this call.
    m_lockQueue->async([weakSelf = weak_from_this(), requestID] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        // An answer after the timeout finds nothing waiting and is ignored.
        if (auto waiting = self->m_pendingJavaScriptCompletions.extract(requestID); !waiting.empty())
            platform::DispatchQueue::main().async(waiting.mapped());
    });
}

} // namespace ads
