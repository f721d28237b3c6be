/*
 * Creates timers on the main run loop and manages their lives. scheduled() computes the first
 * deadline from Clock::current() and hands the timer to the main loop's TimerQueue, which holds it
 * while it is scheduled. invalidate() runs its work only on the first call: it unschedules the
 * timer and drops the callback. fire() copies the callback pointer under m_callbackMutex and runs
 * it outside that lock, so an invalidate() that races with a fire cannot destroy the callback
 * while it runs.
 */
#include "platform/runloop/Timer.h"

#include "platform/runloop/Clock.h"
#include "platform/runloop/MainThread.h"
#include "platform/runloop/RunLoop.h"
#include "platform/runloop/TimerQueue.h"

#include <algorithm>

namespace platform {

Mutex Timer::s_schedulingMutex;

namespace {

std::chrono::milliseconds clampedInterval(std::chrono::milliseconds interval, Repeats repeats)
{
    // A repeating timer of zero interval would fire on every loop turn and starve everything else.
    const auto minimum =
        repeats == Repeats::Yes ? std::chrono::milliseconds(1) : std::chrono::milliseconds(0);
    return std::max(interval, minimum);
}

} // namespace

std::shared_ptr<Timer> Timer::scheduled(std::chrono::milliseconds interval, Repeats repeats,
                                        Callback callback)
{
    auto timer = std::make_shared<Timer>(PrivateTag{}, interval, repeats, std::move(callback));
    // With the clock at 1,000,000 and a 250 ms interval, the first deadline is 1,000,250.
    const int64_t deadline = Clock::current().monotonicMilliseconds() + timer->m_interval.count();
    RunLoop::main().timers().schedule(*timer, deadline);
    return timer;
}

Timer::Timer(PrivateTag, std::chrono::milliseconds interval, Repeats repeats, Callback callback)
    : m_interval(clampedInterval(interval, repeats)), m_repeats(repeats),
      m_callback(std::make_shared<Callback>(std::move(callback)))
{
}

void Timer::invalidate()
{
    // Only the call that flips the flag from true goes on, so repeated or concurrent calls
    // unschedule once.
    if (!m_isValid.exchange(false, std::memory_order_acq_rel))
        return;
    // Keep ourselves alive: unscheduling may drop the queue's reference, the last one.
    auto protector = shared_from_this();
    RunLoop::main().timers().unschedule(*this);
    std::shared_ptr<Callback> released;
    {
        MutexLocker lock(m_callbackMutex);
        // released lives until the function ends, so the callback and its captures are destroyed
        // after m_callbackMutex is unlocked, or later if a fire still holds its copy.
        released = std::move(m_callback);
    }
}

void Timer::fire()
{
    MAIN_THREAD_ONLY();
    std::shared_ptr<Callback> callback;
    {
        MutexLocker lock(m_callbackMutex);
        callback = m_callback;
    }
    // Checks for an invalidated timer, a dropped callback, and an empty std::function.
    if (!isValid() || !callback || !*callback)
        return;
    // The callback may drop the last outside reference to this timer (or invalidate it).
    auto protector = shared_from_this();
    (*callback)(*this);
    // A repeating timer's schedule is left untouched; only a one-shot timer is ended here.
    if (m_repeats == Repeats::No)
        invalidate();
}

void Timer::setTolerance(std::chrono::milliseconds tolerance)
{
    // Negative tolerance is stored as 0, meaning none.
    m_toleranceMilliseconds.store(std::max<int64_t>(tolerance.count(), 0), std::memory_order_relaxed);
}

std::chrono::milliseconds Timer::tolerance() const
{
    return std::chrono::milliseconds(m_toleranceMilliseconds.load(std::memory_order_relaxed));
}

int64_t Timer::fireDate() const
{
    return RunLoop::main().timers().deadlineOf(*this);
}

} // namespace platform
