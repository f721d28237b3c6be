#pragma once

// The hidden web view that runs the SDK-core script page, with its small load state machine: it
// loads the page when asked, tells one-time observers when a load is over, queues script commands
// until the page is ready (at most 50, oldest dropped first), refuses every navigation that is not
// the core page or a dmsg message, and routes the page's dmsg messages: to its SDK-core handler
// first, then to its Viewability handler, then to the plain ad-view delegate of its hidden ad view,
// whose handler list (or, failing that, the notification center) gets what is left. It also keeps
// the map of Viewability observers whose visibility the page measures.
//
// The page is run in a hidden ad view of the display library's (DVASDKCoreAdView), made on the first
// refresh; the page posts its messages as dmsg URL text to the "dvaDMSGHandler" script message
// handler (when its engine has one), or navigates to them.
//
// Load states: 0 not loaded, 1 load requested, 2 core page navigation started, 3 loaded, 4 failed.
// Commands run only in 3 and are dropped on arrival in 4; observers are told in 0, 3 and 4.
//
// It times its page loads ("jsf_ios" of the action "load_ad_ios") in a CSI hub of its own, which
// also keeps the page's own "instrument" timings; the hub reports before each refresh and when the
// web view goes.
//
// Shared-owned by the SDK-core controller; the last reference goes on the main thread. The hidden ad
// view lives on the main thread; state, commands and observers are guarded by a mutex, so commands
// and observers may come from any thread. Script commands and observer calls are posted to the main
// queue.

#include "ads/core/DVAAdViewViewabilityMonitoring.h"
#include "ads/core/DVADMSGHandler.h"
#include "ads/core/DVASDKCoreAdView.h"
#include "ads/core/DVASDKCoreDMSGHandler.h"
#include "ads/core/DVAViewabilityDMSGHandler.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>

namespace ads {

class DVASDKCoreWebView;

class DVASDKCoreWebViewObserver {
public:
    virtual ~DVASDKCoreWebViewObserver() = default;
    virtual void didFinishLoadingSDKCoreInSDKCoreWebView(DVASDKCoreWebView& webView) = 0;
};

class DVASDKCoreWebView final : public DVASDKCoreAdViewEvents,
                                public DVAViewabilityDMSGHandlerDelegate,
                                public std::enable_shared_from_this<DVASDKCoreWebView> {
    struct PrivateTag {};

public:
    enum class State { NotLoaded = 0, LoadRequested = 1, CoreNavigationStarted = 2, Loaded = 3, Failed = 4 };
    using WebViewFactory = DVASDKCoreAdViewMaker::PlatformWebViewFactory;

    static constexpr std::size_t kMaximumPendingCommands = 50;
    static constexpr const char* kScriptMessageHandlerName = "dvaDMSGHandler";

    // `pageURL` is both what is loaded and what navigations are compared with (exact text). The hidden
    // ad view is made with `factory` and, when given, `webViewClassKey` (see DVASDKCoreAdViewMaker).
    static std::shared_ptr<DVASDKCoreWebView>
    create(platform::URL pageURL, WebViewFactory factory,
           std::optional<std::string> webViewClassKey = std::nullopt);
    DVASDKCoreWebView(PrivateTag, platform::URL pageURL, WebViewFactory factory,
                      std::optional<std::string> webViewClassKey);
    ~DVASDKCoreWebView() override;

    const platform::URL& pageURL() const { return m_pageURL; }
    State state() const;
    bool hasSDKCoreLoadedAtLeastOnce() const;
    DVASDKCoreDMSGHandler& SDKCoreDMSGHandler() { return *m_SDKCoreDMSGHandler; }
    // The hidden ad view, and the platform web view in it, once the first refresh has made them (main
    // thread).
    DVASDKCoreAdView* adView() const { return m_adView.get(); }
    platform::WebView* webView() const { return m_adView ? &m_adView->webView() : nullptr; }

    // Loads the page unless a load is under way, then registers the observer (null is ignored).
    void refreshSDKCoreAndNotifyObserver(std::shared_ptr<DVASDKCoreWebViewObserver> observer);
    // An observer added in state 3 or 4 is told at once.
    void addObserverForOneTimeNotification(std::shared_ptr<DVASDKCoreWebViewObserver> observer);
    void removeObserver(const std::shared_ptr<DVASDKCoreWebViewObserver>& observer);
    void enqueueJavaScriptCommand(std::string command);
    // Queued as a command is, but the page calls a function it already has with the arguments as JSON
    // data: nothing is spliced into script text, and the page has no new script to compile (a call
    // made at every Viewability sample).
    void enqueueJavaScriptFunctionCall(std::string functionPath, platform::Array arguments);

    // The second taker of the page's dmsg messages (main thread).
    void setViewabilityDMSGHandler(std::shared_ptr<DVADMSGHandler> handler);
    // Registers an observer under an ID that has none yet; a live entry is never replaced.
    void setViewabilityObserverForViewabilityID(std::weak_ptr<DVAAdViewViewabilityMonitoring> observer,
                                                uint64_t viewabilityID);
    // Forgets the observer; the ID still counts as running.
    void removeViewabilityObserverForViewabilityID(uint64_t viewabilityID);
    // Stops every observer (told on the calling thread) and forgets them all.
    void clearAllViewabilityInstances();
    bool isViewabilityRunning() const;
    // What the Viewability handler reports: a visibility change and the end of monitoring for an ID;
    // observers are told on the main queue, as the SDK-core web view receiver.
    void
    viewabilityDMSGHandlerDidReceiveVisibilityNotificationForViewabilityID(bool visible,
                                                                           uint64_t viewabilityID) override;
    void viewabilityDMSGHandlerDidReceiveUntrackNotificationForViewabilityID(uint64_t viewabilityID) override;

    // DVASDKCoreAdViewEvents.
    bool SDKCoreAdViewShouldStartLoadWithRequestNavigationType(const platform::URLRequest&,
                                                               platform::NavigationType) override;
    void SDKCoreAdViewDidFinishLoad() override;
    void SDKCoreAdViewDidFailLoadWithError(const platform::Error&) override;
    std::shared_ptr<DVACSI> CSI() const override { return m_CSI; }

private:
    struct FunctionCall {
        std::string functionPath;
        platform::Array arguments;
    };
    using Command = std::variant<std::string, FunctionCall>;

    // The page load's timing, in the hub's "load_ad_ios" recorder (none when not sampled in).
    std::shared_ptr<DVACSITimeRecorder> loadTimeRecorder() const;
    void loadPage();
    void enqueueCommand(Command);
    void dispatchPendingJavaScriptCommandsLocked() REQUIRES(m_mutex);
    void notifyAllObserversOnlyOnceLocked() REQUIRES(m_mutex);

    const platform::URL m_pageURL;
    const WebViewFactory m_factory;
    const std::optional<std::string> m_webViewClassKey;
    const std::shared_ptr<DVASDKCoreDMSGHandler> m_SDKCoreDMSGHandler;
    const std::shared_ptr<DVACSI> m_CSI;
    // Main thread.
    std::unique_ptr<DVASDKCoreAdView> m_adView;
    std::shared_ptr<DVADMSGHandler> m_viewabilityDMSGHandler;

    mutable platform::Mutex m_mutex;
    State m_state GUARDED_BY(m_mutex){State::NotLoaded};
    bool m_hasSDKCoreLoadedAtLeastOnce GUARDED_BY(m_mutex){false};
    std::deque<Command> m_pendingJavaScriptCommands GUARDED_BY(m_mutex);
    std::set<std::shared_ptr<DVASDKCoreWebViewObserver>> m_observers GUARDED_BY(m_mutex);
    std::map<uint64_t, std::weak_ptr<DVAAdViewViewabilityMonitoring>>
        m_viewabilityObservers GUARDED_BY(m_mutex);
    std::set<uint64_t> m_runningViewabilityObserverIdentifiers GUARDED_BY(m_mutex);
};

} // namespace ads
