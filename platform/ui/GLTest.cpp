// GL drawing on a render thread of its own, on EGL's surfaceless platform (no display needed), shown
// through a GLView; the display link that paces it, on a manual clock.

#include "platform/media/VideoOutput.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/GLContext.h"
#include "platform/ui/GLView.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImagePixels.h"
#include "platform/ui/RenderThread.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Touch.h"

#include <atomic>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Red and green bytes of a BGRA picture's pixel.
std::pair<int, int> redGreenAt(const PixelBuffer& picture, int x, int y)
{
    // In BGRA, byte 2 of a pixel is red and byte 1 is green.
    const auto& plane = picture.planes.at(0);
    const std::uint8_t* pixel = plane.bytes.data() + y * plane.stride + x * 4;
    return {pixel[2], pixel[1]};
}

} // namespace

TEST(GLTest, DrawsOnItsRenderThreadAndShowsTheFramebufferTopRowFirst)
{
    auto made = GLContext::create();
    ASSERT_FALSE(made.isError()) << made.error().debugDescription();
    auto context = made.releaseValue();
    auto thread = RenderThread::create("test.GLView.RenderThread");
    std::shared_ptr<const PixelBuffer> picture;
    bool drewOnItsThread = false;
    // Green over the top-left quarter of red: GL counts rows from the bottom.
    ASSERT_TRUE(thread->performAndWait([&] {
        ASSERT_TRUE(context->makeCurrent());
        auto framebuffer = GLFramebuffer::create(8, 4);
        ASSERT_TRUE(framebuffer);
        framebuffer->bind();
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        // The scissor covers x from 0 to 3 and GL rows 2 and 3, which are the top two of four rows
        // once the picture is flipped.
        glScissor(0, 2, 4, 2);
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        picture = framebuffer->readPixels();
        framebuffer.reset();
        context->clearCurrent();
        drewOnItsThread = thread->isCurrent();
    }));
    EXPECT_TRUE(drewOnItsThread);
    ASSERT_TRUE(picture);
    // Pixel (1, 0) lies in the top-left quarter and must be green; pixel (6, 3) lies outside it
    // and must be red.
    EXPECT_EQ(redGreenAt(*picture, 1, 0), std::make_pair(0, 255));
    EXPECT_EQ(redGreenAt(*picture, 6, 3), std::make_pair(255, 0));

    GLView view(Rect{0, 0, 80, 40});
    // The drawable size is the view's size in points times its content scale.
    EXPECT_EQ(view.drawableSize(), (Size{80 * view.contentScaleFactor(), 40 * view.contentScaleFactor()}));
    // The picture is handed over from the render thread, and spinUntil waits on the main thread
    // until the view holds it.
    thread->performAsync([&] { view.presentPixelBuffer(picture); });
    ASSERT_TRUE(spinUntil([&] { return view.hasPicture(); }));
    auto drawn = Renderer::renderToImage(view);
    auto pixels = premultipliedRGBAPixels(*drawn);
    auto rgbAt = [&](int x, int y) {
        std::size_t at = (static_cast<std::size_t>(y) * drawn->pixelWidth() + x) * 4;
        return std::make_pair(int(pixels[at]), int(pixels[at + 1]));
    };
    // Green again at the top-left shows that the view does not flip the picture a second time.
    EXPECT_EQ(rgbAt(5, 5), std::make_pair(0, 255));
    EXPECT_EQ(rgbAt(75, 35), std::make_pair(255, 0));

    // The thread ends, and is waited for, before its context goes; nothing posted later runs.
    thread->stop();
    bool ranLate = false;
    // Both of these are posted after stop. The asynchronous one is dropped, and performAndWait
    // returns false without running its block.
    thread->performAsync([&] { ranLate = true; });
    EXPECT_FALSE(thread->performAndWait([&] { ranLate = true; }));
    // The context is destroyed only after its thread has stopped and it was cleared there.
    context.reset();
    EXPECT_FALSE(ranLate);
}

TEST(GLTest, TheDisplayLinkTicksOnTheRenderThreadOnlyWhileUnpausedAndNotAfterInvalidation)
{
    ScopedManualClock clock;
    auto thread = RenderThread::create("test.DisplayLink");
    // Atomics, because the callback runs on the render thread while the test reads these values on
    // the main thread.
    std::atomic<int> ticks{0};
    std::atomic<bool> offThread{false};
    std::shared_ptr<DisplayLink> link;
    link = DisplayLink::create(thread, [&](double, double duration) {
        // Flags any tick that arrives off the render thread or with a duration that is not
        // positive.
        if (!thread->isCurrent() || duration <= 0)
            offThread = true;
        if (++ticks == 3)
            link->invalidate(); // on the render thread: no tick after this one
    });
    auto frames = [&](int count) {
        for (int frame = 0; frame < count; ++frame) {
            // Each 16 ms step makes the timer fire once. The empty performAndWait lets the render
            // thread catch up before ticks are counted.
            clock.advance(std::chrono::milliseconds(16));
            thread->performAndWait([] {});
        }
    };

    frames(3);
    EXPECT_EQ(ticks, 0); // made paused
    link->setPaused(false);
    frames(2);
    EXPECT_EQ(ticks, 2);
    link->setPaused(true);
    frames(2);
    EXPECT_EQ(ticks, 2);
    link->setPaused(false);
    // Unpaused for four frames but only one more tick arrives: the third tick invalidates the
    // link, so the count stops at 3.
    frames(4);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(offThread);
    thread->stop();
}

TEST(GLTest, ADragOnAGLViewIsReportedAsAMovementVector)
{
    GLView view(Rect{0, 0, 100, 100});
    std::vector<Point> moves;
    view.setTouchMoveHandler([&](Point vector) { moves.push_back(vector); });
    Touch touch(&view, {10, 10}, 0);
    // Each reported vector is the change from the previous position: (10, 10) to (40, 5) gives
    // (30, -5), and then (45, 25) gives (5, 20).
    touch.update(TouchPhase::Moved, {40, 5}, 0.1);
    view.touchesMoved({&touch});
    touch.update(TouchPhase::Moved, {45, 25}, 0.2);
    view.touchesMoved({&touch});
    EXPECT_EQ(moves, (std::vector<Point>{{30, -5}, {5, 20}}));
}
