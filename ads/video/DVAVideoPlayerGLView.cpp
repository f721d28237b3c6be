/*
 * Shows a video player's current item through a spherical GL shader that draws on a dedicated
 * render thread. The main-thread view attaches an NV12 video output to the current item and hands
 * it, with the drawable size, to a Renderer under that renderer's lock. The renderer's display
 * link copies the newest frame, draws it into an offscreen framebuffer, reads the pixels back and
 * passes them to the GL view's picture sink. The renderer calls the view back only through the
 * main queue, and only while it is still the view's current renderer. setUpWithPlayer rebuilds the
 * whole thread for each new player, and foreground, background, window, hidden and drag changes
 * are forwarded to the render thread.
 */
#include "ads/video/DVAVideoPlayerGLView.h"

#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAThreading.h"
#include "ads/video/DVAGLSphericalShader.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Mutex.h"
#include "platform/media/VideoOutput.h"
#include "platform/media/VideoPlayer.h"
#include "platform/media/VideoPlayerItem.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/Application.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/GLContext.h"
#include "platform/ui/GLView.h"
#include "platform/ui/OpenGLES.h"
#include "platform/ui/RenderThread.h"

#include <cmath>
#include <functional>

namespace ads {

namespace {

// Falls back to the default when the stored value is NaN or infinite, so such a value never
// reaches the shader's drag multipliers.
double finiteSetting(std::string_view name, double defaultValue)
{
    double value = DVASettingsDouble(name, defaultValue);
    return std::isfinite(value) ? value : defaultValue;
}

} // namespace

// The render thread's side: the GL objects, the display link and what decides when to draw. Made on
// the main thread; afterwards used only on the render thread, but for the output and size, which the
// main thread hands over under the lock, and `view`, read only on the main thread.
class DVAVideoPlayerGLView::Renderer : public std::enable_shared_from_this<Renderer> {
public:
    // Fixed once the renderer is made; the three visibility values only seed the renderer's own
    // flags, which change later through their setters.
    struct Settings {
        platform::GLContext* context;
        std::function<void(std::shared_ptr<const platform::PixelBuffer>)> present;
        bool applicationActive;
        bool isSubViewOfVisibleWindow;
        bool hidden;
        double emptyOutputThreshold;
        double touchPitchMultiplier;
        double touchRollMultiplier;
    };

    Renderer(Settings settings, platform::WeakPtr<DVAVideoPlayerGLView> view)
        : m_settings(std::move(settings)), m_applicationActive(m_settings.applicationActive),
          m_isSubViewOfVisibleWindow(m_settings.isSubViewOfVisibleWindow), m_hidden(m_settings.hidden),
          m_view(std::move(view))
    {
    }

    // Called on the main thread before setUp is queued, so the link is already there when setUp
    // tries to resume it.
    void attachDisplayLink(std::shared_ptr<platform::DisplayLink> link) { m_displayLink = std::move(link); }

    // Main thread.
    void setVideoOutput(std::shared_ptr<platform::VideoOutput> output)
    {
        // Both values are read by draw on the render thread, hence the lock.
        platform::MutexLocker locker(m_lock);
        m_videoOutput = std::move(output);
    }
    void setDrawableSize(platform::Size size)
    {
        platform::MutexLocker locker(m_lock);
        m_drawableSize = size;
    }

    // Render thread from here on.
    void setUp()
    {
        // Without a current context no shader is made; setUp still reports the outcome and resumes
        // the link, and draws then run without the shader.
        bool current = m_settings.context->makeCurrent();
        if (current)
            m_shader =
                DVAGLSphericalShader::create(m_settings.touchPitchMultiplier, m_settings.touchRollMultiplier);
        // The result is captured by value; renderThreadDidSetUp turns a failure into a delegate
        // error.
        onMainThread([succeeded = m_shader != nullptr](DVAVideoPlayerGLView& view) {
            view.renderThreadDidSetUp(succeeded);
        });
        if (m_shader)
            m_shader->startMotionTracking();
        // Unpauses only if the view is shown at this moment; otherwise a later setter resumes it.
        resumeDisplayLink();
    }

    // Before the thread ends: nothing ticks or draws afterwards, and the context is let go.
    void unscheduleDisplayLink()
    {
        // Runs from stopRenderThread with a wait, so the link is invalidated and the GL objects
        // are released on this thread before the thread stops.
        if (m_displayLink)
            m_displayLink->invalidate();
        m_displayLink = nullptr;
        if (m_shader)
            m_shader->stopMotionTracking();
        m_shader = nullptr;
        m_framebuffer = nullptr;
        // Comes after the framebuffer and shader are released, so their GL objects go while the
        // context is still current.
        m_settings.context->clearCurrent();
    }

    // The background observer waits for this call; the foreground observer does not.
    void setApplicationActive(bool active)
    {
        m_applicationActive = active;
        active ? resumeDisplayLink() : pauseDisplayLink();
    }

    void setSubViewOfVisibleWindow(bool inWindow)
    {
        m_isSubViewOfVisibleWindow = inWindow;
        inWindow ? resumeDisplayLink() : pauseDisplayLink();
    }

    // A hidden view shows nothing: drawing it would only cost.
    void setHidden(bool hidden)
    {
        m_hidden = hidden;
        hidden ? pauseDisplayLink() : resumeDisplayLink();
    }

    // A drag that arrives before a shader exists is dropped; otherwise the next tick redraws even
    // without a new frame.
    void userTouchMovedByVector(platform::Point vector)
    {
        if (!m_shader)
            return;
        m_shader->handleUserTouchMovedByVector(vector);
        m_needsDisplay = true;
    }

    bool isDrawing() const { return m_displayLink && !m_displayLink->isPaused(); }

    // Checks activity again, so a tick that arrives while the application is inactive does no GL
    // work.
    void displayLinkCallback()
    {
        if (m_applicationActive)
            draw();
    }

private:
    bool isShown() const { return m_applicationActive && m_isSubViewOfVisibleWindow && !m_hidden; }

    // Each resume asks the main thread for a fresh output and forces one redraw, so a view shown
    // again redraws even before a new frame arrives.
    void resumeDisplayLink()
    {
        if (!isShown() || !m_displayLink)
            return;
        resetVideoOutput();
        m_needsDisplay = true;
        m_displayLink->setPaused(false);
    }

    void pauseDisplayLink()
    {
        if (!isShown() && m_displayLink)
            m_displayLink->setPaused(true);
    }

    // The main thread owns the output and the item; the new output reaches draw later through
    // setVideoOutput.
    void resetVideoOutput()
    {
        onMainThread([](DVAVideoPlayerGLView& view) { view.resetVideoOutput(); });
    }

    void draw()
    {
        std::shared_ptr<platform::VideoOutput> output;
        platform::Size size;
        {
            platform::MutexLocker locker(m_lock);
            output = m_videoOutput;
            size = m_drawableSize;
        }
        // The empty-output timer starts at the first draw and restarts whenever the output is
        // replaced here.
        double now = platform::Clock::current().wallTimeSeconds();
        if (m_displayStartTime == 0)
            m_displayStartTime = now;
        auto frame = output ? output->copyPixelBuffer() : nullptr;
        if (frame) {
            // Never reset, even when a resume replaces the output, so once one frame has been seen
            // the empty-output check never fires again.
            m_hasDisplayedAtLeastOnePixelBuffer = true;
        } else if (!m_hasDisplayedAtLeastOnePixelBuffer &&
                   now - m_displayStartTime > m_settings.emptyOutputThreshold) {
            // Some outputs never get a frame; a new one does.
            resetVideoOutput();
            // With the default threshold of 0.1 s, draws starting at t=5.00 with no frame replace
            // the output at the first tick after 5.10, then again about 0.1 s after that tick.
            m_displayStartTime = now;
        }
        // Reading the picture back costs more than drawing it: only a new frame, drag or size does.
        if (!frame && !m_needsDisplay)
            return;
        // If the framebuffer cannot be made, m_needsDisplay stays set, so the next tick tries
        // again.
        if (!bindFramebuffer(size))
            return;
        m_needsDisplay = false;
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // Without a shader the cleared black picture is still read back and presented.
        if (m_shader)
            m_shader->displayPixelBufferInViewPortRect(frame.get(), {0, 0, size.width, size.height});
        m_settings.present(m_framebuffer->readPixels());
    }

    // Sizes are truncated to whole pixels, so 320.7 by 180.2 gives a 320 by 180 framebuffer.
    bool bindFramebuffer(platform::Size size)
    {
        int width = static_cast<int>(size.width);
        int height = static_cast<int>(size.height);
        if (!m_framebuffer || m_framebuffer->width() != width || m_framebuffer->height() != height) {
            // Any size change replaces the framebuffer; the old one is released before the new one
            // is made, and the redraw is forced.
            m_framebuffer = nullptr;
            m_framebuffer = platform::GLFramebuffer::create(width, height);
            m_needsDisplay = true;
        }
        if (!m_framebuffer)
            return false;
        m_framebuffer->bind();
        return true;
    }

    // Runs `task` with the view on the main thread, unless the view or this renderer is gone by then.
    void onMainThread(std::function<void(DVAVideoPlayerGLView&)> task)
    {
        // The weak pointer keeps a queued task from extending the renderer's life.
        platform::DispatchQueue::main().async([weakThis = weak_from_this(), task = std::move(task)] {
            auto renderer = weakThis.lock();
            if (!renderer)
                return;
            // stopRenderThread clears m_renderer, so tasks queued by a stopped or replaced
            // renderer are dropped here.
            if (auto* view = renderer->m_view.get(); view && view->m_renderer == renderer)
                task(*view);
        });
    }

    const Settings m_settings;
    bool m_applicationActive;
    bool m_isSubViewOfVisibleWindow;
    bool m_hidden;
    std::shared_ptr<platform::DisplayLink> m_displayLink;
    std::unique_ptr<DVAGLSphericalShader> m_shader;
    std::unique_ptr<platform::GLFramebuffer> m_framebuffer;
    // Zero means drawing has not started yet.
    double m_displayStartTime{0};
    bool m_hasDisplayedAtLeastOnePixelBuffer{false};
    // Starts true, so the first tick with a framebuffer draws even if no frame has arrived.
    bool m_needsDisplay{true};
    platform::Mutex m_lock;
    std::shared_ptr<platform::VideoOutput> m_videoOutput GUARDED_BY(m_lock);
    platform::Size m_drawableSize GUARDED_BY(m_lock);
    // Main thread only.
    const platform::WeakPtr<DVAVideoPlayerGLView> m_view;
};

// Fails with the context's error when no GL context can be made; no view is built then.
platform::ErrorOr<std::unique_ptr<DVAVideoPlayerGLView>>
DVAVideoPlayerGLView::create(const platform::Rect& frame)
{
    MAIN_THREAD_ONLY();
    auto context = TRY(platform::GLContext::create());
    return std::unique_ptr<DVAVideoPlayerGLView>(new DVAVideoPlayerGLView(frame, std::move(context)));
}

DVAVideoPlayerGLView::DVAVideoPlayerGLView(const platform::Rect& frame,
                                           std::unique_ptr<platform::GLContext> context)
    : DVAVideoRendering(frame), m_context(std::move(context)),
      m_videoOutputEmptyTimeIntervalThreshold(DVASettingsPositiveDouble("vd_out_empty_time_threshold", 0.1))
{
    auto glView = std::make_unique<platform::GLView>(bounds());
    glView->setOpaque(true);
    // Where no page covers the video, a drag on it turns the view as the page's drags do.
    glView->setTouchMoveHandler([this](platform::Point vector) { handleUserTouchMovedByVector(vector); });
    m_glView = &addSubview(std::move(glView));
    auto& center = platform::NotificationCenter::defaultCenter();
    // With no render thread this does nothing; a thread started later reads the application state
    // itself in startRenderThread.
    m_foregroundObserver = center.addObserver(platform::ApplicationWillEnterForegroundNotification, nullptr,
                                              [this](const platform::Notification&) {
                                                  if (m_renderThread)
                                                      m_renderThread->performAsync([renderer = m_renderer] {
                                                          renderer->setApplicationActive(true);
                                                      });
                                              });
    // Waited for: no GL work remains once the application is in the background.
    m_backgroundObserver = center.addObserver(platform::ApplicationDidEnterBackgroundNotification, nullptr,
                                              [this](const platform::Notification&) {
                                                  if (m_renderThread)
                                                      m_renderThread->performAndWait([renderer = m_renderer] {
                                                          renderer->setApplicationActive(false);
                                                      });
                                              });
}

// The render thread ends before the context it draws with goes.
DVAVideoPlayerGLView::~DVAVideoPlayerGLView()
{
    stopRenderThread();
}

// The same non-null player changes nothing; any other call rebuilds the thread, and none is
// started for a null player or for one without a current item.
void DVAVideoPlayerGLView::setUpWithPlayer(std::shared_ptr<platform::VideoPlayer> player)
{
    MAIN_THREAD_ONLY();
    if (player && player == m_currentPlayer)
        return;
    stopRenderThread();
    m_currentPlayer = std::move(player);
    if (m_currentPlayer && m_currentPlayer->currentItem())
        startRenderThread();
}

// Blocks the caller until the render thread answers; false while no thread runs.
bool DVAVideoPlayerGLView::isDrawing() const
{
    bool drawing = false;
    if (m_renderThread)
        m_renderThread->performAndWait([&, renderer = m_renderer] { drawing = renderer->isDrawing(); });
    return drawing;
}

void DVAVideoPlayerGLView::handleUserTouchMovedByVector(platform::Point vector)
{
    MAIN_THREAD_ONLY();
    if (!m_renderThread)
        return;
    m_renderThread->performAsync(
        [renderer = m_renderer, vector] { renderer->userTouchMovedByVector(vector); });
}

// The next draw reads the new drawable size and rebuilds the framebuffer if the size changed.
void DVAVideoPlayerGLView::layoutSubviews()
{
    DVAVideoRendering::layoutSubviews();
    m_glView->setFrame(bounds());
    if (m_renderer)
        m_renderer->setDrawableSize(m_glView->drawableSize());
}

void DVAVideoPlayerGLView::didMoveToWindow()
{
    if (!m_renderThread)
        return;
    // The window state is read on the main thread and passed by value, because the renderer reads
    // the view only from the main thread.
    m_renderThread->performAsync([renderer = m_renderer, inWindow = window() != nullptr] {
        renderer->setSubViewOfVisibleWindow(inWindow);
    });
}

void DVAVideoPlayerGLView::didChangeHidden()
{
    if (!m_renderThread)
        return;
    m_renderThread->performAsync(
        [renderer = m_renderer, hidden = isHidden()] { renderer->setHidden(hidden); });
}

void DVAVideoPlayerGLView::startRenderThread()
{
    stopRenderThread();
    // The renderer begins from the view's current state; from then on only the forwarded changes
    // update it.
    Renderer::Settings settings{
        .context = m_context.get(),
        .present = m_glView->pictureSink(),
        // A desktop window out of focus still shows: only the background stops drawing.
        .applicationActive =
            platform::Application::shared().applicationState() != platform::ApplicationState::Background,
        .isSubViewOfVisibleWindow = window() != nullptr,
        .hidden = isHidden(),
        .emptyOutputThreshold = m_videoOutputEmptyTimeIntervalThreshold,
        .touchPitchMultiplier = finiteSetting("opengl_external_pitch_multiplier", 0.2),
        .touchRollMultiplier = finiteSetting("opengl_external_roll_mulitiplier", 0.2),
    };
    m_renderer =
        std::make_shared<Renderer>(std::move(settings), platform::WeakPtr<DVAVideoPlayerGLView>(this));
    m_renderer->setDrawableSize(m_glView->drawableSize());
    m_renderThread =
        platform::RenderThread::create(std::string(kDVAQueueLabelPrefix) + "GLView.RenderThread");
    // The link holds the renderer weakly, so a tick that comes after the renderer is gone does
    // nothing.
    auto link = platform::DisplayLink::create(m_renderThread,
                                              [weakRenderer = std::weak_ptr(m_renderer)](double, double) {
                                                  if (auto renderer = weakRenderer.lock())
                                                      renderer->displayLinkCallback();
                                              });
    m_renderer->attachDisplayLink(std::move(link));
    // Queued last, so the display link and drawable size are already set when setUp runs on the
    // new thread.
    m_renderThread->performAsync([renderer = m_renderer] { renderer->setUp(); });
}

void DVAVideoPlayerGLView::stopRenderThread()
{
    if (!m_renderThread)
        return;
    // Waits until the renderer has let go of its link and GL objects before the thread stops.
    m_renderThread->performAndWait([renderer = m_renderer] { renderer->unscheduleDisplayLink(); });
    m_renderThread->stop();
    // The last picture is cleared and the output is taken off its item before m_renderer is
    // cleared, which also makes the main thread drop any callbacks this renderer has already
    // queued.
    m_glView->presentPixelBuffer(nullptr);
    removeVideoOutput();
    m_renderThread = nullptr;
    m_renderer = nullptr;
}

void DVAVideoPlayerGLView::resetVideoOutput()
{
    // The old output is always removed first; a new one is made only while there is a current item
    // and a renderer.
    removeVideoOutput();
    auto item = m_currentPlayer ? m_currentPlayer->currentItem() : nullptr;
    if (!item || !m_renderer)
        return;
    m_videoOutput = platform::VideoOutput::create(platform::PixelFormat::NV12);
    // The item is kept so the output is later removed from the item it was added to, even after
    // the player's current item changes.
    m_videoOutputItem = item;
    item->addOutput(m_videoOutput);
    m_renderer->setVideoOutput(m_videoOutput);
}

void DVAVideoPlayerGLView::removeVideoOutput()
{
    if (m_videoOutputItem && m_videoOutput)
        m_videoOutputItem->removeOutput(m_videoOutput);
    m_videoOutputItem = nullptr;
    m_videoOutput = nullptr;
    if (m_renderer)
        m_renderer->setVideoOutput(nullptr);
}

// Reached only through the renderer's main-thread callback; the player is always taken down with
// the thread before a new one is set, so m_currentPlayer is the player this renderer was started
// for.
void DVAVideoPlayerGLView::renderThreadDidSetUp(bool succeeded)
{
    auto* delegate = m_delegate.get();
    if (!delegate)
        return;
    if (succeeded)
        return delegate->videoPlayerGLViewDidSetUpVideoPlayer(*this, m_currentPlayer);
    // A failed shader becomes an error with code -1; without a delegate the outcome is dropped.
    auto error =
        DVAErrorWithDomainCodeDescription(std::string(kDVAQueueLabelPrefix) + "dva_videoplayer_glview", -1,
                                          "Failed to create spherical shader.");
    delegate->videoPlayerGLViewDidFailToSetupVideoPlayerWithError(*this, m_currentPlayer, error);
}

} // namespace ads
