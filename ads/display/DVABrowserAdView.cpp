#include "ads/display/DVABrowserAdView.h"

#include "ads/display/DVABrowserViewController.h"
#include "platform/runloop/MainThread.h"

#include <limits>

namespace ads {

std::unique_ptr<DVABrowserAdView> DVABrowserAdView::create(const platform::Rect& frame,
                                                           const DVAWebView::PlatformWebViewFactory& factory)
{
    MAIN_THREAD_ONLY();
    auto configuration = browserConfiguration();
    auto webView = DVAWebView::create(frame, configuration, factory);
    if (!webView)
        return nullptr;
    return std::unique_ptr<DVABrowserAdView>(new DVABrowserAdView(frame, configuration, std::move(webView)));
}

DVAWebViewConfiguration DVABrowserAdView::browserConfiguration()
{
    DVAWebViewConfiguration configuration;
    // Every bit set: links are found in whatever the page shows (numbers, addresses, dates, ...).
    configuration.setDataDetectorType(std::numeric_limits<uint64_t>::max());
    // A landing page keeps its own viewport, and the reader may zoom it.
    configuration.setScalesPageToFit(true);
    // What the person browses is none of the ads' business, nor theirs of it.
    configuration.setSharesAdWebsiteData(false);
    return configuration;
}

void DVABrowserAdView::setViewController(platform::ViewController* viewController)
{
    if (!dynamic_cast<DVABrowserViewController*>(viewController))
        return;
    DVAAdView::setViewController(viewController);
}

DVABrowserViewController* DVABrowserAdView::browserViewController() const
{
    return dynamic_cast<DVABrowserViewController*>(viewController());
}

} // namespace ads
