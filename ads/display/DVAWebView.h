#pragma once

// The wrapper view every HTML ad and the hidden SDK-core page run in. It hides which of the SDK's two
// engines drives the page: DVAWebKitWebView (user scripts and script message handlers) or
// DVAUIKitWebView (no user scripts of its own; one script may be spliced into the HTML). Both sit over
// a platform web view (the display engine, or the script-only one where there is no display), which
// is a subview of the wrapper and always takes its bounds. The engine is chosen from the
// configuration (DVAWebViewClassForConfiguration); owners talk only to this interface and hear back
// through DVAWebViewDelegate.
//
// Both engines give their pages the SDK's MRAID implementation, so no ad depends on the engine it got:
// at the first load for which the MRAID delegate names an implementation address, the implementation
// goes in at document start, before any of the page's own scripts, and every script element of the
// page that refers to "mraid.js" is pointed elsewhere, so its relative load of the file never reaches
// the network: at an empty script of the page's own, where the engine loads one in the page's process
// (the page already has the implementation, and the implementation's address is answered on the app's
// main thread, which the page's parser would wait for while a screen slides in), else at that address.
//
// Owned by its owner's view tree (the ad view); delegates are held weakly. Main thread only.

#include "ads/display/DVAWebViewConfiguration.h"
#include "ads/display/DVAWebViewDelegate.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/ui/View.h"
#include "platform/web/WebView.h"

#include <memory>
#include <optional>
#include <string>

namespace ads {

enum class DVAWebViewClass { WebKit, UIKit };

// The full engine when the configuration's class key is "wk" (it is always available here), the
// older engine for any other key or none.
DVAWebViewClass DVAWebViewClassForConfiguration(const DVAWebViewConfiguration&);

// The MRAID environment script: none while the setting "dva:mraid:version" is empty or absent.
std::optional<std::string> DVAMRAIDEnvironmentScript();

class DVAWebView : public platform::View, public platform::WebViewDelegate {
public:
    // Makes the platform web view; platform::WebView::create when none is given.
    using PlatformWebViewFactory = platform::WebView::Factory;

    // The engine DVAWebViewClassForConfiguration picks.
    static std::unique_ptr<DVAWebView> create(const platform::Rect& frame, const DVAWebViewConfiguration&,
                                              const PlatformWebViewFactory& = nullptr);
    ~DVAWebView() override;

    std::string_view className() const override { return "DVAWebView"; }

    // The engine's platform view.
    platform::WebView& webView() const { return *m_webView; }
    DVAWebViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(platform::WeakPtr<DVAWebViewDelegate> delegate) { m_delegate = delegate; }
    DVAWebViewContentSizeDelegate* contentSizeDelegate() const { return m_contentSizeDelegate.get(); }
    void setContentSizeDelegate(platform::WeakPtr<DVAWebViewContentSizeDelegate> delegate)
    {
        m_contentSizeDelegate = delegate;
    }
    // The content size last reported; zero again at every finished load.
    const platform::Size& lastContentSize() const { return m_lastContentSize; }
    void setMRAIDDelegate(platform::WeakPtr<DVAWebKitWebViewMRAIDDelegate> delegate)
    {
        m_MRAIDDelegate = delegate;
    }
    bool isMRAIDLoaded() const { return m_MRAIDURL.has_value(); }
    // An empty script, loaded in the page's process, that names the file it stands for.
    static constexpr const char* kEmptyMRAIDScriptAddress = "data:text/javascript,//mraid.js";
    // Installs the MRAID scripts once the delegate names an address (tried again at each load until then).
    void loadMRAID();
    // Main frame only.
    void addUserScriptInjectionTime(platform::SharedString source, platform::UserScript::InjectionTime);

    // Runs script text in the page; the result is dropped.
    void evaluateJavaScriptFromString(const std::string& script);
    // Calls a page function with its arguments as JSON data: no name or value becomes script text.
    void callScriptFunction(const std::string& functionPath, const platform::Array& arguments);
    // Once the MRAID scripts are in, the HTML's references to "mraid.js" are pointed elsewhere (above)
    // before it loads.
    virtual void loadHTMLStringBaseURL(const std::string& html, const std::optional<platform::URL>& baseURL);
    virtual void loadRequest(const platform::URLRequest&);
    void goBack() { m_webView->goBack(); }
    void goForward() { m_webView->goForward(); }
    void stopLoading() { m_webView->stopLoading(); }
    void reload() { m_webView->reload(); }
    bool canGoBack() const { return m_webView->canGoBack(); }
    bool canGoForward() const { return m_webView->canGoForward(); }
    bool isLoading() const { return m_webView->isLoading(); }
    // Whether a content-size change is known when the load finishes (older engine) or later.
    virtual bool contentSizeUpdatesSynchronously() const = 0;
    std::optional<platform::URL> URL() const { return m_webView->url(); }

    void layoutSubviews() override;

    // platform::WebViewDelegate: the platform view's events, passed on in this wrapper's terms.
    bool webViewShouldStartLoadWithRequest(platform::WebView&, const platform::NavigationAction&) override;
    void webViewDidFinishLoad(platform::WebView&) override;
    void webViewDidFailLoadWithError(platform::WebView&, const platform::Error&) override;
    void webViewRunJavaScriptAlertPanel(platform::WebView&, const platform::ScriptDialog&,
                                        std::function<void()> completion) override;
    void webViewRunJavaScriptConfirmPanel(platform::WebView&, const platform::ScriptDialog&,
                                          std::function<void(bool)> completion) override;
    void
    webViewRunJavaScriptTextInputPanel(platform::WebView&, const platform::ScriptDialog&,
                                       std::function<void(std::optional<std::string>)> completion) override;
    void webViewProcessDidTerminate(platform::WebView&) override;
    void webViewDidChangeContentSize(platform::WebView&, const platform::Size&) override;
    void webViewDidObserveResourceLoad(platform::WebView&, const platform::ResourceLoad&) override;

protected:
    DVAWebView(const platform::Rect& frame, std::unique_ptr<platform::WebView> webView);

    // Events the engines raise.
    void didStartLoad();
    void didFinishLoad();
    void didFailLoadWithError(const platform::Error&);
    bool askShouldStartLoad(const platform::URLRequest&, platform::NavigationType);
    // The MRAID environment script as the engine's pages take it: a user script of its own, or none
    // where the engine splices it into the HTML instead.
    virtual std::optional<std::string> MRAIDEnvironmentUserScript() const = 0;

private:
    platform::WebView* m_webView{nullptr};
    platform::WeakPtr<DVAWebViewDelegate> m_delegate;
    platform::WeakPtr<DVAWebViewContentSizeDelegate> m_contentSizeDelegate;
    platform::Size m_lastContentSize;
    platform::WeakPtr<DVAWebKitWebViewMRAIDDelegate> m_MRAIDDelegate;
    // The implementation's address, once the MRAID scripts are in.
    std::optional<std::string> m_MRAIDURL;
    // Where the page's own references to "mraid.js" are pointed.
    std::string m_MRAIDReferenceURL;
};

} // namespace ads
