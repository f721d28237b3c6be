/*
 * Decides whether a web view has drawn content: a check asks the web view for a snapshot, and the
 * callback, if the view and delegate still exist, compares each pixel's premultiplied bytes with
 * the view's background colour and tells the delegate the result.
 */
#include "ads/mediation/DVAMWebViewRenderedChecker.h"

#include "platform/runloop/MainThread.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImagePixels.h"
#include "platform/web/WebView.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ads {

namespace {

// The colour as the picture's bytes hold it: premultiplied by its alpha, each component in 0…255.
std::array<uint8_t, 4> premultipliedBytes(const platform::Color& colour)
{
    // Rounds to the nearest byte: half-transparent white, alpha 0.5, gives 1 × 0.5 × 255 = 127.5
    // per component, so the reference bytes are 128, 128, 128, 128.
    auto byte = [](double component) {
        return static_cast<uint8_t>(std::lround(std::clamp(component, 0.0, 1.0) * 255));
    };
    double alpha = std::clamp(colour.alpha(), 0.0, 1.0);
    return {byte(colour.red() * alpha), byte(colour.green() * alpha), byte(colour.blue() * alpha),
            byte(alpha)};
}

} // namespace

DVAMWebViewRenderedChecker::DVAMWebViewRenderedChecker(
    platform::WeakPtr<platform::WebView> webView,
    platform::WeakPtr<DVAMWebViewRenderedCheckerDelegate> delegate)
    : m_webView(webView), m_delegate(delegate)
{
}

void DVAMWebViewRenderedChecker::checkIsContentRenderedInWebView()
{
    MAIN_THREAD_ONLY();
    auto* webView = m_webView.get();
    // Without a live web view and delegate no snapshot is asked for, and the delegate hears
    // nothing.
    if (!webView || !m_delegate)
        return;
    // The callback captures only weak copies, not the checker itself, so it never reaches into the
    // checker.
    auto weakWebView = m_webView;
    auto weakDelegate = m_delegate;
    webView->takeSnapshot([weakWebView, weakDelegate](std::shared_ptr<const platform::Image> picture) {
        auto* shown = weakWebView.get();
        auto* delegate = weakDelegate.get();
        if (!shown || !delegate)
            return;
        delegate->webViewIsRendered(
            *shown, isPictureRendered(picture.get(),
                                      shown->backgroundColor().value_or(platform::Color::clearColor())));
    });
}

double DVAMWebViewRenderedChecker::backgroundShareOfPixels(const std::vector<uint8_t>& rgbaPixels,
                                                           const platform::Color& background)
{
    // Integer division drops any bytes past the last whole pixel.
    std::size_t pixelCount = rgbaPixels.size() / 4;
    if (pixelCount == 0)
        return 1;
    auto reference = premultipliedBytes(background);
    std::size_t backgroundCount = 0;
    for (std::size_t pixel = 0; pixel < pixelCount; ++pixel) {
        const uint8_t* bytes = &rgbaPixels[pixel * 4];
        // Only an exact match of all four bytes counts as background.
        if (std::equal(reference.begin(), reference.end(), bytes))
            ++backgroundCount;
    }
    return static_cast<double>(backgroundCount) / static_cast<double>(pixelCount);
}

bool DVAMWebViewRenderedChecker::isPictureRendered(const platform::Image* picture,
                                                   const platform::Color& background)
{
    if (!picture)
        return false;
    return backgroundShareOfPixels(platform::premultipliedRGBAPixels(*picture), background) <
           kRenderedBelowBackgroundShare;
}

} // namespace ads
