/*
 * Runs an ad view's native video. It owns a controller created once and shared with the publisher,
 * and a player that each setup replaces. It tracks, through weak pointers, one player view living
 * in the ad view's tree. When a player reports its URL loaded, createViewForPlayer builds a
 * 360-degree GL view for spherical video, or a flat view otherwise. A GL view that cannot be made
 * or set up sends an onVideoEvent to the page, clears the spherical flag and falls back to a flat
 * view. Frame, visibility, rotation and optimization calls act on whichever view is current and do
 * nothing without one.
 */
#include "ads/video/DVAAdViewVideoPresentation.h"

#include "ads/display/DVAAdView.h"
#include "ads/display/DVAAdViewEventDelegate.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/telemetry/DVAResourceCache.h"
#include "ads/video/DVAAdViewVideoController.h"

#include <numbers>

namespace ads {

// The controller exists from construction, so videoController and publisherVideoController never
// lack one.
DVAAdViewVideoPresentation::DVAAdViewVideoPresentation(DVAAdView& adView)
    : m_adView(adView), m_controller(std::make_shared<DVAAdViewVideoController>(adView))
{
}

// The player stops its video as it goes; the view goes with the ad view's tree.
DVAAdViewVideoPresentation::~DVAAdViewVideoPresentation() = default;

DVADMSGVideoPlayerView* DVAAdViewVideoPresentation::videoPlayerView()
{
    return currentPlayerView();
}

DVAVideoRendering* DVAAdViewVideoPresentation::currentPlayerView() const
{
    // The flat view is checked first; both views are cleared together and at most one is set.
    if (auto* flat = m_flatView.get())
        return flat;
    return m_sphericalView.get();
}

DVADMSGVideoController& DVAAdViewVideoPresentation::videoController()
{
    return *m_controller;
}

std::shared_ptr<DVAVideoControlling> DVAAdViewVideoPresentation::publisherVideoController()
{
    return m_controller;
}

void DVAAdViewVideoPresentation::setUpVideoPlayerWithURLResourceCacheConfiguration(
    const std::optional<platform::URL>& url, std::shared_ptr<DVAResourceCache> resourceCache,
    std::shared_ptr<DVAVideoConfiguration> configuration)
{
    // The start is reported and any old view removed before the new player replaces the old one,
    // which the unique_ptr then destroys.
    m_adView.videoLoadStartedWithURL(url);
    removeVideoPlayerView();
    m_player = std::make_unique<DVAVideoPlayer>(m_adView);
    m_adView.createdVideoPlayer(m_player->loggingObject());
    // The delegate is set before the source so the load callback reaches this object.
    m_player->setDelegate(this);
    auto source = url;
    // Without a URL, the cache's request URL is played. With neither, the source stays empty.
    if (!source && resourceCache)
        source = resourceCache->request().url();
    m_player->setSourceURLResourceCacheVideoConfiguration(source, std::move(resourceCache),
                                                          std::move(configuration));
}

void DVAAdViewVideoPresentation::pauseVideo()
{
    if (m_player)
        m_player->pause();
}

void DVAAdViewVideoPresentation::playerDidLoadURLWithAVPlayer(DVAVideoPlayer& player,
                                                              const std::optional<platform::URL>& url,
                                                              const std::shared_ptr<platform::VideoPlayer>&)
{
    // Success is reported even without a URL, but then no view is made and no size is sent.
    m_adView.videoLoadSucceededWithURL(url);
    if (!url)
        return;
    createViewForPlayer(player.player());
    if (auto* delegate = m_adView.delegate())
        delegate->adViewDidLoadVideoWithSize(m_adView, player.videoSize());
}

} // namespace ads

namespace ads {

void DVAAdViewVideoPresentation::createViewForPlayer(const std::shared_ptr<platform::VideoPlayer>& player)
{
    removeVideoPlayerView();
    // This is the 360-degree path; any failure here falls through to the flat path below.
    if (m_spherical) {
        m_adView.openGLVideoRenderingStarted();
        auto view = DVAVideoPlayerGLView::create(m_adView.bounds());
        if (!view.isError()) {
            // The delegate is set before setUp so that setup callbacks come back to this object.
            // The weak pointer is taken before ownership moves into the view tree.
            view.value()->setDelegate(this);
            view.value()->setUpWithPlayer(player);
            m_sphericalView = view.value().get();
            insertPlayerView(view.releaseValue());
            return;
        }
        DVALogWithLevel(1, "No OpenGL ES 2 context for a 360-degree video: %@",
                        {view.error().localizedDescription()});
        // Both the ad view and the page hear the failure. Clearing m_spherical makes later setups
        // go straight to flat video.
        auto error = DVARequestErrorWithDescription(11, "Failed to create spherical renderer.");
        m_adView.openGLVideoRenderingFailedWithError(error);
        notifySphericalVideoRenderingFailedWithError(error);
        m_spherical = false;
    }
    m_adView.videoRenderingStarted();
    auto view = std::make_unique<DVAVideoPlayerView>(m_adView.bounds());
    view->setUpWithPlayer(player);
    m_flatView = view.get();
    insertPlayerView(std::move(view));
    m_adView.videoRenderingSucceeded();
}

void DVAAdViewVideoPresentation::insertPlayerView(std::unique_ptr<DVAVideoRendering> view)
{
    // Index 0 puts the video under the page, which is the ad view's upper content.
    m_adView.insertSubviewAt(std::move(view), 0);
    m_adView.setNeedsLayout();
}

void DVAAdViewVideoPresentation::removeVideoPlayerView()
{
    // The GL view is detached from its player and delegate before removal, so it can no longer
    // call back into this object.
    if (auto* spherical = sphericalPlayerView()) {
        spherical->setUpWithPlayer(nullptr);
        spherical->setDelegate(nullptr);
    }
    if (auto* view = currentPlayerView())
        view->removeFromSuperview();
    m_flatView = nullptr;
    m_sphericalView = nullptr;
}

void DVAAdViewVideoPresentation::videoPlayerGLViewDidSetUpVideoPlayer(
    DVAVideoPlayerGLView&, const std::shared_ptr<platform::VideoPlayer>&)
{
    m_adView.openGLVideoRenderingSucceeded();
}

void DVAAdViewVideoPresentation::videoPlayerGLViewDidFailToSetupVideoPlayerWithError(
    DVAVideoPlayerGLView& view, const std::shared_ptr<platform::VideoPlayer>& player,
    const platform::Error& error)
{
    m_adView.openGLVideoRenderingFailedWithError(error);
    // A failure from a view already replaced is still reported to the ad view but changes nothing
    // else.
    if (m_sphericalView.get() != &view)
        return;
    notifySphericalVideoRenderingFailedWithError(error);
    m_spherical = false;
    // m_spherical is now false, so this rebuilds the view as a flat one with the same player.
    createViewForPlayer(player);
}

void DVAAdViewVideoPresentation::notifySphericalVideoRenderingFailedWithError(const platform::Error& error)
{
    m_adView.postJSNotificationUserInfo("onVideoEvent",
                                        platform::Dictionary{{"event", "spherical_rendering_failed"},
                                                             {"error", error.localizedDescription()}});
}

void DVAAdViewVideoPresentation::setVideoPlayerFrame(const platform::Rect& frame)
{
    auto* view = currentPlayerView();
    if (!view)
        return;
    // A zero rectangle means fill the ad view, so Rect{} becomes m_adView.bounds().
    view->setFrame(frame == platform::Rect{} ? m_adView.bounds() : frame);
}

void DVAAdViewVideoPresentation::hideVideo()
{
    if (auto* view = currentPlayerView())
        view->setHidden(true);
}

void DVAAdViewVideoPresentation::showVideo()
{
    if (auto* view = currentPlayerView())
        view->setHidden(false);
}

void DVAAdViewVideoPresentation::rotateVideoToDegrees(double degrees)
{
    auto* view = currentPlayerView();
    if (!view)
        return;
    // Converts degrees to radians, so 90 becomes about 1.5708.
    float radians = static_cast<float>(degrees * std::numbers::pi / 180);
    view->setTransform(platform::AffineTransform::rotation(radians));
    m_adView.setNeedsLayout();
}

void DVAAdViewVideoPresentation::optimizeVideoPlayback()
{
    // The view is told whether the ad view is visible and tunes playback to match.
    if (auto* view = currentPlayerView())
        view->optimizeVideoForAdVisibility(m_adView.visible());
}

std::optional<platform::Size> DVAAdViewVideoPresentation::videoSize() const
{
    if (!m_player)
        return std::nullopt;
    // The player's (-1, -1) stands for a size it does not know yet.
    const platform::Size size = m_player->videoSize();
    // A negative width or height counts as unknown, so no size is returned.
    if (size.width < 0 || size.height < 0)
        return std::nullopt;
    return size;
}

} // namespace ads
