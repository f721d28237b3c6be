#pragma once

// ScriptOnlyWebView: the web-view engine with no display, for hidden pages and headless tests. It runs
// a page's scripts in JavaScriptCore over a small window/document/location shim: it fetches the page
// (or takes HTML), runs inline and external scripts in document order, fires DOMContentLoaded and
// load, runs timers on our run loop (so a manual clock drives them), hands messages posted to
// window.webkit.messageHandlers.<name> to their handlers, and asks the delegate about navigations
// (location changes, iframe sources). Nothing is laid out or drawn, so it reports no content size.
//
// Each document gets a fresh JavaScript context. Owned like any view; main thread only.

#include "platform/runloop/Cancellable.h"
#include "platform/runloop/Timer.h"
#include "platform/web/PageScanner.h"
#include "platform/web/WebView.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

typedef struct _JSCContext JSCContext;
typedef struct _JSCValue JSCValue;

namespace platform {

class URLSessionDataTask;

class ScriptOnlyWebView final : public WebView {
public:
    explicit ScriptOnlyWebView(const WebViewConfiguration& = {});
    ~ScriptOnlyWebView() override;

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

    void evaluateJavaScript(const std::string& script, ScriptCompletion = nullptr) override;
    void addUserScript(const UserScript&) override;
    void addScriptMessageHandler(const std::string& name, ScriptMessageHandler) override;
    void removeScriptMessageHandler(const std::string& name) override;

    // What the page wrote with console.* and the exceptions it left uncaught, oldest first.
    const std::vector<std::string>& consoleMessages() const { return m_consoleMessages; }

    // Called by the native bridge of the page's context.
    std::string handleBridgeCall(const std::string& command, const std::string& payload);

private:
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
    void runNextScript();
    void finishDocument();
    void runUserScripts(UserScript::InjectionTime);
    // Runs script text; an exception is logged to the console messages and answered as the error.
    ErrorOr<Value> evaluate(const std::string& source, const std::string& sourceURL);
    void ensureContext();
    Value takeResult(JSCValue*);
    void callShim(const char* entryPoint, const std::vector<std::string>& argumentsJson = {});
    // Runs `action` after the current call returns, unless the view or the load it belongs to is gone.
    void later(std::function<void()> action, bool bindToLoad = true);
    // Loads a page or a script: through a registered URI scheme handler, over http(s), or about:blank.
    void fetch(const URL&, const char* resourceType, std::function<void(ErrorOr<Fetched>)> completion);
    std::optional<URL> resolve(const std::string& reference) const;
    bool decideNavigation(const Dictionary& request);
    std::string runDialog(const Dictionary& request);
    void scheduleTimer(const Dictionary& request);
    void loadScriptElement(const Dictionary& request);
    // The exception the last call left, cleared; logged to the console messages.
    std::optional<Error> takeException();

    WebViewConfiguration m_configuration;
    std::map<std::string, ScriptMessageHandler> m_messageHandlers;

    JSCContext* m_context{nullptr};
    JSCValue* m_shim{nullptr};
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
    std::vector<PageScript> m_pageScripts;
    std::size_t m_nextPageScript{0};
    std::vector<Cancellable> m_laterWork;
};

} // namespace platform
