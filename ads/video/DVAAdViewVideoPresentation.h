#pragma once

// The ad view's native video, as the video library gives it to every ad view: the ad view's video
// controller, which the publisher's controller serves from, the player the page's video messages set
// up and drive, and the configuration and shape those messages set. Made by the maker registerVideo()
// registers, owned by its ad view, which outlives it. Main thread only.

#include "ads/display/DVAAdViewVideo.h"
#include "ads/video/DVAVideoPlayer.h"
#include "ads/video/DVAVideoPlayerGLView.h"
#include "ads/video/DVAVideoPlayerView.h"

#include <memory>

namespace ads {

class DVAAdViewVideoController;

class DVAAdViewVideoPresentation final : public platform::Weakable,
                                         public DVAAdViewVideo,
                                         public DVAVideoPlayerDelegate,
                                         public DVAVideoPlayerGLViewDelegate {
public:
    explicit DVAAdViewVideoPresentation(DVAAdView& adView);
    ~DVAAdViewVideoPresentation() override;

    DVADMSGVideoPlayer* videoPlayer() override { return m_player.get(); }
    std::optional<platform::Size> videoSize() const override;
    DVADMSGVideoPlayerView* videoPlayerView() override;
    DVADMSGVideoController& videoController() override;
    std::shared_ptr<DVAVideoControlling> publisherVideoController() override;
    std::shared_ptr<DVAVideoConfiguration> videoConfiguration() const override { return m_configuration; }
    void setVideoConfiguration(std::shared_ptr<DVAVideoConfiguration> configuration) override
    {
        m_configuration = std::move(configuration);
    }
    bool isSpherical() const { return m_spherical; }
    void setSpherical(bool spherical) override { m_spherical = spherical; }
    // A new player replaces the current one; without a URL it plays the cache's request's.
    void setUpVideoPlayerWithURLResourceCacheConfiguration(const std::optional<platform::URL>&,
                                                           std::shared_ptr<DVAResourceCache>,
                                                           std::shared_ptr<DVAVideoConfiguration>) override;
    // A zero rectangle fills the ad view.
    void setVideoPlayerFrame(const platform::Rect&) override;
    void hideVideo() override;
    void showVideo() override;
    // Tells the page its video paused; playback itself is the page's to stop.
    void pauseVideo() override;
    void rotateVideoToDegrees(double) override;
    void optimizeVideoPlayback() override;

    DVAVideoPlayer* player() const { return m_player.get(); }
    // The current player view when it shows flat video, or 360-degree video.
    DVAVideoPlayerView* playerView() const { return m_flatView.get(); }
    DVAVideoPlayerGLView* sphericalPlayerView() const { return m_sphericalView.get(); }

    void playerDidLoadURLWithAVPlayer(DVAVideoPlayer&, const std::optional<platform::URL>&,
                                      const std::shared_ptr<platform::VideoPlayer>&) override;
    void videoPlayerGLViewDidSetUpVideoPlayer(DVAVideoPlayerGLView&,
                                              const std::shared_ptr<platform::VideoPlayer>&) override;
    // A failure of the current view turns the video flat; one of a view already replaced is only logged.
    void videoPlayerGLViewDidFailToSetupVideoPlayerWithError(DVAVideoPlayerGLView&,
                                                             const std::shared_ptr<platform::VideoPlayer>&,
                                                             const platform::Error&) override;

private:
    // The view goes under the page, the ad view's bottom subview, replacing any earlier one: a
    // 360-degree one for spherical video while one can be made, else a flat one.
    void createViewForPlayer(const std::shared_ptr<platform::VideoPlayer>&);
    void insertPlayerView(std::unique_ptr<DVAVideoRendering>);
    void removeVideoPlayerView();
    // The view shown, of either kind; null without one.
    DVAVideoRendering* currentPlayerView() const;
    void notifySphericalVideoRenderingFailedWithError(const platform::Error&);

    DVAAdView& m_adView;
    std::shared_ptr<DVAAdViewVideoController> m_controller;
    std::shared_ptr<DVAVideoConfiguration> m_configuration;
    std::unique_ptr<DVAVideoPlayer> m_player;
    // Owned by the ad view's view tree; one of them at most.
    platform::WeakPtr<DVAVideoPlayerView> m_flatView;
    platform::WeakPtr<DVAVideoPlayerGLView> m_sphericalView;
    bool m_spherical{false};
};

} // namespace ads
