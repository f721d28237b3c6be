#include "platform/ui/GLContext.h"

#include "platform/media/VideoOutput.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

namespace platform {

namespace {

EGLDisplay surfacelessDisplay()
{
    static EGLDisplay initialized = [] {
        if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
            return EGL_NO_DISPLAY;
        EGLDisplay opened =
            eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0;
        EGLint minor = 0;
        if (opened == EGL_NO_DISPLAY || !eglInitialize(opened, &major, &minor))
            return EGL_NO_DISPLAY;
        return opened;
    }();
    return initialized;
}

} // namespace

std::unique_ptr<GLContext> GLContext::create()
{
    EGLDisplay display = surfacelessDisplay();
    if (display == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_ES_API))
        return nullptr;
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, 0,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1)
        return nullptr;
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT)
        return nullptr;
    return std::unique_ptr<GLContext>(new GLContext(display, context));
}

GLContext::~GLContext()
{
    if (isCurrent())
        clearCurrent();
    eglDestroyContext(m_display, m_context);
}

bool GLContext::makeCurrent()
{
    return eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context);
}

void GLContext::clearCurrent()
{
    eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool GLContext::isCurrent() const
{
    return eglGetCurrentContext() == m_context;
}

std::unique_ptr<GLFramebuffer> GLFramebuffer::create(int width, int height)
{
    if (eglGetCurrentContext() == EGL_NO_CONTEXT)
        return nullptr;
    GLint largest = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    if (width < 1 || height < 1 || width > largest || height > largest)
        return nullptr;
    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &renderbuffer);
        return nullptr;
    }
    return std::unique_ptr<GLFramebuffer>(new GLFramebuffer(framebuffer, renderbuffer, width, height));
}

GLFramebuffer::~GLFramebuffer()
{
    if (eglGetCurrentContext() == EGL_NO_CONTEXT)
        return;
    glDeleteFramebuffers(1, &m_framebuffer);
    glDeleteRenderbuffers(1, &m_renderbuffer);
}

void GLFramebuffer::bind()
{
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glViewport(0, 0, m_width, m_height);
}

std::shared_ptr<const PixelBuffer> GLFramebuffer::readPixels()
{
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(m_width) * m_height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    auto picture = std::make_shared<PixelBuffer>();
    picture->width = m_width;
    picture->height = m_height;
    PixelBuffer::Plane plane;
    plane.width = m_width;
    plane.height = m_height;
    plane.stride = m_width * 4;
    plane.bytes.resize(rgba.size());
    // GL's first row is the bottom one, and its bytes run red first.
    for (int row = 0; row < m_height; ++row) {
        const std::uint8_t* source =
            rgba.data() + static_cast<std::size_t>(m_height - 1 - row) * plane.stride;
        std::uint8_t* destination = plane.bytes.data() + static_cast<std::size_t>(row) * plane.stride;
        for (int column = 0; column < m_width; ++column) {
            destination[column * 4 + 0] = source[column * 4 + 2];
            destination[column * 4 + 1] = source[column * 4 + 1];
            destination[column * 4 + 2] = source[column * 4 + 0];
            destination[column * 4 + 3] = source[column * 4 + 3];
        }
    }
    picture->planes.push_back(std::move(plane));
    return picture;
}

} // namespace platform
