#pragma once

// A view that shows the ad's video player under its page: flat (DVAVideoPlayerView) or 360 degrees
// (DVAVideoPlayerGLView). Owned by the ad view's view tree; main thread only.

#include "ads/core/DVAVideoPlayback.h"
#include "platform/ui/View.h"

#include <memory>

namespace platform {
class VideoPlayer;
}

namespace ads {

class DVAVideoRendering : public platform::View, public DVADMSGVideoPlayerView {
public:
    using View::View;

    virtual void setUpWithPlayer(std::shared_ptr<platform::VideoPlayer>) = 0;
    // Lets the view spare memory while its ad is out of sight.
    virtual void optimizeVideoForAdVisibility(bool visible) = 0;
    void setFrame(const platform::Rect& frame) override { View::setFrame(frame); }
};

} // namespace ads
