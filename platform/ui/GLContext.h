// OpenGL ES 2 without a window, for views that draw with GL on a thread of their own (the 360-degree
// video view): an EGL context on Mesa's surfaceless platform, the same with a display and without one,
// and framebuffers to draw into whose pixels a GLView then shows in the view tree. GL calls go through
// libepoxy (<epoxy/gl.h>), which resolves them for whichever context is current.
//
// A context is current on one thread at a time; make it current on the thread that draws and clear it
// there when done. It must not be current on any thread when it is destroyed: stop (and wait for) the
// thread that draws first. A framebuffer is made, used and destroyed with its context current.
#pragma once

#include "platform/foundation/ErrorOr.h"

#include <memory>

namespace platform {

struct PixelBuffer;

class GLContext {
public:
    // Fails, saying which, when EGL, the surfaceless platform or OpenGL ES 2 cannot be had.
    static ErrorOr<std::unique_ptr<GLContext>> create();
    ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    // On the calling thread.
    bool makeCurrent();
    void clearCurrent();
    bool isCurrent() const;

private:
    GLContext(void* display, void* context) : m_display(display), m_context(context) {}

    void* m_display;
    void* m_context;
};

class GLFramebuffer {
public:
    // Null for a size below 1 pixel or beyond what GL allows, or without a current context.
    static std::unique_ptr<GLFramebuffer> create(int width, int height);
    ~GLFramebuffer();
    GLFramebuffer(const GLFramebuffer&) = delete;
    GLFramebuffer& operator=(const GLFramebuffer&) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }
    // Makes it the target of drawing, with the viewport over all of it.
    void bind();
    // What was drawn, top row first, as a BGRA picture.
    std::shared_ptr<const PixelBuffer> readPixels();

private:
    GLFramebuffer(unsigned framebuffer, unsigned renderbuffer, int width, int height)
        : m_framebuffer(framebuffer), m_renderbuffer(renderbuffer), m_width(width), m_height(height)
    {
    }

    unsigned m_framebuffer;
    unsigned m_renderbuffer;
    int m_width;
    int m_height;
};

} // namespace platform
