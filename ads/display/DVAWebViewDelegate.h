#pragma once

// What an ad web view tells its owner and asks it (the ad view, Part of every HTML ad), in the older
// engine's navigation numbering for both engines. Each method's default is what an owner without an
// answer gets: navigations allowed, panels dismissed (alert done, confirm NO, prompt nothing). Held
// weakly by the web view; main thread.

#include "platform/foundation/Error.h"
#include "platform/foundation/Geometry.h"
#include "platform/net/URLRequest.h"
#include "platform/web/NavigationAction.h"
#include "platform/web/WebViewDelegate.h"

#include <functional>
#include <optional>
#include <string>

namespace ads {

class DVAWebView;

class DVAWebViewDelegate {
public:
    virtual bool webViewShouldStartLoadWithRequestNavigationType(DVAWebView&, const platform::URLRequest&,
                                                                 platform::NavigationType)
    {
        return true;
    }
    virtual void webViewDidStartLoad(DVAWebView&) {}
    virtual void webViewDidFinishLoad(DVAWebView&) {}
    virtual void webViewDidFailLoadWithError(DVAWebView&, const platform::Error&) {}
    virtual void webViewRunJavaScriptAlertPanelWithTitleMessageCompletionHandler(
        DVAWebView&, const std::string&, const std::string&, std::function<void()> completion)
    {
        completion();
    }
    virtual void webViewRunJavaScriptConfirmPanelWithTitleMessageCompletionHandler(
        DVAWebView&, const std::string&, const std::string&, std::function<void(bool)> completion)
    {
        completion(false);
    }
    virtual void webViewRunJavaScriptTextInputPanelWithTitleDefaultTextPromptCompletionHandler(
        DVAWebView&, const std::string&, const std::string&, const std::string&,
        std::function<void(std::optional<std::string>)> completion)
    {
        completion(std::nullopt);
    }
    virtual void webViewProcessDidTerminate(DVAWebView&) {}
    // A load the page made, seen after it ended (the engines let the app watch loads, not answer them).
    virtual void webViewDidObserveResourceLoad(DVAWebView&, const platform::ResourceLoad&) {}

    virtual ~DVAWebViewDelegate() = default;
};

class DVAWebViewContentSizeDelegate {
public:
    virtual void webViewDidChangeScrollViewContentSize(DVAWebView&, const platform::Size&) = 0;

    virtual ~DVAWebViewContentSizeDelegate() = default;
};

// Asked by either engine for the address of the MRAID script its pages get; none (or empty) while
// a page needs none.
class DVAWebKitWebViewMRAIDDelegate {
public:
    virtual std::optional<std::string> MRAIDJavaScriptURLStringForWebView(DVAWebView&) = 0;

    virtual ~DVAWebKitWebViewMRAIDDelegate() = default;
};

} // namespace ads
