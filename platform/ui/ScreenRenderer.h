// Draws what the screen shows: the application's visible windows back to front and the status
// strip over them (the time, in the status bar's style, while it is shown). The window host draws
// through it; without a display it writes snapshots. It also holds the work that waits for the
// next frame (start-up work that must not delay the first picture). Main thread only.
#pragma once

#include "platform/foundation/ErrorOr.h"
#include "platform/ui/Renderer.h"

#include <filesystem>
#include <functional>

typedef struct _cairo cairo_t;

namespace platform {

class ScreenRenderer {
public:
    // Draws at the context's origin, in points.
    static void render(cairo_t*);
    // One pass of it: the window draws what lies below its web views' native widgets and what lies
    // above them in two layers.
    static void render(cairo_t*, Renderer::Pass);
    // The screen as a PNG at the screen's scale.
    static ErrorOr<void> snapshot(const std::filesystem::path&);

    // Runs the work once, on the main loop's turn after the next frame is drawn in the window (a
    // redraw is asked for, so it comes even when nothing changes); without a window, on the main
    // loop's next turn. Never inside this call.
    static void performAfterNextFrame(std::function<void()>);
    // The same while the window has yet to draw its first frame (a launch); once it has drawn one, on
    // the main loop's next turn, with no frame to wait for. Never inside this call.
    static void performAfterFirstFrame(std::function<void()>);
    // Ends the main run loop as the next frame is drawn, once it is on screen, before the work that
    // waits for that frame: a run timed to its first picture leaves without running what its launch
    // put off until then. Without a window, on the main loop's next turn.
    static void stopRunLoopAfterNextFrame();

private:
    friend class WindowHost;

    enum class StatusStrip { Drawn, Omitted };
    static void renderPass(cairo_t*, Renderer::Pass, StatusStrip);
    // Hands every waiting work to the main loop's next turn: a frame was drawn, or the window that
    // would draw one is going away.
    static void releaseWorkAfterFrame();
    // The window host that has drawn a frame, if any: a new one starts again with none drawn.
    static void forgetDrawnFrames();
};

} // namespace platform
