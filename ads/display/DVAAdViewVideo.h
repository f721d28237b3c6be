#pragma once

// The ad view's native video, played under its web page: the player the page's video messages
// drive, the view that shows it, the ad view's video controller and what steers them. The video
// library, above this one, implements it and registers the maker; every ad view made afterwards owns
// one, made with it. An ad view without one has no native video: the messages that need it do
// nothing and the publisher's video controller reports no video. Main thread only.

#include "ads/foundation/DVANeighbourRegistration.h"
#include "platform/foundation/Geometry.h"
#include "platform/foundation/URL.h"

#include <memory>
#include <optional>

namespace ads {

class DVAAdView;
class DVADMSGVideoController;
class DVAResourceCache;
class DVAVideoConfiguration;
class DVAVideoControlling;
class DVADMSGVideoPlayer;
class DVADMSGVideoPlayerView;

class DVAAdViewVideo {
public:
    virtual ~DVAAdViewVideo() = default;

    // Null while no video is set up.
    virtual DVADMSGVideoPlayer* videoPlayer() = 0;
    // The video's size in points as shown; nothing while no player knows it.
    virtual std::optional<platform::Size> videoSize() const = 0;
    virtual DVADMSGVideoPlayerView* videoPlayerView() = 0;
    // Told of the page's video by its messages.
    virtual DVADMSGVideoController& videoController() = 0;
    // The same controller as the publisher's video controller reads and commands it.
    virtual std::shared_ptr<DVAVideoControlling> publisherVideoController() = 0;
    virtual std::shared_ptr<DVAVideoConfiguration> videoConfiguration() const = 0;
    virtual void setVideoConfiguration(std::shared_ptr<DVAVideoConfiguration>) = 0;
    virtual void setSpherical(bool) = 0;
    // A new player for the URL (the cache's request's without one), replacing the current one.
    virtual void
    setUpVideoPlayerWithURLResourceCacheConfiguration(const std::optional<platform::URL>&,
                                                      std::shared_ptr<DVAResourceCache>,
                                                      std::shared_ptr<DVAVideoConfiguration>) = 0;
    // The player view's frame; a zero rectangle fills the ad view.
    virtual void setVideoPlayerFrame(const platform::Rect&) = 0;
    virtual void hideVideo() = 0;
    virtual void showVideo() = 0;
    virtual void pauseVideo() = 0;
    virtual void rotateVideoToDegrees(double) = 0;
    // Lets the player view spare work while the ad is not visible.
    virtual void optimizeVideoPlayback() = 0;
};

class DVAAdViewVideoMaker {
public:
    virtual ~DVAAdViewVideoMaker() = default;
    // The ad view outlives what is made for it.
    virtual std::unique_ptr<DVAAdViewVideo> makeAdViewVideo(DVAAdView& adView) = 0;
};

inline void DVARegisterAdViewVideoMaker(std::shared_ptr<DVAAdViewVideoMaker> maker)
{
    DVANeighbourRegistration<DVAAdViewVideoMaker>::set(std::move(maker));
}

inline std::shared_ptr<DVAAdViewVideoMaker> DVARegisteredAdViewVideoMaker()
{
    return DVANeighbourRegistration<DVAAdViewVideoMaker>::get();
}

} // namespace ads
