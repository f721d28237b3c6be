#pragma once

// The interface of every controller that serves an ad's video (the ad view's own, mediated native
// ads', and the public DVAVideoController of the formats, which forwards to one of them), and the
// events such a controller reports to the public controller that holds it. Main thread only.

#include "ads/loading/DVAAdLoaderOptions.h"
#include "platform/foundation/WeakPtr.h"

#include <cstdint>

namespace ads {

class DVAVideoControlling;

// Playback state codes as the ad's script reports them; other values are kept but mean nothing.
enum DVAVideoPlaybackState : int64_t {
    kDVAVideoPlaybackStateNone = 0,
    kDVAVideoPlaybackStatePlaying = 1,
    kDVAVideoPlaybackStatePlayingAgain = 2,
    kDVAVideoPlaybackStatePaused = 3,
    kDVAVideoPlaybackStateEnded = 4,
};

// Told by an internal controller, as it happens, of a change in its video's playback.
class DVAAdViewVideoControllerDelegate {
public:
    virtual void adViewVideoControllerDidPlayVideo(DVAVideoControlling&) = 0;
    virtual void adViewVideoControllerDidPauseVideo(DVAVideoControlling&) = 0;
    virtual void adViewVideoControllerDidEndVideoPlayback(DVAVideoControlling&) = 0;
    virtual void adViewVideoControllerDidMuteVideo(DVAVideoControlling&) = 0;
    virtual void adViewVideoControllerDidUnmuteVideo(DVAVideoControlling&) = 0;

protected:
    ~DVAAdViewVideoControllerDelegate() = default;
};

class DVAVideoControlling {
public:
    virtual ~DVAVideoControlling() = default;
    virtual void setMute(bool mute) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Null stands for the default options.
    virtual void setInitialStateWithVideoOptions(const DVAVideoOptions* options) = 0;
    virtual bool hasVideoContent() const = 0;
    // Width over height.
    virtual double aspectRatio() const = 0;
    virtual bool customControlsEnabled() const = 0;
    virtual int64_t videoPlaybackState() const = 0;
    virtual bool clickToExpandEnabled() const = 0;

    // Who hears this controller's playback events; held weakly. A controller that reports none
    // ignores it.
    virtual void setControllerDelegate(platform::WeakPtr<DVAAdViewVideoControllerDelegate>) {}
};

} // namespace ads
