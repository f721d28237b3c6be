/*
 * Runs the hidden SDK-core page and relays between it and the SDK. A state kept under m_mutex
 * tracks the load through LoadRequested, CoreNavigationStarted, Loaded and Failed. JavaScript
 * commands queue until the page is Loaded and then go to the ad view on the main loop, and
 * one-time observers are told once a load ends either way. refreshSDKCoreAndNotifyObserver starts
 * a load on the main loop. Requesting the page URL itself moves the state to
 * CoreNavigationStarted, and the ad view's finish and fail callbacks settle it. Messages from a
 * loaded page go to the SDK-core handler, then the viewability handler, then the plain delegate,
 * while viewability observers kept by ID are told of changes on the main loop.
 */
#include "ads/core/DVASDKCoreWebView.h"

#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVAURLRequest.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/net/URLError.h"
#include "platform/runloop/MainThread.h"

namespace ads {

namespace {

// Identifies this web view as the receiver when observers are told that monitoring stopped.
constexpr auto kSDKCoreWebViewReceiver = static_cast<uint64_t>(DVAViewabilityReceiver::SDKCoreWebView);

} // namespace

// The handlers need a shared pointer to the new object, which its constructor cannot give, so they
// are connected here after make_shared.
std::shared_ptr<DVASDKCoreWebView> DVASDKCoreWebView::create(platform::URL pageURL, WebViewFactory factory,
                                                             std::optional<std::string> webViewClassKey)
{
    auto webView = std::make_shared<DVASDKCoreWebView>(PrivateTag{}, std::move(pageURL), std::move(factory),
                                                       std::move(webViewClassKey));
    webView->m_SDKCoreDMSGHandler->setSDKCoreWebView(webView);
    webView->m_viewabilityDMSGHandler = std::make_shared<DVAViewabilityDMSGHandler>(webView);
    return webView;
}

DVASDKCoreWebView::DVASDKCoreWebView(PrivateTag, platform::URL pageURL, WebViewFactory factory,
                                     std::optional<std::string> webViewClassKey)
    : m_pageURL(std::move(pageURL)), m_factory(std::move(factory)),
      m_webViewClassKey(std::move(webViewClassKey)),
      m_SDKCoreDMSGHandler(std::make_shared<DVASDKCoreDMSGHandler>()), m_CSI(DVACSI::create())
{
}

// The hidden ad view belongs to the main thread, where the last reference goes (the controller hands
// its reference there).
DVASDKCoreWebView::~DVASDKCoreWebView()
{
    // Whatever timings the CSI object still holds go out when the view is destroyed.
    m_CSI->sendReport();
}

std::shared_ptr<DVACSITimeRecorder> DVASDKCoreWebView::loadTimeRecorder() const
{
    return m_CSI->timeRecorderForAction("load_ad_ios");
}

DVASDKCoreWebView::State DVASDKCoreWebView::state() const
{
    platform::MutexLocker lock(m_mutex);
    return m_state;
}

bool DVASDKCoreWebView::hasSDKCoreLoadedAtLeastOnce() const
{
    platform::MutexLocker lock(m_mutex);
    return m_hasSDKCoreLoadedAtLeastOnce;
}

void DVASDKCoreWebView::refreshSDKCoreAndNotifyObserver(std::shared_ptr<DVASDKCoreWebViewObserver> observer)
{
    // The timings of the page that is being replaced go out now.
    m_CSI->sendReport();
    // The load starts on the main loop through a weak pointer; a view destroyed before then does
    // nothing.
    platform::DispatchQueue::main().async(
        [weakSelf = weak_from_this(), observer = std::move(observer)]() mutable {
            auto self = weakSelf.lock();
            if (!self)
                return;
            bool shouldLoad = false;
            {
                platform::MutexLocker lock(self->m_mutex);
                // A load under way is not started twice; the observer waits for that one.
                if (self->m_state != State::LoadRequested && self->m_state != State::CoreNavigationStarted) {
                    self->m_state = State::LoadRequested;
                    shouldLoad = true;
                }
            }
            if (shouldLoad) {
                if (auto recorder = self->loadTimeRecorder())
                    recorder->startTimingVariableWithName("jsf_ios");
                self->loadPage();
            }
            // The observer is added after loadPage, so if the load failed at once (no ad view),
            // the state is already Failed and the observer is told right away.
            self->addObserverForOneTimeNotification(std::move(observer));
        });
}

void DVASDKCoreWebView::loadPage()
{
    MAIN_THREAD_ONLY();
    // The ad view is made on first load and reused by later refreshes.
    if (!m_adView) {
        auto maker = DVARegisteredSDKCoreAdViewMaker();
        m_adView = maker ? maker->makeSDKCoreAdView(weak_from_this(), m_factory, m_webViewClassKey) : nullptr;
        // With no maker, or a maker that returns null, the page stays Failed and its queued
        // commands are never sent.
        if (!m_adView) {
            DVALogger::sharedInstance().logPublicMessage("The SDK-core page has no web view to load in.");
            platform::MutexLocker lock(m_mutex);
            m_state = State::Failed;
            return;
        }
    }
    platform::URLRequest request(m_pageURL);
    // The page download is capped at the SDK's maximum response size.
    request.setMaximumResponseSize(DVAMaximumResponseSize());
    m_adView->loadRequest(request);
}

void DVASDKCoreWebView::addObserverForOneTimeNotification(std::shared_ptr<DVASDKCoreWebViewObserver> observer)
{
    // A null observer is ignored; the set keeps a given observer only once.
    if (!observer)
        return;
    platform::MutexLocker lock(m_mutex);
    m_observers.insert(std::move(observer));
    // A load that has already ended notifies straight away instead of waiting for another.
    if (m_state == State::Loaded || m_state == State::Failed)
        notifyAllObserversOnlyOnceLocked();
}

void DVASDKCoreWebView::removeObserver(const std::shared_ptr<DVASDKCoreWebViewObserver>& observer)
{
    platform::MutexLocker lock(m_mutex);
    m_observers.erase(observer);
}

void DVASDKCoreWebView::notifyAllObserversOnlyOnceLocked()
{
    // Observers keep waiting while a load is under way. Otherwise each one is called once on the
    // main loop and the set is emptied, so a later load needs observers added again.
    if (m_state == State::LoadRequested || m_state == State::CoreNavigationStarted)
        return;
    for (auto& observer : m_observers) {
        platform::DispatchQueue::main().async([weakSelf = weak_from_this(), observer] {
            if (auto self = weakSelf.lock())
                observer->didFinishLoadingSDKCoreInSDKCoreWebView(*self);
        });
    }
    m_observers.clear();
}

void DVASDKCoreWebView::enqueueJavaScriptCommand(std::string command)
{
    enqueueCommand(std::move(command));
}

void DVASDKCoreWebView::enqueueJavaScriptFunctionCall(std::string functionPath, platform::Array arguments)
{
    enqueueCommand(FunctionCall{std::move(functionPath), std::move(arguments)});
}

void DVASDKCoreWebView::enqueueCommand(Command command)
{
    platform::MutexLocker lock(m_mutex);
    // Nothing is queued while the page is failed.
    if (m_state == State::Failed)
        return;
    // The queue holds at most kMaximumPendingCommands; a new command beyond that drops the oldest.
    if (m_pendingJavaScriptCommands.size() >= kMaximumPendingCommands)
        m_pendingJavaScriptCommands.pop_front();
    m_pendingJavaScriptCommands.push_back(std::move(command));
    dispatchPendingJavaScriptCommandsLocked();
}

void DVASDKCoreWebView::dispatchPendingJavaScriptCommandsLocked()
{
    // Commands stay queued until the page is Loaded.
    if (m_state != State::Loaded)
        return;
    for (auto& command : m_pendingJavaScriptCommands) {
        // Each command is moved into its own main-loop task in queue order, then the list is
        // emptied.
        platform::DispatchQueue::main().async([weakSelf = weak_from_this(),
                                               command = std::move(command)]() mutable {
            auto self = weakSelf.lock();
            // Dropped if the view is gone or never got an ad view.
            if (!self || !self->m_adView)
                return;
            if (auto* script = std::get_if<std::string>(&command))
                return self->m_adView->executeJavaScriptAsynchronouslyFromString(std::move(*script));
            auto& call = std::get<FunctionCall>(command);
            self->m_adView->callScriptFunctionAsynchronously(call.functionPath, std::move(call.arguments));
        });
    }
    m_pendingJavaScriptCommands.clear();
}

bool DVASDKCoreWebView::SDKCoreAdViewShouldStartLoadWithRequestNavigationType(
    const platform::URLRequest& request, platform::NavigationType type)
{
    MAIN_THREAD_ONLY();
    const platform::URL& url = request.url();
    State state;
    {
        platform::MutexLocker lock(m_mutex);
        state = m_state;
        // While the core navigation is under way, every other navigation is refused.
        if (state == State::CoreNavigationStarted)
            return false;
        // Only an exact match of the absolute URL string counts as the page's own navigation, and
        // it is the one load allowed.
        if (url.absoluteString() == m_pageURL.absoluteString()) {
            m_state = State::CoreNavigationStarted;
            return true;
        }
    }
    // Messages are taken only from a loaded page; they are never navigations themselves.
    if (state != State::Loaded || !DVANotification::isNotificationURL(url) || !m_adView)
        return false;
    // Handlers are tried in order, and the first one that takes the message ends it.
    if (m_SDKCoreDMSGHandler->handleRequest(url, &m_adView->DMSGAdView()))
        return false;
    if (m_viewabilityDMSGHandler && m_viewabilityDMSGHandler->handleRequest(url, &m_adView->DMSGAdView()))
        return false;
    // Notification URLs that neither handler takes go to the plain delegate, which decides.
    return m_adView->adViewDelegateShouldStartLoadWithRequestNavigationType(request, type);
}

void DVASDKCoreWebView::SDKCoreAdViewDidFinishLoad()
{
    MAIN_THREAD_ONLY();
    auto recorder = loadTimeRecorder();
    {
        platform::MutexLocker lock(m_mutex);
        // Only a finish during the core navigation settles the state; later finishes leave it as
        // it is.
        if (m_state == State::CoreNavigationStarted) {
            // A core page that a redirect took to another address is not the page the SDK trusts: it
            // gets no commands and its messages are not taken.
            auto loaded = m_adView ? m_adView->URL() : std::nullopt;
            if (loaded && loaded->absoluteString() == m_pageURL.absoluteString()) {
                m_state = State::Loaded;
                m_hasSDKCoreLoadedAtLeastOnce = true;
                if (recorder)
                    recorder->endTimingVariableWithName("jsf_ios");
            } else {
                m_state = State::Failed;
                if (recorder)
                    recorder->cancelTimingVariableWithName("jsf_ios");
            }
        }
    }
    // The delegate is told after the state is settled and outside the lock.
    if (m_adView)
        m_adView->adViewDelegateDidFinishLoad();
    platform::MutexLocker lock(m_mutex);
    // Commands are posted before the observer notifications, so their tasks run first on the main
    // loop.
    dispatchPendingJavaScriptCommandsLocked();
    notifyAllObserversOnlyOnceLocked();
}

void DVASDKCoreWebView::SDKCoreAdViewDidFailLoadWithError(const platform::Error& error)
{
    MAIN_THREAD_ONLY();
    auto recorder = loadTimeRecorder();
    {
        platform::MutexLocker lock(m_mutex);
        // Only the core page's own failure fails the page; a failure that names no URL while the core
        // load is under way is that load's, or the page would wait in state 1 or 2 for ever.
        const auto* failingURL = error.userInfo().get(platform::URLErrorFailingURLStringKey);
        bool isCoreLoadUnderway = m_state == State::LoadRequested || m_state == State::CoreNavigationStarted;
        // An error naming the page URL fails the page in any state, and one naming another URL
        // changes nothing. One naming no URL fails the page only while state is LoadRequested or
        // CoreNavigationStarted.
        if (failingURL ? failingURL->stringValue() == m_pageURL.absoluteString() : isCoreLoadUnderway) {
            m_state = State::Failed;
            if (recorder)
                recorder->cancelTimingVariableWithName("jsf_ios");
        }
    }
    if (m_adView)
        m_adView->adViewDelegateDidFailLoadWithError(error);
    platform::MutexLocker lock(m_mutex);
    // Observers are told even when the error did not fail the page, unless a load is still under
    // way.
    notifyAllObserversOnlyOnceLocked();
}

void DVASDKCoreWebView::setViewabilityDMSGHandler(std::shared_ptr<DVADMSGHandler> handler)
{
    MAIN_THREAD_ONLY();
    m_viewabilityDMSGHandler = std::move(handler);
}

void DVASDKCoreWebView::setViewabilityObserverForViewabilityID(
    std::weak_ptr<DVAAdViewViewabilityMonitoring> observer, uint64_t viewabilityID)
{
    platform::MutexLocker lock(m_mutex);
    // Expired observers are ignored.
    if (observer.expired())
        return;
    auto existing = m_viewabilityObservers.find(viewabilityID);
    // A live observer already holding this ID keeps it; only an expired one is replaced.
    if (existing != m_viewabilityObservers.end() && !existing->second.expired())
        return;
    m_viewabilityObservers[viewabilityID] = std::move(observer);
    m_runningViewabilityObserverIdentifiers.insert(viewabilityID);
}

void DVASDKCoreWebView::removeViewabilityObserverForViewabilityID(uint64_t viewabilityID)
{
    platform::MutexLocker lock(m_mutex);
    // Only the observer is dropped; the ID still counts as running until an untrack message or
    // clearAllViewabilityInstances.
    m_viewabilityObservers.erase(viewabilityID);
}

void DVASDKCoreWebView::clearAllViewabilityInstances()
{
    // Observers are moved out under the lock and called without it, so they can call back into
    // this object.
    std::map<uint64_t, std::weak_ptr<DVAAdViewViewabilityMonitoring>> observers;
    {
        platform::MutexLocker lock(m_mutex);
        m_runningViewabilityObserverIdentifiers.clear();
        observers = std::move(m_viewabilityObservers);
        // Leaves the map in a known empty state after the move.
        m_viewabilityObservers.clear();
    }
    for (auto& [identifier, weakObserver] : observers) {
        if (auto observer = weakObserver.lock())
            observer->viewabilityMonitoringDidStop(kSDKCoreWebViewReceiver);
    }
}

bool DVASDKCoreWebView::isViewabilityRunning() const
{
    platform::MutexLocker lock(m_mutex);
    // True while any ID is still tracked, whether or not its observer is alive.
    return !m_runningViewabilityObserverIdentifiers.empty();
}

void DVASDKCoreWebView::viewabilityDMSGHandlerDidReceiveVisibilityNotificationForViewabilityID(
    bool visible, uint64_t viewabilityID)
{
    // The weak observer is copied under the lock and called on the main loop; an unknown ID leaves
    // it empty and nothing is called.
    std::weak_ptr<DVAAdViewViewabilityMonitoring> observer;
    {
        platform::MutexLocker lock(m_mutex);
        if (auto found = m_viewabilityObservers.find(viewabilityID); found != m_viewabilityObservers.end())
            observer = found->second;
    }
    platform::DispatchQueue::main().async([observer, visible] {
        if (auto live = observer.lock())
            live->viewabilityVisibilityChanged(visible);
    });
}

void DVASDKCoreWebView::viewabilityDMSGHandlerDidReceiveUntrackNotificationForViewabilityID(
    uint64_t viewabilityID)
{
    std::weak_ptr<DVAAdViewViewabilityMonitoring> observer;
    {
        platform::MutexLocker lock(m_mutex);
        if (auto found = m_viewabilityObservers.find(viewabilityID); found != m_viewabilityObservers.end())
            observer = found->second;
        // The ID stops counting as running and loses its observer before the stop is reported.
        m_runningViewabilityObserverIdentifiers.erase(viewabilityID);
        m_viewabilityObservers.erase(viewabilityID);
    }
    platform::DispatchQueue::main().async([observer] {
        if (auto live = observer.lock())
            live->viewabilityMonitoringDidStop(kSDKCoreWebViewReceiver);
    });
}

} // namespace ads
