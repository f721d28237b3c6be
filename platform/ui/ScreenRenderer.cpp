/*
 * Composites the application's windows into a cairo context in two passes, below and above the web
 * views' native widgets, and draws the status strip in whichever pass lies on top. The below pass
 * paints the black backdrop and counts as the drawn frame. It records which window host drew it
 * and hands on the work and the run-loop stop that were queued to wait for a frame. Those queueing
 * calls ask the host for a redraw, so such a frame comes. Snapshots render both passes into an
 * image surface sized by the screen scale.
 */
#include "platform/ui/ScreenRenderer.h"

#include "platform/runloop/MainThread.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowHost.h"

#include <cairo.h>

#include <utility>
#include <vector>

namespace platform {

namespace {

// This is a function-local static, so the queue exists at first use. It fills only while a window
// host exists, and releaseWorkAfterFrame empties it.
std::vector<std::function<void()>>& workAfterFrame()
{
    static std::vector<std::function<void()>> waiting;
    return waiting;
}

// Set by stopRunLoopAfterNextFrame; the next below pass clears it and acts on it.
bool s_stopRunLoopAfterFrame = false;
// The window host whose window has drawn a frame; none until its first.
const WindowHost* s_hostWithDrawnFrame = nullptr;

void drawStatusStrip(cairo_t* context)
{
    Application& application = Application::shared();
    if (application.isStatusBarHidden())
        return;
    Rect strip = application.statusBarFrame();
    double shade = application.statusBarStyle() == StatusBarStyle::LightContent ? 1.0 : 0.0;
    cairo_save(context);
    cairo_set_source_rgb(context, shade, shade, shade);
    cairo_select_font_face(context, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(context, 12);
    const char* time = "9:41";
    cairo_text_extents_t extents;
    cairo_text_extents(context, time, &extents);
    cairo_move_to(context, strip.midX() - extents.width / 2, strip.midY() + extents.height / 2);
    cairo_show_text(context, time);
    // The battery: an outline with its level.
    double right = strip.maxX() - 8;
    cairo_set_line_width(context, 1);
    // The level is inset 1.5 points from the outline's left, top and bottom and 3.5 from its
    // right.
    cairo_rectangle(context, right - 24.5, strip.midY() - 5.5, 22, 11);
    cairo_stroke(context);
    cairo_rectangle(context, right - 23, strip.midY() - 4, 17, 8);
    cairo_fill(context);
    cairo_restore(context);
}

} // namespace

void ScreenRenderer::render(cairo_t* context)
{
    // The below pass goes first, with the backdrop and the frame bookkeeping, and the strip goes
    // in the last pass so nothing covers it.
    renderPass(context, Renderer::Pass::BelowNativeContent, StatusStrip::Omitted);
    renderPass(context, Renderer::Pass::AboveNativeContent, StatusStrip::Drawn);
}

void ScreenRenderer::render(cairo_t* context, Renderer::Pass pass)
{
    // The status strip lies over everything the windows draw: in the layer above native content
    // while the window host shows that layer (an open side menu, an alert), else below.
    const WindowHost* host = WindowHost::current();
    bool frontLayerShows = host && host->isShowingLayerAboveNativeContent();
    // The strip goes in the above pass exactly when the front layer shows, and in the below pass
    // exactly when it does not. With no host, frontLayerShows is false, so only the below pass
    // draws it.
    bool last = (pass == Renderer::Pass::AboveNativeContent) == frontLayerShows;
    renderPass(context, pass, last ? StatusStrip::Drawn : StatusStrip::Omitted);
}

void ScreenRenderer::renderPass(cairo_t* context, Renderer::Pass pass, StatusStrip strip)
{
    bool below = pass == Renderer::Pass::BelowNativeContent;
    Rect screen = Screen::main().bounds();
    cairo_save(context);
    if (below) {
        cairo_set_source_rgb(context, 0, 0, 0);
        cairo_rectangle(context, 0, 0, screen.width(), screen.height());
        cairo_fill(context);
    }
    // Each window draws in its own coordinates, shifted to its frame's origin, in the order
    // windows() gives.
    for (Window* window : Application::shared().windows()) {
        cairo_save(context);
        Rect frame = window->frame();
        cairo_translate(context, frame.x(), frame.y());
        Renderer::render(*window, context, pass);
        cairo_restore(context);
    }
    if (strip == StatusStrip::Drawn)
        drawStatusStrip(context);
    cairo_restore(context);
    if (!below)
        return;
    // Only the below pass counts as a drawn frame. The above pass has already returned, so queued
    // work is handed on once per frame, not twice.
    s_hostWithDrawnFrame = WindowHost::current();
    releaseWorkAfterFrame();
}

void ScreenRenderer::performAfterNextFrame(std::function<void()> work)
{
    MAIN_THREAD_ONLY();
    if (!work)
        return;
    WindowHost* host = WindowHost::current();
    if (!host) {
        // No host will draw a frame, so the work goes straight to the loop's next turn instead of
        // waiting for a frame that never comes.
        RunLoop::main().performAfterDelay(std::chrono::milliseconds(0), std::move(work));
        return;
    }
    workAfterFrame().push_back(std::move(work));
    // Asking for a redraw makes a frame come even when no view changed.
    host->setNeedsDisplay();
}

void ScreenRenderer::performAfterFirstFrame(std::function<void()> work)
{
    MAIN_THREAD_ONLY();
    if (!work)
        return;
    WindowHost* host = WindowHost::current();
    // A host that has drawn since the last forgetDrawnFrames has nothing to wait for. A new host,
    // or none, falls through to the next-frame path.
    if (host && host == s_hostWithDrawnFrame) {
        RunLoop::main().performAfterDelay(std::chrono::milliseconds(0), std::move(work));
        return;
    }
    performAfterNextFrame(std::move(work));
}

void ScreenRenderer::forgetDrawnFrames()
{
    s_hostWithDrawnFrame = nullptr;
}

void ScreenRenderer::stopRunLoopAfterNextFrame()
{
    MAIN_THREAD_ONLY();
    WindowHost* host = WindowHost::current();
    if (!host) {
        RunLoop::main().performAfterDelay(std::chrono::milliseconds(0), [] { RunLoop::main().stop(); });
        return;
    }
    s_stopRunLoopAfterFrame = true;
    host->setNeedsDisplay();
}

// std::exchange swaps in an empty queue before posting, so work queued later, even by this posted
// work, waits for a further frame.
void ScreenRenderer::releaseWorkAfterFrame()
{
    // From inside the paint: the loop ends once the paint is over, and the work handed on below waits
    // for a turn of the loop that does not come.
    if (std::exchange(s_stopRunLoopAfterFrame, false))
        RunLoop::main().stop();
    // Not run from here: the frame is drawn inside the toolkit's paint, where the work (which may
    // change views) has no business running.
    for (auto& work : std::exchange(workAfterFrame(), {}))
        RunLoop::main().performAfterDelay(std::chrono::milliseconds(0), std::move(work));
}

ErrorOr<void> ScreenRenderer::snapshot(const std::filesystem::path& path)
{
    Rect screen = Screen::main().bounds();
    double scale = Screen::main().scale();
    // The product is truncated toward zero: 375 points at scale 2 make 750 pixels, and a
    // fractional product loses its fraction.
    int width = static_cast<int>(screen.width() * scale);
    int height = static_cast<int>(screen.height() * scale);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* context = cairo_create(surface);
    cairo_scale(context, scale, scale);
    render(context);
    cairo_destroy(context);
    // The surface is destroyed whether or not the write succeeded; the error carries cairo's
    // status code and its text.
    cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        return Error("platform.ui.snapshot", status,
                     std::string("Could not write ") + path.string() + ": " + cairo_status_to_string(status));
    return {};
}

} // namespace platform
