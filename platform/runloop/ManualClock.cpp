/*
 * A clock that moves only on request. The monotonic reading is one atomic, and the boot and wall
 * readings are offsets added to it. When this clock is Clock::current(), advance() walks the main
 * run loop's timer queue one due deadline at a time: it moves the clock there, fires what is due
 * and drains the main loop, then moves on to the target. ScopedManualClock swaps itself in as the
 * current clock and shifts every queued deadline by the gap between the two clocks' readings.
 */
#include "platform/runloop/ManualClock.h"

#include "platform/runloop/MainThread.h"
#include "platform/runloop/RunLoop.h"
#include "platform/runloop/TestSupport.h"
#include "platform/runloop/TimerQueue.h"

#include <algorithm>

namespace platform {

namespace {

constexpr int64_t manualStartMilliseconds = 1'000'000;
constexpr double manualStartBootSeconds = 1'000.0;
constexpr double manualStartWallTime = 1'700'000'000.0;

} // namespace

ManualClock::ManualClock()
    : m_milliseconds(manualStartMilliseconds),
      m_wallTimeAtZero(manualStartWallTime - manualStartMilliseconds / 1000.0),
      m_bootSecondsAtZero(manualStartBootSeconds - manualStartMilliseconds / 1000.0)
{
}

int64_t ManualClock::monotonicMilliseconds() const
{
    return m_milliseconds.load(std::memory_order_acquire);
}

double ManualClock::secondsSinceBoot() const
{
    return m_bootSecondsAtZero + static_cast<double>(monotonicMilliseconds()) / 1000.0;
}

double ManualClock::wallTimeSeconds() const
{
    return m_wallTimeAtZero.load(std::memory_order_acquire) +
           static_cast<double>(monotonicMilliseconds()) / 1000.0;
}

void ManualClock::setWallTime(double secondsSince1970)
{
    MAIN_THREAD_ONLY();
    m_wallTimeAtZero.store(secondsSince1970 - static_cast<double>(monotonicMilliseconds()) / 1000.0,
                           std::memory_order_release);
}

// The max keeps the reading from going back; a target below the current reading leaves it
// unchanged.
void ManualClock::moveTo(int64_t milliseconds)
{
    // Keep the wall reading where the step left it: wall time moves with monotonic time.
    m_milliseconds.store(std::max(milliseconds, monotonicMilliseconds()), std::memory_order_release);
}

void ManualClock::advance(std::chrono::milliseconds amount)
{
    MAIN_THREAD_ONLY();
    // A negative amount is clamped to 0: advancing by -5 ms from 1,000,000 gives a target of
    // 1,000,000.
    const int64_t target = monotonicMilliseconds() + std::max<int64_t>(amount.count(), 0);
    if (&Clock::current() != this) {
        moveTo(target);
        return;
    }
    TimerQueue& timers = RunLoop::main().timers();
    // The earliest deadline is read again after every fire, because callbacks may schedule timers
    // inside the step. A 16 ms repeating timer advanced by 50 ms fires at +16, +32 and +48.
    for (auto deadline = timers.earliestDeadline(); deadline && *deadline <= target;
         deadline = timers.earliestDeadline()) {
        moveTo(*deadline);
        timers.fireDueTimers();
        drainMainLoop();
    }
    moveTo(target);
    drainMainLoop();
}

ScopedManualClock::ScopedManualClock()
{
    MAIN_THREAD_ONLY();
    const int64_t previousNow = Clock::current().monotonicMilliseconds();
    m_previous = exchangeCurrent(this);
    // A timer due 100 ms after the previous clock's now becomes due 100 ms after the manual now.
    RunLoop::main().timers().shiftDeadlines(monotonicMilliseconds() - previousNow);
}

ScopedManualClock::~ScopedManualClock()
{
    MAIN_THREAD_ONLY();
    const int64_t manualNow = monotonicMilliseconds();
    exchangeCurrent(m_previous);
    RunLoop::main().timers().shiftDeadlines(Clock::current().monotonicMilliseconds() - manualNow);
}

} // namespace platform
