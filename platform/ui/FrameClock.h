// Tells its listeners when the screen shows a new frame, with the frame's time and the time until
// the next one, in seconds: what display links pace their drawing by. In a window it is the
// window's own frame clock (GTK's), which ticks at the display's rate only while the window is on
// screen; without a window (headless, tests) a run-loop timer sixty times a second on the run loop's
// clock, so a manual clock drives it. Either runs only while someone listens, so nothing wakes the
// app for frames nobody draws.
//
// Main thread only; listeners are called there.
#pragma once

#include <functional>
#include <memory>

namespace platform {

class FrameClock {
public:
    using Callback = std::function<void(double timestamp, double duration)>;
    static constexpr double timerFrameDuration = 1.0 / 60;

    // Listens until the listener is destroyed.
    class Listener {
    public:
        ~Listener();
        Listener(const Listener&) = delete;
        Listener& operator=(const Listener&) = delete;

    private:
        friend class FrameClock;
        explicit Listener(std::uint64_t identifier) : m_identifier(identifier) {}
        std::uint64_t m_identifier;
    };
    [[nodiscard]] static std::unique_ptr<Listener> listen(Callback);

    // Whether anyone listens, so frames are coming; and whether they come from a window's frame clock
    // rather than the timer.
    static bool isTicking();
    static bool followsWindow();
    // For the window host, as it comes and goes: listeners move to the new source.
    static void windowHostDidChange();
};

} // namespace platform
