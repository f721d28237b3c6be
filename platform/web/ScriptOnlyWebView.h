#pragma once

// ScriptOnlyWebView: the web-view engine with no display, for hidden pages and headless tests. It runs
// a page's scripts in JavaScriptCore over a small window/document/location shim: it fetches the page
// (or takes HTML), runs inline and external scripts in document order, fires DOMContentLoaded and
// load, runs timers on our run loop (so a manual clock drives them), hands messages posted to
// window.webkit.messageHandlers.<name> to their handlers, and asks the delegate about navigations
// (location changes, iframe sources). Nothing is laid out or drawn, so it reports no content size.
//
// The page's scripts run in a script host, a process of ours the view starts with its first script
// (ScriptHostMain.cpp), driven by a thread of the view's own (ScriptOnlyScriptThread.h); never on the
// main thread, so a script that never returns cannot stop the main loop. Each document gets a fresh
// JavaScript context in the host. JavaScriptCore is loaded there, never in the app (EngineModules.h);
// when the host or the engine cannot be had, the page fails with the reason. A watchdog on the run loop
// (so a manual clock drives it too) gives up on a script still running after scriptTimeLimit: the host
// is ended, which stops the script and its CPU at once (JavaScriptCore has no public way to interrupt
// one), and the page fails with WKErrorDomain 2 (its failing URL in the user info), as a load failure;
// its script answers come back as that error. A host that dies on its own fails the page the same way.
// The next script starts a new host.
//
// Owned like any view; main thread only. Script results, messages and delegate calls arrive on the main
// loop, after the calls that caused them have returned.
#include "platform/runloop/Cancellable.h"
#include "platform/runloop/Timer.h"
#include "platform/web/PageScanner.h"
#include "platform/web/WebView.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class ScriptOnlyScriptThread;
class URLSessionDataTask;

class ScriptOnlyWebView final : public WebView {
public:
    explicit ScriptOnlyWebView(const WebViewConfiguration& = {});
    ~ScriptOnlyWebView() override;

    // How long one script may run before the page is given up on.
    static constexpr std::chrono::milliseconds scriptTimeLimit{5000};
    // However fast the run loop's clock passes, a script is given up on only after this much real time
    // without progress.
    static constexpr std::chrono::milliseconds minimumRealTimeWithoutProgress{100};

    std::string_view className() const override { return "ScriptOnlyWebView"; }

    void loadHTMLString(const std::string& html, const std::optional<URL>& baseURL) override;
    void loadRequest(const URLRequest&) override;
    void stopLoading() override;
    void reload() override;
    void goBack() override;
    void goForward() override;
    bool canGoBack() const override { return m_historyIndex > 0; }
    bool canGoForward() const override { return m_historyIndex + 1 < m_history.size(); }
    bool isLoading() const override { return m_loading; }
    std::optional<URL> url() const override { return m_url; }
    void terminateWebContentProcess() override;

    void evaluateJavaScript(const std::string& script, ScriptCompletion = nullptr) override;
    void addUserScript(const UserScript&) override;
    void addScriptMessageHandler(const std::string& name, ScriptMessageHandler) override;
    void removeScriptMessageHandler(const std::string& name) override;

    // What the page wrote with console.* and the exceptions it left uncaught, oldest first.
    const std::vector<std::string>& consoleMessages() const { return m_consoleMessages; }

private:
    friend class ScriptOnlyScriptThread;
    using ScriptJob = std::function<void(ScriptOnlyScriptThread&)>;

    enum class HistoryMove { Push, Keep };
    struct HistoryEntry {
        URLRequest request;
        // Set for loadHTMLString: the page comes from here, not from the request's URL.
        std::optional<std::string> html;
    };
    struct Fetched {
        URL url;
        std::string body;
        int statusCode{0};
    };

    void callValidatedScriptFunction(const std::string& functionPath, const std::string& argumentsJson,
                                     ScriptCompletion) override;

    void startLoad(const HistoryEntry&, HistoryMove);
    void commit(const HistoryEntry&, const URL&, const std::string& html, HistoryMove);
    void failLoad(const Error&);
    void endLoadInProgress();
    void makeContext(const URL&);
    void releaseContext();
    void stopTimers();
    void runNextScript();
    void finishDocument();
    void runUserScripts(UserScript::InjectionTime);
    void ensureContext();
    // Queues work for the script thread, starting it (and the watchdog) when needed. Work bound to a load
    // is dropped when a later load has begun by the time it comes up.
    enum class BoundToLoad { No, Yes };
    void runScriptJob(ScriptJob, BoundToLoad = BoundToLoad::Yes);
    // Runs script text; an exception is logged to the console messages.
    void evaluate(SharedString source, std::string sourceURL);
    void callShim(const char* entryPoint, const std::vector<std::string>& argumentsJson = {});
    // Keeps a caller's completion until the script thread answers it (or the script is given up on).
    std::uint64_t holdCompletion(ScriptCompletion);
    void answerCompletion(std::uint64_t identifier, ErrorOr<Value>);
    void advanceGeneration();
    void checkOnScript();
    void noteScriptProgress(std::uint64_t progress);
    void giveUpOnScript();
    // Lets go of the script thread, its timers and everything waiting on it: its answers come back as
    // `error`. False when an answer destroyed the view.
    bool stopScript(const Error&);
    // Stops the script, and the page fails with `error`.
    void abandonScript(const Error&);
    // Called on the main thread for each call a page script makes to the native bridge, with its payload
    // decoded from JSON (null when it was not JSON). `answer`, given for the calls the script waits on,
    // is called once with JSON text.
    void handleBridgeCall(const std::string& command, const Value& request,
                          std::function<void(std::string)> answer);
    // Runs `action` after the current call returns, unless the view or the load it belongs to is gone.
    void later(std::function<void()> action, bool bindToLoad = true);
    // Loads a page or a script: through a registered URI scheme handler, over http(s), or about:blank.
    void fetch(const URL&, const char* resourceType, std::function<void(ErrorOr<Fetched>)> completion);
    std::optional<URL> resolve(const std::string& reference) const;
    bool decideNavigation(const Dictionary& request);
    void runDialog(const Dictionary& request, std::function<void(std::string)> answer);
    void scheduleTimer(const Dictionary& request);
    void loadScriptElement(const Dictionary& request);

    WebViewConfiguration m_configuration;
    std::map<std::string, ScriptMessageHandler> m_messageHandlers;

    // Null until the first script work, and again once a runaway script is given up on.
    std::shared_ptr<ScriptOnlyScriptThread> m_script;
    bool m_hasContext{false};
    std::map<std::uint64_t, ScriptCompletion> m_scriptCompletions;
    std::uint64_t m_nextScriptCompletion{0};
    std::shared_ptr<Timer> m_watchdog;
    std::uint64_t m_watchdogProgress{0};
    // When m_watchdogProgress was last seen to change, in real time: a test's manual clock can pass a
    // whole time limit in an instant, which must not make a script that is merely busy look stuck.
    std::chrono::steady_clock::time_point m_watchdogProgressSeenAt;
    std::map<std::int64_t, std::shared_ptr<Timer>> m_timers;
    std::vector<std::string> m_consoleMessages;

    std::optional<URL> m_url;
    std::vector<HistoryEntry> m_history;
    std::size_t m_historyIndex{0};
    std::optional<URL> m_loadingURL;
    bool m_loading{false};
    // Counts loads and documents, so work belonging to an earlier one is dropped when it comes due.
    std::uint64_t m_generation{0};
    std::vector<std::shared_ptr<URLSessionDataTask>> m_tasks;
    // The cap the page's request put on what is read into memory; its scripts get the same.
    std::optional<std::uint64_t> m_maximumResponseSize;
    std::vector<PageScript> m_pageScripts;
    std::size_t m_nextPageScript{0};
    std::vector<Cancellable> m_laterWork;
};

} // namespace platform
