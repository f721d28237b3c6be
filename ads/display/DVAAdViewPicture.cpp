/*
 * Builds a picture of an ad view in two steps. It first asks the web engine for a snapshot of the
 * page, then draws the ad view's own tree with that snapshot placed where the web view sits. The
 * same picture is used to judge whether the ad rendered. Both functions hold the ad view only
 * weakly while they wait for the engine's asynchronous answer.
 */
#include "ads/display/DVAAdViewPicture.h"

#include "ads/display/DVAAdView.h"
#include "ads/display/DVAWebView.h"
#include "ads/foundation/DVAViewHelpers.h"
#include "platform/runloop/MainThread.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/Image.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/web/WebView.h"

namespace ads {

void DVATakePictureOfAdView(DVAAdView& adView,
                            std::function<void(std::shared_ptr<const platform::Image>)> completion)
{
    MAIN_THREAD_ONLY();
    platform::WeakPtr<DVAAdView> weakAdView(&adView);
    adView.webView().webView().takeSnapshot(
        [weakAdView, completion = std::move(completion)](std::shared_ptr<const platform::Image> page) {
            auto* shown = weakAdView.get();
            // A destroyed ad view or a failed snapshot answers null, rather than drawing a tree
            // that lacks the page.
            if (!shown || !page) {
                completion(nullptr);
                return;
            }
            // Our windows all show on the main screen.
            completion(platform::Renderer::renderToImage(*shown, platform::Screen::main().scale(),
                                                         {{&shown->webView().webView(), std::move(page)}}));
        });
}

void DVACheckRenderedContentOfAdView(DVAAdView& adView, std::function<void(DVARenderedContent)> completion)
{
    MAIN_THREAD_ONLY();
    platform::WeakPtr<DVAAdView> weakAdView(&adView);
    // An engine that draws no pixels cannot be pictured, so the answer is Unknown. It is posted
    // with a zero delay so it never arrives before this call returns.
    if (!adView.webView().webView().drawsPixels()) {
        // Later, as every other answer comes.
        platform::RunLoop::main().performAfterDelay(std::chrono::milliseconds(0),
                                                    [weakAdView, completion = std::move(completion)] {
                                                        if (weakAdView)
                                                            completion(DVARenderedContent::Unknown);
                                                    });
        return;
    }
    DVATakePictureOfAdView(adView, [weakAdView, completion = std::move(completion)](auto picture) {
        auto* shown = weakAdView.get();
        // Once the ad view is gone, the completion is never called.
        if (!shown)
            return;
        completion(DVAPictureHasRenderedContent(picture.get(), *shown) ? DVARenderedContent::Rendered
                                                                       : DVARenderedContent::Blank);
    });
}

} // namespace ads
