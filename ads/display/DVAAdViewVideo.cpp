// The ad view's side of its native video: the video part is made with the ad view, the page's video
// messages reach it through the ad view's dmsg target, and the ad view's visibility, layout and
// full-screen moments steer it. Without a part every call does nothing.

#include "ads/display/DVAAdViewVideo.h"

#include "ads/core/DVAVideoPlayback.h"
#include "ads/display/DVAAdView.h"

namespace ads {

// The registered maker, if one exists, makes the video part; with no maker m_video stays empty and
// every guarded call below does nothing.
void DVAAdView::makeVideo()
{
    if (auto maker = DVARegisteredAdViewVideoMaker())
        m_video = maker->makeAdViewVideo(*this);
}

// Each visibility change is followed by a playback optimization pass on the part.
void DVAAdView::setVisible(bool visible)
{
    m_visible = visible;
    optimizeVideoPlayback();
}

void DVAAdView::pauseVideo()
{
    if (m_video)
        m_video->pauseVideo();
}

void DVAAdView::optimizeVideoPlayback()
{
    if (m_video)
        m_video->optimizeVideoPlayback();
}

void DVAAdView::layoutVideoPlayerView()
{
    // The cached frame is applied only once the part has a player view to take it.
    if (m_video && m_video->videoPlayerView())
        m_video->setVideoPlayerFrame(m_cachedVideoPlayerFrame);
}

// The player view, when there is one, gets its optimization turned on, and the part's optimization
// pass runs even when there is no player view.
void DVAAdView::enableVideoPlaybackOptimization()
{
    if (!m_video)
        return;
    if (auto* playerView = m_video->videoPlayerView())
        playerView->enableVideoPlaybackOptimization();
    m_video->optimizeVideoPlayback();
}

// Each dmsg-target accessor gives null, or does nothing, when the ad view has no video part, so a
// page's video message without native video finds nothing to drive.
DVADMSGVideoPlayer* DVAAdViewDMSGTarget::videoPlayer()
{
    auto* video = m_adView.video();
    return video ? video->videoPlayer() : nullptr;
}

DVADMSGVideoPlayerView* DVAAdViewDMSGTarget::videoPlayerView()
{
    auto* video = m_adView.video();
    return video ? video->videoPlayerView() : nullptr;
}

DVADMSGVideoController* DVAAdViewDMSGTarget::videoController()
{
    auto* video = m_adView.video();
    // The controller is a reference held by the part, so its address is taken only when the part
    // exists.
    return video ? &video->videoController() : nullptr;
}

std::shared_ptr<DVAVideoConfiguration> DVAAdViewDMSGTarget::videoConfiguration() const
{
    auto* video = m_adView.video();
    return video ? video->videoConfiguration() : nullptr;
}

void DVAAdViewDMSGTarget::setVideoConfiguration(std::shared_ptr<DVAVideoConfiguration> configuration)
{
    if (auto* video = m_adView.video())
        video->setVideoConfiguration(std::move(configuration));
}

void DVAAdViewDMSGTarget::setSpherical(bool spherical)
{
    if (auto* video = m_adView.video())
        video->setSpherical(spherical);
}

void DVAAdViewDMSGTarget::setUpVideoPlayerWithURLResourceCacheConfiguration(
    const std::optional<platform::URL>& url, std::shared_ptr<DVAResourceCache> cache,
    std::shared_ptr<DVAVideoConfiguration> configuration)
{
    if (auto* video = m_adView.video())
        video->setUpVideoPlayerWithURLResourceCacheConfiguration(url, std::move(cache),
                                                                 std::move(configuration));
}

void DVAAdViewDMSGTarget::hideVideo()
{
    if (auto* video = m_adView.video())
        video->hideVideo();
}

void DVAAdViewDMSGTarget::showVideo()
{
    if (auto* video = m_adView.video())
        video->showVideo();
}

void DVAAdViewDMSGTarget::rotateVideoToDegrees(double degrees)
{
    if (auto* video = m_adView.video())
        video->rotateVideoToDegrees(degrees);
}

void DVAAdViewDMSGTarget::optimizeVideoPlayback()
{
    // The call goes through the ad view, so it uses the same empty-part check as the ad view's own
    // callers.
    m_adView.optimizeVideoPlayback();
}

} // namespace ads
