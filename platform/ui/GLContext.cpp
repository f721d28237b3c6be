/*
 * Opens Mesa's surfaceless EGL display once per process and makes OpenGL ES 2 contexts on it that
 * are made current without any surface. A framebuffer is an RGBA8 renderbuffer attached to a
 * framebuffer object in whichever context is current. readPixels copies that framebuffer back into
 * a single-plane BGRA PixelBuffer, flipped so the top row comes first. Framebuffer creation and
 * deletion check for a current context first, since GL calls act on the current one.
 */
#include "platform/ui/GLContext.h"

#include "platform/media/VideoOutput.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <string>

namespace platform {

namespace {

Error glError(std::int64_t code, const std::string& what)
{
    char number[16];
    // eglGetError reports the calling thread's last EGL error; it is printed as at least four hex
    // digits.
    std::snprintf(number, sizeof number, "0x%04x", static_cast<unsigned>(eglGetError()));
    return Error("platform.GL", code, what + " (EGL error " + number + ")");
}

// The display of Mesa's surfaceless platform, opened once for the process.
ErrorOr<EGLDisplay> surfacelessDisplay()
{
    // The static is initialized once, and a failure is stored just like a success, so later create
    // calls return the same error without trying again.
    static const ErrorOr<EGLDisplay> initialized = []() -> ErrorOr<EGLDisplay> {
        if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
            return Error("platform.GL", 1, "EGL offers no surfaceless platform.");
        EGLDisplay opened =
            eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (opened == EGL_NO_DISPLAY)
            return glError(2, "EGL has no surfaceless display.");
        EGLint major = 0;
        EGLint minor = 0;
        if (!eglInitialize(opened, &major, &minor))
            return glError(3, "EGL's surfaceless display would not initialize.");
        return opened;
    }();
    return initialized;
}

} // namespace

ErrorOr<std::unique_ptr<GLContext>> GLContext::create()
{
    EGLDisplay display = TRY(surfacelessDisplay());
    if (!eglBindAPI(EGL_OPENGL_ES_API))
        return glError(4, "EGL does not offer OpenGL ES.");
    // A surface type of 0 accepts configurations whatever surfaces they support, since this
    // context never draws to a surface.
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, 0,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // Asks for at most one configuration; a count below one means none matched.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1)
        return glError(5, "EGL has no configuration for OpenGL ES 2 without a surface.");
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT)
        return glError(6, "EGL would not make an OpenGL ES 2 context.");
    return std::unique_ptr<GLContext>(new GLContext(display, context));
}

GLContext::~GLContext()
{
    // Only a context that is current on the calling thread is cleared here before it is destroyed.
    if (isCurrent())
        clearCurrent();
    eglDestroyContext(m_display, m_context);
}

bool GLContext::makeCurrent()
{
    // No draw or read surface is bound; drawing goes into framebuffer objects instead.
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
    // Each side must fit within GL_MAX_RENDERBUFFER_SIZE for the current context.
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
    // When the attachment is incomplete, both objects are deleted before returning null.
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
    // The size is computed in size_t, four bytes per pixel: an 8×4 framebuffer needs 128 bytes.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(m_width) * m_height * 4);
    // A row of width × 4 bytes is always a multiple of 4, so this alignment adds no padding and
    // rows lie exactly one stride apart.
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
            // Bytes 0 and 2 trade places, turning GL's RGBA order into BGRA; green and alpha stay
            // where they are.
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
