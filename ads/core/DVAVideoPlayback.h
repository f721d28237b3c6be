#pragma once

// What the video messages of an ad's page drive, as the message handlers reach it: the ad view's native
// video player, the view that shows it and the ad view's video controller, which keeps the state of a
// video the page plays itself. The video library's DVAVideoPlayer, player views and
// DVAAdViewVideoController implement them and the ad view hands them out; without that library an ad
// view has none, and the messages that need one do nothing. Main thread only.

#include "platform/foundation/Geometry.h"

#include <cstdint>

namespace ads {

class DVADMSGVideoPlayer {
public:
    virtual void load() = 0;
    virtual void playNativePlayerUserInitiated(bool userInitiated) = 0;
    virtual void pauseNativePlayerUserInitiated(bool userInitiated) = 0;
    virtual void setVolumeUserInitiated(float volume, bool userInitiated) = 0;
    virtual void setMutedUserInitiated(bool muted, bool userInitiated) = 0;
    // Seconds from the start.
    virtual void seekToTime(double seconds) = 0;

protected:
    ~DVADMSGVideoPlayer() = default;
};

class DVADMSGVideoPlayerView {
public:
    virtual void disableVideoPlaybackOptimization() = 0;
    virtual void resetVideoPlaybackOptimization() = 0;
    virtual void enableVideoPlaybackOptimization() = 0;
    virtual void setFrame(const platform::Rect&) = 0;
    // Whether this is the 360-degree view, which the page turns by touch movements.
    virtual bool isSpherical() const { return false; }
    // Hands the movement to the render thread without waiting; only the 360-degree view has one.
    virtual void handleUserTouchMovedByVector(platform::Point /*vector*/) {}

protected:
    ~DVADMSGVideoPlayerView() = default;
};

class DVADMSGVideoController {
public:
    virtual void setHasVideoContent(bool) = 0;
    virtual void setVideoDuration(float seconds) = 0;
    virtual void setCurrentPlaybackTime(float seconds) = 0;
    // 0 none, 1 and 2 playing, 3 paused, 4 ended.
    virtual void setVideoPlaybackState(std::int64_t) = 0;
    virtual void setVideoMuted(bool) = 0;
    virtual void setAspectRatio(double) = 0;
    virtual void setCustomControlsEnabled(bool) = 0;
    virtual void setClickToExpandEnabled(bool) = 0;

protected:
    ~DVADMSGVideoController() = default;
};

} // namespace ads
