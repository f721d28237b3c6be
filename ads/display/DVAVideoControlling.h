#pragma once

// What the publisher asks of the video in the ads it loads, and the interface of every controller
// that serves an ad's video (the ad view's own, mediated native ads'); the public DVAVideoController
// of the formats forwards to one of them. Plain declarations; each controller says its threads.

#include <cstdint>

namespace ads {

// The publisher's options; the defaults are those of an ad loaded without any.
struct DVAVideoOptions {
    bool startMuted{true};
    bool customControlsRequested{false};
    bool clickToExpandRequested{false};
};

// Playback state codes as the ad's script reports them; other values are kept but mean nothing.
enum DVAVideoPlaybackState : int64_t {
    kDVAVideoPlaybackStateNone = 0,
    kDVAVideoPlaybackStatePlaying = 1,
    kDVAVideoPlaybackStatePlayingAgain = 2,
    kDVAVideoPlaybackStatePaused = 3,
    kDVAVideoPlaybackStateEnded = 4,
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
};

} // namespace ads
