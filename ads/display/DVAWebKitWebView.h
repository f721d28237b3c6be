#pragma once

// The full engine of DVAWebView: user scripts (MRAID with its environment, viewport, resize, iframe
// load, touch callout) and the script message handlers "dvaDMSGHandler" (dmsg URL text only, asked
// about as a navigation that never loads) and "dva_iframe_did_load", as its configuration asks. The
// MRAID scripts go in at the first load whose MRAID delegate names a script; the viewport script at
// the first load (none when the page scales to fit). Scripts added once stay for every later load.
// Main thread only.

#include "ads/display/DVAWebView.h"

namespace ads {

class DVAWebKitWebView final : public DVAWebView {
public:
    static constexpr const char* kDMSGScriptMessageHandlerName = "dvaDMSGHandler";
    static constexpr const char* kIframeDidLoadScriptMessageHandlerName = "dva_iframe_did_load";

    static std::unique_ptr<DVAWebKitWebView> create(const platform::Rect& frame,
                                                    const DVAWebViewConfiguration&,
                                                    const PlatformWebViewFactory& = nullptr);
    ~DVAWebKitWebView() override;

    std::string_view className() const override { return "DVAWebKitWebView"; }

    bool isViewportLoaded() const { return m_isViewportLoaded; }
    bool scalesPageToFit() const { return m_scalesPageToFit; }

    void loadHTMLStringBaseURL(const std::string& html, const std::optional<platform::URL>& baseURL) override;
    void loadRequest(const platform::URLRequest&) override;
    bool contentSizeUpdatesSynchronously() const override { return false; }

    void loadViewport();
    void loadUserScripts();

    void webViewDidCommitLoad(platform::WebView&) override;

protected:
    std::optional<std::string> MRAIDEnvironmentUserScript() const override;

private:
    DVAWebKitWebView(const platform::Rect& frame, std::unique_ptr<platform::WebView>, bool scalesPageToFit);
    void registerScriptMessageHandlers(const DVAWebViewConfiguration&);
    void didReceiveDMSGScriptMessage(const platform::Value& body);

    bool m_isViewportLoaded{false};
    const bool m_scalesPageToFit;
};

} // namespace ads
