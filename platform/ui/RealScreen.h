// What a person does to a window host's window and sees of it, through the X server rather than our
// own code: a tap is the window host's real input (XTestInput.h), and what is seen is the pixels the
// server holds for the window. For windowed tests and
// benchmarks; main thread only, needs an X display.
#pragma once

#include "platform/foundation/Geometry.h"

#include <cstdint>
#include <vector>

namespace platform {

class WindowHost;

// Taps the window at a point of its screen (in points); false without an X display or the extension.
bool tapWithXTest(WindowHost&, const Point&);

// Pixels as 0xRRGGBB, row by row.
struct ScreenPixels {
    int width{0};
    int height{0};
    std::vector<std::uint32_t> rgb;

    std::uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
    // How many pixels have exactly this colour.
    size_t count(std::uint32_t colour) const;
};

// What the X server shows of the window's screen within `area` (in points, clipped to the screen);
// empty without an X display. Waits for the server to have done what was asked of it before.
ScreenPixels readScreenPixels(WindowHost&, const Rect& area);

} // namespace platform
