#pragma once

// WebViewDelegate: what a web view tells its owner and asks it. Every method has a default that does
// what an owner without an answer gets: navigations allowed, dialogs dismissed (alert done, confirm
// false, prompt nothing). Called on the main thread; held weakly by the web view.

#include "platform/foundation/Error.h"
#include "platform/foundation/Geometry.h"
#include "platform/foundation/URL.h"
#include "platform/web/NavigationAction.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class WebView;

// A script dialog: the host of the frame that asked (its title) and the text.
struct ScriptDialog {
    std::string title;
    std::string message;
    // For prompts only.
    std::string defaultText;
};

// A load the page made (the document, a script, an image, ...), seen after it ended; the web view
// cannot change it, only report it.
struct ResourceLoad {
    URL url;
    // "document", "subresource"; the engine tells no more than that.
    std::string type;
    // Each URL the load was sent to before `url`, in order.
    std::vector<URL> redirects;
    // Zero when no response arrived.
    int statusCode{0};
};

class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;

    virtual bool webViewShouldStartLoadWithRequest(WebView&, const NavigationAction&) { return true; }
    // The main frame's load started (before any answer arrived).
    virtual void webViewDidStartLoad(WebView&) {}
    // The first answer arrived; the new document replaces the old one.
    virtual void webViewDidCommitLoad(WebView&) {}
    virtual void webViewDidFinishLoad(WebView&) {}
    // A load that fails never finishes; a load replaced by another fails with NSURLErrorDomain -999.
    virtual void webViewDidFailLoadWithError(WebView&, const Error&) {}

    // Each completion is answered once; a completion dropped unanswered gives the default answer.
    virtual void webViewRunJavaScriptAlertPanel(WebView&, const ScriptDialog&,
                                                std::function<void()> completion)
    {
        completion();
    }
    virtual void webViewRunJavaScriptConfirmPanel(WebView&, const ScriptDialog&,
                                                  std::function<void(bool)> completion)
    {
        completion(false);
    }
    virtual void
    webViewRunJavaScriptTextInputPanel(WebView&, const ScriptDialog&,
                                       std::function<void(std::optional<std::string>)> completion)
    {
        completion(std::nullopt);
    }

    // The process that ran the page ended; the view is blank until the next load.
    virtual void webViewProcessDidTerminate(WebView&) {}
    virtual void webViewDidChangeContentSize(WebView&, const Size&) {}
    virtual void webViewDidObserveResourceLoad(WebView&, const ResourceLoad&) {}
};

} // namespace platform
