#pragma once

// The older engine of DVAWebView: no script message handlers, and no user scripts but the MRAID
// implementation both engines give their pages; the MRAID environment script may be spliced into the
// HTML instead (DVAHTMLStringByInjectingScript), when the setting "dva:webview:inject_scripts" allows.
// Its content size is known when a load finishes. Its page offers its text to the content
// fingerprint, which the full engine's pages do not. Main thread only.

#include "ads/display/DVAWebView.h"
#include "ads/foundation/DVAPageTextSource.h"

namespace ads {

// The HTML with the script put right after an HTML DOCTYPE (past a byte-order mark, white space and
// leading comments), or in front of HTML that has no DOCTYPE; HTML with a DOCTYPE of another kind
// stays as it is. Nothing changes for an empty script or while the setting is off (the default).
std::string DVAHTMLStringByInjectingScript(const std::string& html, const std::string& script);

class DVAUIKitWebView final : public DVAWebView, public DVAPageTextSource {
public:
    static std::unique_ptr<DVAUIKitWebView> create(const platform::Rect& frame,
                                                   const DVAWebViewConfiguration&,
                                                   const PlatformWebViewFactory& = nullptr);

    std::string_view className() const override { return "DVAUIKitWebView"; }

    void loadHTMLStringBaseURL(const std::string& html, const std::optional<platform::URL>& baseURL) override;
    void loadRequest(const platform::URLRequest&) override;
    bool contentSizeUpdatesSynchronously() const override { return true; }

    void webViewDidStartLoad(platform::WebView&) override;

    void evaluatePageTextScript(const std::string& script, Completion completion) override
    {
        webView().evaluateJavaScript(script, std::move(completion));
    }

protected:
    // Spliced into the HTML, not a user script.
    std::optional<std::string> MRAIDEnvironmentUserScript() const override { return std::nullopt; }

private:
    using DVAWebView::DVAWebView;
};

} // namespace ads
