#pragma once

#include "platform/runloop/Clock.h"

#include <atomic>
#include <chrono>
#include <cstdint>

// Test support (platform_runloop_testsupport): clocks that move only when a test says so. Production
// code never installs one; it cannot link this library.

namespace platform {

// A clock that stands still until advance() moves it. On its own it only keeps time; installed
// through ScopedManualClock it also drives the main run loop's timers.
//
// Readings are thread-safe. advance() and setWallTime() belong to the main thread, because
// advancing the installed clock fires timers there.
class ManualClock : public Clock {
public:
    // Fixed starting readings keep tests repeatable: monotonic 1,000,000 ms, 1,000 s since boot,
    // wall time 2023-11-14 22:13:20 UTC. Non-zero, because callers use 0 for "never recorded".
    ManualClock();

    int64_t monotonicMilliseconds() const override;
    double secondsSinceBoot() const override;
    double wallTimeSeconds() const override;
    bool isManual() const override { return true; }

    // Moves all three readings forward. When this clock is installed, every run-loop timer whose
    // deadline falls within the step fires, in deadline order (equal deadlines in scheduling order),
    // with the clock standing at that deadline while it runs; main-loop work those callbacks post
    // runs before the next deadline. A repeating timer therefore fires once per elapsed interval.
    // A negative amount is ignored: monotonic time never goes back.
    void advance(std::chrono::milliseconds amount);

    // Sets the wall clock (seconds since 1970) without touching monotonic or boot time, as a user
    // changing the date would.
    void setWallTime(double secondsSince1970);

private:
    void moveTo(int64_t milliseconds);

    std::atomic<int64_t> m_milliseconds;
    // Boot and wall readings are kept as offsets from the monotonic reading, so one store moves all.
    std::atomic<double> m_wallTimeAtZero;
    const double m_bootSecondsAtZero;
};

// Installs a manual clock as Clock::current() for its lifetime (a test's scope) and restores the
// previous clock afterwards. Timers already scheduled keep the time they had left. Main thread only;
// no other thread may schedule timers while the clock is being swapped.
class ScopedManualClock : public ManualClock {
public:
    ScopedManualClock();
    ~ScopedManualClock() override;

    ScopedManualClock(const ScopedManualClock&) = delete;
    ScopedManualClock& operator=(const ScopedManualClock&) = delete;

private:
    Clock* m_previous = nullptr;
};

} // namespace platform
