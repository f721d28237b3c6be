#pragma once

// The hidden web view that runs the SDK-core script page, with its small load state machine: it
// loads the page when asked, tells one-time observers when a load is over, queues script commands
// until the page is ready (at most 50, oldest dropped first), refuses every navigation that is not
// the core page or a dmsg message, and hands the page's dmsg messages to its SDK-core handler. The
// page posts its messages as dmsg URL text to the "dvaDMSGHandler" script message handler, or
// navigates to them; both take the same road.
//
// Load states: 0 not loaded, 1 load requested, 2 core page navigation started, 3 loaded, 4 failed.
// Commands run only in 3 and are dropped on arrival in 4; observers are told in 0, 3 and 4.
//
// Shared-owned by the SDK-core controller; the last reference goes on the main thread. The platform
// web view is made on the first refresh and lives on the main thread; state, commands and observers are
// guarded by a mutex, so commands and observers may come from any thread. Script commands and observer calls
// are posted to the main queue.

#include "ads/core/DVASDKCoreDMSGHandler.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/web/WebView.h"
#include "platform/web/WebViewDelegate.h"

#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace ads {

class DVASDKCoreWebView;

class DVASDKCoreWebViewObserver {
public:
    virtual ~DVASDKCoreWebViewObserver() = default;
    virtual void didFinishLoadingSDKCoreInSDKCoreWebView(DVASDKCoreWebView& webView) = 0;
};

class DVASDKCoreWebView final : public platform::Weakable,
                                public platform::WebViewDelegate,
                                public std::enable_shared_from_this<DVASDKCoreWebView> {
    struct PrivateTag {};

public:
    enum class State { NotLoaded = 0, LoadRequested = 1, CoreNavigationStarted = 2, Loaded = 3, Failed = 4 };
    using WebViewFactory = std::function<std::unique_ptr<platform::WebView>()>;

    static constexpr std::size_t kMaximumPendingCommands = 50;
    static constexpr const char* kScriptMessageHandlerName = "dvaDMSGHandler";

    // `pageURL` is both what is loaded and what navigations are compared with (exact text).
    static std::shared_ptr<DVASDKCoreWebView> create(platform::URL pageURL, WebViewFactory factory);
    DVASDKCoreWebView(PrivateTag, platform::URL pageURL, WebViewFactory factory);
    ~DVASDKCoreWebView() override;

    const platform::URL& pageURL() const { return m_pageURL; }
    State state() const;
    bool hasSDKCoreLoadedAtLeastOnce() const;
    DVASDKCoreDMSGHandler& SDKCoreDMSGHandler() { return *m_SDKCoreDMSGHandler; }
    // The platform web view once the first refresh has made it (main thread).
    platform::WebView* webView() const { return m_webView.get(); }

    // Loads the page unless a load is under way, then registers the observer (null is ignored).
    void refreshSDKCoreAndNotifyObserver(std::shared_ptr<DVASDKCoreWebViewObserver> observer);
    // An observer added in state 3 or 4 is told at once.
    void addObserverForOneTimeNotification(std::shared_ptr<DVASDKCoreWebViewObserver> observer);
    void enqueueJavaScriptCommand(std::string command);

    // platform::WebViewDelegate.
    bool webViewShouldStartLoadWithRequest(platform::WebView&, const platform::NavigationAction&) override;
    void webViewDidFinishLoad(platform::WebView&) override;
    void webViewDidFailLoadWithError(platform::WebView&, const platform::Error&) override;

private:
    void loadPage();
    bool decideNavigation(const platform::URL& url);
    void handleScriptMessage(const platform::Value& body);
    void dispatchPendingJavaScriptCommandsLocked() REQUIRES(m_mutex);
    void notifyAllObserversOnlyOnceLocked() REQUIRES(m_mutex);

    const platform::URL m_pageURL;
    const WebViewFactory m_factory;
    const std::shared_ptr<DVASDKCoreDMSGHandler> m_SDKCoreDMSGHandler;
    // Main thread.
    std::unique_ptr<platform::WebView> m_webView;

    mutable platform::Mutex m_mutex;
    State m_state GUARDED_BY(m_mutex){State::NotLoaded};
    bool m_hasSDKCoreLoadedAtLeastOnce GUARDED_BY(m_mutex){false};
    std::deque<std::string> m_pendingJavaScriptCommands GUARDED_BY(m_mutex);
    std::set<std::shared_ptr<DVASDKCoreWebViewObserver>> m_observers GUARDED_BY(m_mutex);
};

} // namespace ads
