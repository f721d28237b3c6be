/*
 * Logs each delegate call from a web view as one short line in `events` and answers it:
 * navigations through `decide`, confirms with `confirmAnswer`, alerts as done.
 */
#include "platform/web/WebViewEventLog.h"

namespace platform {

bool WebViewEventLog::webViewShouldStartLoadWithRequest(WebView&, const NavigationAction& action)
{
    // Every question is logged before `decide` answers it, so `navigations` also holds the
    // navigations that were refused.
    navigations.push_back(action);
    return decide(action);
}

void WebViewEventLog::webViewDidFailLoadWithError(WebView&, const Error& error)
{
    // Only the error's code is written, so a load replaced by another logs "fail -999" and the
    // error domain is not kept.
    events.push_back("fail " + std::to_string(error.code()));
}

void WebViewEventLog::webViewRunJavaScriptAlertPanel(WebView&, const ScriptDialog& dialog,
                                                     std::function<void()> completion)
{
    events.push_back("alert " + dialog.title + " " + dialog.message);
    completion();
    completion();
}

void WebViewEventLog::webViewRunJavaScriptConfirmPanel(WebView&, const ScriptDialog& dialog,
                                                       std::function<void(bool)> completion)
{
    events.push_back("confirm " + dialog.title + " " + dialog.message);
    completion(confirmAnswer);
}

void WebViewEventLog::webViewRunJavaScriptTextInputPanel(WebView&, const ScriptDialog& dialog,
                                                         std::function<void(std::optional<std::string>)>)
{
    // The prompt line leaves out the title, and the completion goes out of scope unanswered when
    // this returns.
    events.push_back("prompt " + dialog.message + " " + dialog.defaultText);
}

} // namespace platform
