/*
 * Finds the X window behind a window host's drawing area and reads back from the X server what it
 * shows, either once or after every painted frame. xWindowOf turns the drawing area's position
 * into X window coordinates. readScreenPixels clips the asked-for area to the window, syncs, and
 * copies each pixel. ScreenFrameRecorder hooks the frame clock's after-paint signal and calls
 * readScreenPixels on each paint while recording is on. Taps go through the host's real input when
 * it has one.
 */
#include "platform/ui/RealScreen.h"

#include "platform/ui/WindowHost.h"
#include "platform/ui/XTestInput.h"

#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// The X window of the host's toplevel, its display, and where the screen's drawing starts in it.
struct XWindowOfScreen {
    Display* display{nullptr};
    ::Window window{0};
    double left{0};
    double top{0};
};

// Returns a value with a null display when the display is not X11, when there is no native widget
// or surface, or when the point cannot be computed; callers test the display alone.
XWindowOfScreen xWindowOf(WindowHost& host)
{
    GtkWidget* drawing = host.drawingArea();
    GdkDisplay* display = gtk_widget_get_display(drawing);
    GtkNative* native = gtk_widget_get_native(drawing);
    if (!GDK_IS_X11_DISPLAY(display) || !native)
        return {};
    GdkSurface* surface = gtk_native_get_surface(native);
    if (!surface)
        return {};
    graphene_point_t origin{};
    graphene_point_t inNative{};
    if (!gtk_widget_compute_point(drawing, GTK_WIDGET(native), &origin, &inNative))
        return {};
    double surfaceX = 0;
    double surfaceY = 0;
    // The surface transform is where the native widget's origin lies in its surface; adding it to
    // the drawing area's place in the native widget gives surface coordinates, which are the X
    // window's.
    gtk_native_get_surface_transform(native, &surfaceX, &surfaceY);
    return {gdk_x11_display_get_xdisplay(display), gdk_x11_surface_get_xid(surface), inNative.x + surfaceX,
            inNative.y + surfaceY};
}

} // namespace

size_t ScreenPixels::count(std::uint32_t colour) const
{
    return static_cast<size_t>(std::ranges::count(rgb, colour));
}

bool tapWithXTest(WindowHost& host, const Point& point)
{
    auto* input = host.realInput();
    if (!input)
        return false;
    input->tap(point);
    return true;
}

ScreenPixels readScreenPixels(WindowHost& host, const Rect& area)
{
    auto source = xWindowOf(host);
    if (!source.display)
        return {};
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(source.display, source.window, &attributes))
        return {};
    // Points are rounded to whole pixels and clipped to the window, and right and bottom are
    // clamped upward from left and top so a size never goes negative. Example: window width 300,
    // drawing offset 10, area x 295 width 20: left clamps 305 to 300, right clamps 325 to 300, so
    // the read is empty.
    int left = std::clamp(static_cast<int>(std::lround(source.left + area.x())), 0, attributes.width);
    int top = std::clamp(static_cast<int>(std::lround(source.top + area.y())), 0, attributes.height);
    int right = std::clamp(static_cast<int>(std::lround(source.left + area.maxX())), left, attributes.width);
    int bottom = std::clamp(static_cast<int>(std::lround(source.top + area.maxY())), top, attributes.height);
    if (right == left || bottom == top)
        return {};
    // What was drawn before (a frame's buffers swapped on this connection) reaches the window first.
    XSync(source.display, False);
    XImage* image = XGetImage(source.display, source.window, left, top, static_cast<unsigned>(right - left),
                              static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
    if (!image)
        return {};
    ScreenPixels pixels{right - left, bottom - top, {}};
    pixels.rgb.reserve(static_cast<size_t>(pixels.width) * pixels.height);
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x)
            pixels.rgb.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xffffff));
    }
    XDestroyImage(image);
    return pixels;
}

ScreenFrameRecorder::ScreenFrameRecorder(WindowHost& host, const Rect& area) : m_host(host), m_area(area)
{
    GdkFrameClock* clock = gtk_widget_get_frame_clock(host.drawingArea());
    if (!clock)
        return;
    // The clock is referenced so it stays alive until the destructor disconnects from it; with no
    // clock, nothing is ever recorded.
    m_clock = g_object_ref(clock);
    // Swapped connection: the recorder becomes the callback's only argument.
    m_handler = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(frameDidPaint), this);
}

ScreenFrameRecorder::~ScreenFrameRecorder()
{
    if (!m_clock)
        return;
    // Disconnecting before the recorder goes keeps the signal from calling into a destroyed
    // object.
    g_signal_handler_disconnect(m_clock, m_handler);
    g_object_unref(m_clock);
}

void ScreenFrameRecorder::frameDidPaint(void* data)
{
    auto& recorder = *static_cast<ScreenFrameRecorder*>(data);
    // Each paint reads synchronously on the main thread, including an XSync round trip, so
    // recording slows frames.
    if (recorder.m_recording)
        recorder.m_frames.push_back(readScreenPixels(recorder.m_host, recorder.m_area));
}

} // namespace platform
