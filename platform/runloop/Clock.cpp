#include "platform/runloop/Clock.h"

#include "platform/runloop/MainThread.h"
#include "platform/runloop/RunLoop.h"
#include "platform/runloop/TestSupport.h"
#include "platform/runloop/TimerQueue.h"

#include <algorithm>
#include <glib.h>
#include <time.h>

namespace platform {

namespace {

std::atomic<Clock*> s_installedClock{nullptr};

constexpr int64_t manualStartMilliseconds = 1'000'000;
constexpr double manualStartBootSeconds = 1'000.0;
constexpr double manualStartWallTime = 1'700'000'000.0;

} // namespace

int64_t Clock::monotonicMilliseconds() const
{
    // GLib's monotonic clock is the one its main loop waits on, so timer deadlines and poll
    // timeouts agree.
    return g_get_monotonic_time() / 1000;
}

double Clock::secondsSinceBoot() const
{
    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return 0.0;
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double Clock::wallTimeSeconds() const
{
    return static_cast<double>(g_get_real_time()) / 1e6;
}

Clock& Clock::current()
{
    static Clock s_systemClock;
    Clock* installed = s_installedClock.load(std::memory_order_acquire);
    return installed ? *installed : s_systemClock;
}

Clock* Clock::exchangeCurrent(Clock* clock)
{
    return s_installedClock.exchange(clock, std::memory_order_acq_rel);
}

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

void ManualClock::moveTo(int64_t milliseconds)
{
    // Keep the wall reading where the step left it: wall time moves with monotonic time.
    m_milliseconds.store(std::max(milliseconds, monotonicMilliseconds()), std::memory_order_release);
}

void ManualClock::advance(std::chrono::milliseconds amount)
{
    MAIN_THREAD_ONLY();
    const int64_t target = monotonicMilliseconds() + std::max<int64_t>(amount.count(), 0);
    if (&Clock::current() != this) {
        moveTo(target);
        return;
    }
    TimerQueue& timers = RunLoop::main().timers();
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
