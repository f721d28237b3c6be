#pragma once

// RecordingWebView: the test double of WebView for tests of the code that drives web views (the ad
// SDK's ad views and core page). It records every call, answers scripts with what the test says, and
// lets the test play the page's side: navigations, load events, messages, a terminated process.
// Owned by the test (or the view tree it is put in); main thread only. Test support
// (platform_web_testsupport).

#include "platform/web/WebView.h"

#include <map>
#include <string>
#include <vector>

namespace platform {

class RecordingWebView final : public WebView {
public:
    struct HTMLLoad {
        std::string html;
        std::optional<URL> baseURL;
    };
    struct FunctionCall {
        std::string functionPath;
        Array arguments;
    };
    // Answers evaluated scripts and function calls (given the script text or the function path);
    // by default every script answers null.
    using ScriptAnswer = std::function<ErrorOr<Value>(const std::string&)>;

    explicit RecordingWebView(const WebViewConfiguration& = {});

    std::string_view className() const override { return "RecordingWebView"; }

    void loadHTMLString(const std::string& html, const std::optional<URL>& baseURL) override;
    void loadRequest(const URLRequest&) override;
    void stopLoading() override { m_calls.push_back("stopLoading"); }
    void reload() override { m_calls.push_back("reload"); }
    void goBack() override { m_calls.push_back("goBack"); }
    void goForward() override { m_calls.push_back("goForward"); }
    bool canGoBack() const override { return false; }
    bool canGoForward() const override { return false; }
    bool isLoading() const override { return m_loading; }
    std::optional<URL> url() const override { return m_url; }
    // Recorded as "terminateWebContentProcess"; one main-loop turn later the delegate hears the end as
    // from a crash.
    void terminateWebContentProcess() override;
    void evaluateJavaScript(const std::string& script, ScriptCompletion = nullptr) override;
    void addUserScript(const UserScript&) override;
    void addScriptMessageHandler(const std::string& name, ScriptMessageHandler) override;
    void removeScriptMessageHandler(const std::string& name) override;

    // What was asked, in order: method names ("loadHTMLString", "evaluateJavaScript", ...).
    const std::vector<std::string>& calls() const { return m_calls; }
    const WebViewConfiguration& configuration() const { return m_configuration; }
    const std::vector<HTMLLoad>& htmlLoads() const { return m_htmlLoads; }
    const std::vector<URLRequest>& requestLoads() const { return m_requestLoads; }
    const std::vector<std::string>& evaluatedScripts() const { return m_evaluatedScripts; }
    const std::vector<FunctionCall>& functionCalls() const { return m_functionCalls; }
    bool hasScriptMessageHandler(const std::string& name) const { return m_messageHandlers.contains(name); }
    // The points taps clicked the page at, in the view's coordinates.
    const std::vector<Point>& pageClicks() const { return m_pageClicks; }
    void setScriptAnswer(ScriptAnswer answer) { m_scriptAnswer = std::move(answer); }
    // An engine that paints gives the picture the test sets (none by default); one that does not,
    // none at all.
    bool drawsPixels() const override { return m_drawsPixels; }
    void setDrawsPixels(bool drawsPixels) { m_drawsPixels = drawsPixels; }
    bool loadsDataAddresses() const override { return m_loadsDataAddresses; }
    void setLoadsDataAddresses(bool loads) { m_loadsDataAddresses = loads; }
    void setSnapshot(std::shared_ptr<const Image> picture) { m_snapshot = std::move(picture); }
    void takeSnapshot(SnapshotCompletion) override;
    int snapshotsTaken() const { return m_snapshotsTaken; }

    // The page's side. Each tells the delegate just what the engines tell it.
    bool simulateNavigation(const NavigationAction&);
    void simulateStartLoad(const URL&);
    void simulateCommitLoad();
    void simulateFinishLoad();
    void simulateFailLoad(const Error&);
    // Answers whether a handler of that name took the message.
    bool simulateScriptMessage(const std::string& name, Value body);
    void simulateProcessTermination();
    void simulateContentSize(const Size&);
    void simulateResourceLoad(const ResourceLoad&);

private:
    void callValidatedScriptFunction(const std::string& functionPath, const std::string& argumentsJson,
                                     ScriptCompletion) override;
    void clickPageAtPoint(const Point& point) override { m_pageClicks.push_back(point); }
    void answer(const std::string& scriptOrPath, ScriptCompletion);

    WebViewConfiguration m_configuration;
    std::vector<std::string> m_calls;
    std::vector<HTMLLoad> m_htmlLoads;
    std::vector<URLRequest> m_requestLoads;
    std::vector<std::string> m_evaluatedScripts;
    std::vector<FunctionCall> m_functionCalls;
    std::vector<Point> m_pageClicks;
    std::map<std::string, ScriptMessageHandler> m_messageHandlers;
    ScriptAnswer m_scriptAnswer;
    std::optional<URL> m_url;
    bool m_loading{false};
    bool m_drawsPixels{false};
    bool m_loadsDataAddresses{false};
    std::shared_ptr<const Image> m_snapshot;
    int m_snapshotsTaken{0};
};

} // namespace platform
