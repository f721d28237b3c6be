#pragma once

// Shows a 360-degree video ad: the player's frames are equirectangular panoramas, and the view shows
// the part that the viewing direction meets, turned by the user's drags (a desktop has no device to
// turn). All GL work runs on a render thread of the view's own, paced by a display link that runs only
// while the view is in a window, not hidden, and the application is not in the background; the
// pictures it draws show in the view tree through a GLView. Whether the set-up worked reaches the
// delegate on the main thread.
//
// Owned by the ad view's view tree; main thread only. Its render thread stops, and is waited for,
// before its GL context goes.

#include "ads/video/DVAVideoRendering.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/WeakPtr.h"

#include <memory>

namespace platform {
class DisplayLink;
class GLContext;
class GLView;
class RenderThread;
class VideoOutput;
class VideoPlayerItem;
} // namespace platform

namespace ads {

class DVAVideoPlayerGLView;

class DVAVideoPlayerGLViewDelegate {
public:
    virtual void videoPlayerGLViewDidSetUpVideoPlayer(DVAVideoPlayerGLView&,
                                                      const std::shared_ptr<platform::VideoPlayer>&) = 0;
    virtual void videoPlayerGLViewDidFailToSetupVideoPlayerWithError(
        DVAVideoPlayerGLView&, const std::shared_ptr<platform::VideoPlayer>&, const platform::Error&) = 0;

protected:
    ~DVAVideoPlayerGLViewDelegate() = default;
};

class DVAVideoPlayerGLView final : public DVAVideoRendering {
public:
    // Fails with the reason when no OpenGL ES 2 context can be had.
    static platform::ErrorOr<std::unique_ptr<DVAVideoPlayerGLView>> create(const platform::Rect& frame);
    ~DVAVideoPlayerGLView() override;

    std::string_view className() const override { return "DVAVideoPlayerGLView"; }

    DVAVideoPlayerGLViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(platform::WeakPtr<DVAVideoPlayerGLViewDelegate> delegate) { m_delegate = delegate; }

    // Renders the player's current item; a player without one renders nothing. Null stops rendering
    // and lets the player go, so setting the same player up again starts afresh.
    void setUpWithPlayer(std::shared_ptr<platform::VideoPlayer>) override;
    const std::shared_ptr<platform::VideoPlayer>& currentPlayer() const { return m_currentPlayer; }
    bool isRendering() const { return m_renderThread != nullptr; }
    // Whether the display link runs (the render thread says, and is waited for).
    bool isDrawing() const;

    bool isSpherical() const override { return true; }
    void handleUserTouchMovedByVector(platform::Point vector) override;

    // Only a flat view spares memory.
    void enableVideoPlaybackOptimization() override {}
    void resetVideoPlaybackOptimization() override {}
    void disableVideoPlaybackOptimization() override {}
    void optimizeVideoForAdVisibility(bool) override {}

    void layoutSubviews() override;
    void didMoveToWindow() override;
    void didChangeHidden() override;

private:
    class Renderer;

    DVAVideoPlayerGLView(const platform::Rect& frame, std::unique_ptr<platform::GLContext>);
    void startRenderThread();
    void stopRenderThread();
    // A fresh output on the current item, for the render thread to take frames from.
    void resetVideoOutput();
    void removeVideoOutput();
    void renderThreadDidSetUp(bool succeeded);

    std::unique_ptr<platform::GLContext> m_context;
    platform::GLView* m_glView{nullptr};
    std::shared_ptr<platform::RenderThread> m_renderThread;
    std::shared_ptr<Renderer> m_renderer;
    std::shared_ptr<platform::VideoOutput> m_videoOutput;
    std::shared_ptr<platform::VideoPlayerItem> m_videoOutputItem;
    std::shared_ptr<platform::VideoPlayer> m_currentPlayer;
    const double m_videoOutputEmptyTimeIntervalThreshold;
    std::unique_ptr<platform::ObserverToken> m_foregroundObserver;
    std::unique_ptr<platform::ObserverToken> m_backgroundObserver;
    platform::WeakPtr<DVAVideoPlayerGLViewDelegate> m_delegate;
};

} // namespace ads
