#pragma once

// WebViewEventLog: a web view delegate that writes down what the view tells it, as short lines
// ("start", "commit", "finish", "fail <code>", "alert <title> <message>", "confirm <title> <message>",
// "prompt <message> <default>") so a test compares whole sequences, plus the navigations it was asked
// about, the resource loads, the content size and whether the web process ended. Both engines' tests
// use it, and so does the suite they share (WebViewContractTests.h).
//
// Test support (platform_web_testsupport). Owned by the test; main thread only.

#include "platform/web/WebView.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class WebViewEventLog : public Weakable, public WebViewDelegate {
public:
    std::vector<std::string> events;
    std::vector<NavigationAction> navigations;
    std::vector<ResourceLoad> resourceLoads;
    std::optional<Size> contentSize;
    bool terminated{false};
    // Answers every navigation question; allows all by default.
    std::function<bool(const NavigationAction&)> decide = [](const NavigationAction&) { return true; };
    bool confirmAnswer{true};

    bool webViewShouldStartLoadWithRequest(WebView&, const NavigationAction&) override;
    void webViewDidStartLoad(WebView&) override { events.push_back("start"); }
    void webViewDidCommitLoad(WebView&) override { events.push_back("commit"); }
    void webViewDidFinishLoad(WebView&) override { events.push_back("finish"); }
    void webViewDidFailLoadWithError(WebView&, const Error&) override;
    // Answers twice: the view must take only the first.
    void webViewRunJavaScriptAlertPanel(WebView&, const ScriptDialog&,
                                        std::function<void()> completion) override;
    void webViewRunJavaScriptConfirmPanel(WebView&, const ScriptDialog&,
                                          std::function<void(bool)> completion) override;
    // Drops the completion unanswered: the page must still get the default answer.
    void webViewRunJavaScriptTextInputPanel(WebView&, const ScriptDialog&,
                                            std::function<void(std::optional<std::string>)>) override;
    void webViewProcessDidTerminate(WebView&) override { terminated = true; }
    void webViewDidChangeContentSize(WebView&, const Size& size) override { contentSize = size; }
    void webViewDidObserveResourceLoad(WebView&, const ResourceLoad& load) override
    {
        resourceLoads.push_back(load);
    }
};

} // namespace platform
