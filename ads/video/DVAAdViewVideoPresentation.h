#pragma once

// The ad view's native video, as the video library gives it to every ad view: the ad view's video
// controller, which the publisher's controller serves from, and the configuration and shape the
// page's video messages set. Made by the maker registerVideo() registers, owned by its ad view, which
// outlives it. Main thread only.

#include "ads/display/DVAAdViewVideo.h"

#include <memory>

namespace ads {

class DVAAdViewVideoController;

class DVAAdViewVideoPresentation final : public DVAAdViewVideo {
public:
    explicit DVAAdViewVideoPresentation(DVAAdView& adView);
    ~DVAAdViewVideoPresentation() override;

    // FIXME: No native player yet: the page's own video is all an ad view shows.
    DVADMSGVideoPlayer* videoPlayer() override { return nullptr; }
    DVADMSGVideoPlayerView* videoPlayerView() override { return nullptr; }
    DVADMSGVideoController& videoController() override;
    std::shared_ptr<DVAVideoControlling> publisherVideoController() override;
    std::shared_ptr<DVAVideoConfiguration> videoConfiguration() const override { return m_configuration; }
    void setVideoConfiguration(std::shared_ptr<DVAVideoConfiguration> configuration) override
    {
        m_configuration = std::move(configuration);
    }
    bool isSpherical() const { return m_spherical; }
    void setSpherical(bool spherical) override { m_spherical = spherical; }
    void setUpVideoPlayerWithURLResourceCacheConfiguration(const std::optional<platform::URL>&,
                                                           std::shared_ptr<DVAResourceCache>,
                                                           std::shared_ptr<DVAVideoConfiguration>) override
    {
    }
    void setVideoPlayerFrame(const platform::Rect&) override {}
    void hideVideo() override {}
    void showVideo() override {}
    void pauseVideo() override {}
    void rotateVideoToDegrees(double) override {}
    void optimizeVideoPlayback() override {}

private:
    std::shared_ptr<DVAAdViewVideoController> m_controller;
    std::shared_ptr<DVAVideoConfiguration> m_configuration;
    bool m_spherical{false};
};

} // namespace ads
