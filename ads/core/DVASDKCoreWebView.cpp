#include "ads/core/DVASDKCoreWebView.h"

#include "ads/foundation/DVANetwork.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/net/URLError.h"
#include "platform/runloop/MainThread.h"

namespace ads {

std::shared_ptr<DVASDKCoreWebView> DVASDKCoreWebView::create(platform::URL pageURL, WebViewFactory factory)
{
    auto webView = std::make_shared<DVASDKCoreWebView>(PrivateTag{}, std::move(pageURL), std::move(factory));
    webView->m_SDKCoreDMSGHandler->setSDKCoreWebView(webView);
    return webView;
}

DVASDKCoreWebView::DVASDKCoreWebView(PrivateTag, platform::URL pageURL, WebViewFactory factory)
    : m_pageURL(std::move(pageURL)), m_factory(std::move(factory)),
      m_SDKCoreDMSGHandler(std::make_shared<DVASDKCoreDMSGHandler>())
{
}

DVASDKCoreWebView::~DVASDKCoreWebView()
{
    // The platform web view belongs to the main thread, where the last reference goes (the
    // controller hands its reference there).
    if (!m_webView)
        return;
    m_webView->setDelegate(nullptr);
    m_webView->removeScriptMessageHandler(kScriptMessageHandlerName);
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
            if (shouldLoad)
                self->loadPage();
            self->addObserverForOneTimeNotification(std::move(observer));
        });
}

void DVASDKCoreWebView::loadPage()
{
    MAIN_THREAD_ONLY();
    if (!m_webView) {
        m_webView = m_factory ? m_factory() : nullptr;
        if (!m_webView) {
            platform::MutexLocker lock(m_mutex);
            m_state = State::Failed;
            return;
        }
        m_webView->setDelegate(this);
        m_webView->addScriptMessageHandler(
            kScriptMessageHandlerName, [weakSelf = weak_from_this()](const platform::ScriptMessage& message) {
                if (auto self = weakSelf.lock())
                    self->handleScriptMessage(message.body);
            });
    }
    m_webView->loadRequest(platform::URLRequest(m_pageURL));
}

void DVASDKCoreWebView::addObserverForOneTimeNotification(std::shared_ptr<DVASDKCoreWebViewObserver> observer)
{
    if (!observer)
        return;
    platform::MutexLocker lock(m_mutex);
    m_observers.insert(std::move(observer));
    if (m_state == State::Loaded || m_state == State::Failed)
        notifyAllObserversOnlyOnceLocked();
}

void DVASDKCoreWebView::notifyAllObserversOnlyOnceLocked()
{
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
    platform::MutexLocker lock(m_mutex);
    // Nothing is queued while the page is failed.
    if (m_state == State::Failed)
        return;
    if (m_pendingJavaScriptCommands.size() >= kMaximumPendingCommands)
        m_pendingJavaScriptCommands.pop_front();
    m_pendingJavaScriptCommands.push_back(std::move(command));
    dispatchPendingJavaScriptCommandsLocked();
}

void DVASDKCoreWebView::dispatchPendingJavaScriptCommandsLocked()
{
    if (m_state != State::Loaded)
        return;
    for (auto& command : m_pendingJavaScriptCommands) {
        platform::DispatchQueue::main().async([weakSelf = weak_from_this(), command = std::move(command)] {
            auto self = weakSelf.lock();
            if (self && self->m_webView)
                self->m_webView->evaluateJavaScript(command);
        });
    }
    m_pendingJavaScriptCommands.clear();
}

bool DVASDKCoreWebView::webViewShouldStartLoadWithRequest(platform::WebView&,
                                                          const platform::NavigationAction& action)
{
    MAIN_THREAD_ONLY();
    // The SDK's own requests go out with the user agent its web views use.
    if (auto userAgent = action.request.valueForHTTPHeaderField("User-Agent"))
        DVANetwork::sharedInstance().setUserAgentString(*userAgent);
    return decideNavigation(action.request.url());
}

bool DVASDKCoreWebView::decideNavigation(const platform::URL& url)
{
    State state;
    {
        platform::MutexLocker lock(m_mutex);
        state = m_state;
        if (state == State::CoreNavigationStarted)
            return false;
        if (url.absoluteString() == m_pageURL.absoluteString()) {
            m_state = State::CoreNavigationStarted;
            return true;
        }
    }
    // Messages are taken only from a loaded page; they are never navigations themselves.
    if (state == State::Loaded && DVANotification::isNotificationURL(url)) {
        if (auto notification = DVANotification::initWithNotificationURL(url))
            m_SDKCoreDMSGHandler->handleNotification(*notification);
    }
    return false;
}

void DVASDKCoreWebView::handleScriptMessage(const platform::Value& body)
{
    MAIN_THREAD_ONLY();
    const auto* text = body.asString();
    if (!text)
        return;
    auto url = platform::URL::parse(*text);
    if (url.isError())
        return;
    decideNavigation(*url);
}

void DVASDKCoreWebView::webViewDidFinishLoad(platform::WebView& webView)
{
    MAIN_THREAD_ONLY();
    platform::MutexLocker lock(m_mutex);
    if (m_state == State::CoreNavigationStarted) {
        // A core page that a redirect took to another address is not the page the SDK trusts: it
        // gets no commands and its messages are not taken.
        auto loaded = webView.url();
        if (loaded && loaded->absoluteString() == m_pageURL.absoluteString()) {
            m_state = State::Loaded;
            m_hasSDKCoreLoadedAtLeastOnce = true;
        } else {
            m_state = State::Failed;
        }
    }
    dispatchPendingJavaScriptCommandsLocked();
    notifyAllObserversOnlyOnceLocked();
}

void DVASDKCoreWebView::webViewDidFailLoadWithError(platform::WebView&, const platform::Error& error)
{
    MAIN_THREAD_ONLY();
    platform::MutexLocker lock(m_mutex);
    // Only the core page's own failure fails the page; a failure that names no URL while the core
    // load is under way is that load's, or the page would wait in state 1 or 2 for ever.
    const auto* failingURL = error.userInfo().get(platform::URLErrorFailingURLStringKey);
    bool isCoreLoadUnderway = m_state == State::LoadRequested || m_state == State::CoreNavigationStarted;
    if (failingURL ? failingURL->stringValue() == m_pageURL.absoluteString() : isCoreLoadUnderway)
        m_state = State::Failed;
    notifyAllObserversOnlyOnceLocked();
}

} // namespace ads
