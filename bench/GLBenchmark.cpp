// One frame of 360-degree video on the view's render thread, as the view draws it: a 1280×640 NV12
// panorama uploaded into the shader's textures, the view projected into a 640×360 framebuffer and its
// pixels read back for the view tree, on EGL's surfaceless platform (no display needed).
#include "ads/video/DVAGLSphericalShader.h"
#include "bench/Percentile.h"
#include "platform/media/VideoOutput.h"
#include "platform/ui/GLContext.h"
#include "platform/ui/GLView.h"
#include "platform/ui/OpenGLES.h"
#include "platform/ui/RenderThread.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

platform::PixelBuffer greyPanorama(int width, int height)
{
    platform::PixelBuffer frame;
    frame.format = platform::PixelFormat::NV12;
    frame.width = width;
    frame.height = height;
    frame.matrix = platform::YCbCrMatrix::ITU_R_709;
    frame.planes.push_back({std::vector<std::uint8_t>(width * height, 128), width, width, height});
    frame.planes.push_back(
        {std::vector<std::uint8_t>(width * height / 2, 128), width, width / 2, height / 2});
    return frame;
}

void BM_SphericalFrameOnRenderThread(benchmark::State& state)
{
    auto made = platform::GLContext::create();
    if (made.isError()) {
        state.SkipWithError(made.error().debugDescription().c_str());
        return;
    }
    auto context = made.releaseValue();
    auto thread = platform::RenderThread::create("bench.GLView.RenderThread");
    std::unique_ptr<platform::GLFramebuffer> framebuffer;
    std::unique_ptr<ads::DVAGLSphericalShader> shader;
    thread->performAndWait([&] {
        context->makeCurrent();
        framebuffer = platform::GLFramebuffer::create(640, 360);
        shader = ads::DVAGLSphericalShader::create(0.2, 0.2);
    });
    if (!framebuffer || !shader) {
        state.SkipWithError("no framebuffer or shader");
        return;
    }
    const auto frame = greyPanorama(1280, 640);
    platform::GLView view(platform::Rect{0, 0, 640, 360});
    std::vector<double> frames;
    for (auto _ : state) {
        auto start = Clock::now();
        thread->performAndWait([&] {
            framebuffer->bind();
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            // A drag between frames, so every frame looks somewhere new.
            shader->handleUserTouchMovedByVector({1, 0});
            shader->displayPixelBufferInViewPortRect(&frame, {0, 0, 640, 360});
            view.presentPixelBuffer(framebuffer->readPixels());
        });
        frames.push_back(millisecondsSince(start));
    }
    thread->performAndWait([&] {
        shader.reset();
        framebuffer.reset();
        context->clearCurrent();
    });
    thread->stop();
    state.counters["frameP50Ms"] = bench::percentile(frames, 0.5);
    state.counters["frameP95Ms"] = bench::percentile(frames, 0.95);
}
BENCHMARK(BM_SphericalFrameOnRenderThread)->Iterations(100)->Unit(benchmark::kMillisecond);

} // namespace
