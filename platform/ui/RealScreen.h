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

// What the X server shows of the window's screen within an area after each frame the window draws,
// while recording: a transition followed frame by frame as a person sees it.
class ScreenFrameRecorder {
public:
    ScreenFrameRecorder(WindowHost&, const Rect& area);
    ~ScreenFrameRecorder();
    ScreenFrameRecorder(const ScreenFrameRecorder&) = delete;
    ScreenFrameRecorder& operator=(const ScreenFrameRecorder&) = delete;

    void setRecording(bool recording) { m_recording = recording; }
    // Every frame recorded so far, oldest first.
    const std::vector<ScreenPixels>& frames() const { return m_frames; }
    void clear() { m_frames.clear(); }

private:
    static void frameDidPaint(void* recorder);

    WindowHost& m_host;
    const Rect m_area;
    bool m_recording{false};
    std::vector<ScreenPixels> m_frames;
    void* m_clock{nullptr};
    unsigned long m_handler{0};
};

} // namespace platform
