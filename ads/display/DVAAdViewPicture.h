#pragma once

// The picture of an ad view as a person sees it, and whether it shows the ad. The web engines draw a
// page outside our view tree, so our own drawing of the tree shows none of the page's pixels: the
// picture is our drawing with the engine's own picture of the page in its web view's place. The
// rendered-content check of script ads and the rendered-ad picture of the safe-browsing report both
// look at it. Answers come later on the main thread, and only while the ad view lives. Main thread
// only.

#include <functional>
#include <memory>

namespace platform {
class Image;
}

namespace ads {

class DVAAdView;

// Null when the ad view went meanwhile, its engine draws no pixels (the script-only engine) or the
// engine's picture failed.
void DVATakePictureOfAdView(DVAAdView&, std::function<void(std::shared_ptr<const platform::Image>)>);

enum class DVARenderedContent {
    Blank,
    Rendered,
    // The engine draws no pixels, so there is nothing to look at.
    Unknown,
};

// Whether the picture shows more than the ad view's background (DVAPictureHasRenderedContent); a
// picture that could not be taken reads blank, and nothing is answered once the ad view has gone.
void DVACheckRenderedContentOfAdView(DVAAdView&, std::function<void(DVARenderedContent)>);

} // namespace ads
