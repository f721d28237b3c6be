#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

// Every reading of time in the app and its SDK goes through Clock::current(), so tests can drive
// time with a manual clock instead of sleeping.
//
// Clock itself reads the machine's clocks. Clock::current() answers the installed clock: the
// system's own, or a ScopedManualClock (platform/runloop/ManualClock.h, test support) while a test
// holds one. Reading a clock is safe on any thread; installing one and advancing one are main-thread
// only.
//
// The main run loop's timers, RunLoop::performAfterDelay and the dispatch queues' asyncAfter all
// run on the current clock: with a manual clock installed they fire only when the clock is advanced.

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;

    // Milliseconds on a clock that never goes backwards and does not count suspend; the origin is
    // arbitrary, so only differences mean anything.
    virtual int64_t monotonicMilliseconds() const;
    // Seconds since the machine booted, with the fraction (counts time spent suspended).
    virtual double secondsSinceBoot() const;
    // Wall-clock time in seconds since 1970-01-01 UTC; may jump when the user sets the clock.
    virtual double wallTimeSeconds() const;

    // True for a clock that moves only when told to; the run loop then never waits for real time.
    virtual bool isManual() const { return false; }

    static Clock& current();

private:
    friend class ScopedManualClock;
    // Installs `clock` (null for the system clock) and answers the previously installed one.
    static Clock* exchangeCurrent(Clock* clock);
};

} // namespace platform
