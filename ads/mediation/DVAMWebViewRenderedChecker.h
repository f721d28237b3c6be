#pragma once

// Tells whether a web view shows something beyond its background: it takes the engine's picture of the
// page and measures how much of it is still the web view's background colour; below nine tenths the
// page counts as rendered. The HTML mediation adapter asks it every fifth of a second until its ad
// shows. A picture that cannot be had (the script-only engine draws no pixels) counts as not rendered.
//
// Holds the web view and its delegate weakly; each check answers later on the main thread, and not at
// all once either is gone. Main thread only.

#include "platform/foundation/WeakPtr.h"
#include "platform/ui/Color.h"

#include <cstdint>
#include <vector>

namespace platform {
class Image;
class WebView;
} // namespace platform

namespace ads {

class DVAMWebViewRenderedCheckerDelegate {
public:
    virtual void webViewIsRendered(platform::WebView&, bool rendered) = 0;

protected:
    ~DVAMWebViewRenderedCheckerDelegate() = default;
};

class DVAMWebViewRenderedChecker {
public:
    // Below this share of background pixels the page counts as rendered.
    static constexpr double kRenderedBelowBackgroundShare = 0.9;

    DVAMWebViewRenderedChecker(platform::WeakPtr<platform::WebView> webView,
                               platform::WeakPtr<DVAMWebViewRenderedCheckerDelegate> delegate);

    void setWebView(platform::WeakPtr<platform::WebView> webView) { m_webView = webView; }
    void setDelegate(platform::WeakPtr<DVAMWebViewRenderedCheckerDelegate> delegate)
    {
        m_delegate = delegate;
    }

    void checkIsContentRenderedInWebView();

    // The share of pixels (four bytes each: red, green, blue, alpha, premultiplied) that show the colour;
    // 1 for no pixels, so that an empty picture never counts as rendered.
    static double backgroundShareOfPixels(const std::vector<uint8_t>& rgbaPixels,
                                          const platform::Color& background);
    static bool isPictureRendered(const platform::Image* picture, const platform::Color& background);

private:
    platform::WeakPtr<platform::WebView> m_webView;
    platform::WeakPtr<DVAMWebViewRenderedCheckerDelegate> m_delegate;
};

} // namespace ads
