// One frame of GL drawing on a render thread, as the 360-degree view draws it: a frame-sized texture
// uploaded, a full-screen quad drawn and the pixels read back for the view tree, on EGL's surfaceless
// platform (no display needed).
#include "bench/Percentile.h"
#include "platform/media/VideoOutput.h"
#include "platform/ui/GLContext.h"
#include "platform/ui/GLView.h"
#include "platform/ui/RenderThread.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

constexpr const char* vertexSource = R"(
attribute vec3 position;
varying vec2 uv;
void main() { uv = position.xy * 0.5 + 0.5; gl_Position = vec4(position, 1.0); }
)";
constexpr const char* fragmentSource = R"(
precision mediump float;
varying vec2 uv;
uniform sampler2D frame;
void main() { gl_FragColor = vec4(texture2D(frame, uv).rrr, 1.0); }
)";

GLuint compiled(GLenum type, const char* source)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// One frame as the 360-degree view draws it, at a 640×360 drawable from a 1280×640 frame's luma.
void BM_GLFrameOnRenderThread(benchmark::State& state)
{
    auto context = platform::GLContext::create();
    if (!context) {
        state.SkipWithError("no OpenGL ES 2 context");
        return;
    }
    auto thread = platform::RenderThread::create("bench.GLView.RenderThread");
    std::unique_ptr<platform::GLFramebuffer> framebuffer;
    GLuint program = 0;
    GLuint texture = 0;
    std::vector<std::uint8_t> luma(1280 * 640, 128);
    thread->performAndWait([&] {
        context->makeCurrent();
        framebuffer = platform::GLFramebuffer::create(640, 360);
        program = glCreateProgram();
        glAttachShader(program, compiled(GL_VERTEX_SHADER, vertexSource));
        glAttachShader(program, compiled(GL_FRAGMENT_SHADER, fragmentSource));
        glBindAttribLocation(program, 0, "position");
        glLinkProgram(program);
        glGenTextures(1, &texture);
    });
    platform::GLView view(platform::Rect{0, 0, 640, 360});
    static const GLfloat quad[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
    std::vector<double> frames;
    for (auto _ : state) {
        auto start = Clock::now();
        thread->performAndWait([&] {
            framebuffer->bind();
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glUseProgram(program);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, texture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, 1280, 640, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                         luma.data());
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, quad);
            glEnableVertexAttribArray(0);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            view.presentPixelBuffer(framebuffer->readPixels());
        });
        frames.push_back(millisecondsSince(start));
    }
    thread->performAndWait([&] {
        glDeleteTextures(1, &texture);
        glDeleteProgram(program);
        framebuffer.reset();
        context->clearCurrent();
    });
    thread->stop();
    state.counters["frameP50Ms"] = bench::percentile(frames, 0.5);
    state.counters["frameP95Ms"] = bench::percentile(frames, 0.95);
}
BENCHMARK(BM_GLFrameOnRenderThread)->Iterations(100)->Unit(benchmark::kMillisecond);

} // namespace
