#pragma once

#include "platform/foundation/Mutex.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

// A timer on the main run loop: runs its callback on the main thread once, or every interval,
// until invalidated.
//
// Ownership: the run loop keeps a scheduled timer alive while it is valid and lets go of it when
// it is invalidated (a one-shot timer invalidates itself after firing). Invalidation also drops the
// callback, so anything it captured goes with it. A timer must never keep its target alive: the
// callback captures its target weakly (std::weak_ptr or WeakPtr) and checks it before use. A caller
// that wants to invalidate a timer later keeps the returned shared_ptr.
//
// Threads: scheduled(), invalidate(), setTolerance() and the getters may be called from any thread;
// the callback always runs on the main thread. After invalidate() returns on the main thread the
// callback never runs again; invalidated from another thread, a callback already running finishes.
//
// Timing follows Clock::current(). A repeating timer keeps to its original schedule: when the loop
// was too busy to fire on time, missed fires are skipped and the next one lands on the schedule's
// next step after now (it never fires twice in a row to catch up). Tolerance lets the loop fire a
// timer up to that much late so nearby timers share one wake-up; under a manual clock timers fire
// at their exact deadlines.

namespace platform {

enum class Repeats { No, Yes };

class TimerQueue;

class Timer : public std::enable_shared_from_this<Timer> {
    struct PrivateTag {};

public:
    using Callback = std::function<void(Timer&)>;

    // Schedules on the main run loop, whatever the calling thread. The first fire is `interval`
    // from now. A repeating timer's interval is at least 1 ms; a negative one-shot delay counts as 0
    // (it fires on the loop's next turn).
    static std::shared_ptr<Timer> scheduled(std::chrono::milliseconds interval, Repeats repeats,
                                            Callback callback);

    Timer(PrivateTag, std::chrono::milliseconds interval, Repeats repeats, Callback callback);

    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Stops the timer for good and releases its callback. Safe to call more than once, and from
    // inside the callback.
    void invalidate();
    bool isValid() const { return m_isValid.load(std::memory_order_acquire); }

    // Runs the callback now, on the main thread, without changing a repeating timer's schedule; a
    // one-shot timer is invalidated afterwards. Does nothing once the timer is invalid.
    void fire();

    std::chrono::milliseconds interval() const { return m_interval; }
    bool repeats() const { return m_repeats == Repeats::Yes; }

    // Zero or negative means none.
    void setTolerance(std::chrono::milliseconds tolerance);
    std::chrono::milliseconds tolerance() const;

    // The next deadline in Clock::monotonicMilliseconds() of the current clock; for an invalid timer
    // the last one it had.
    int64_t fireDate() const;

private:
    friend class TimerQueue;

    const std::chrono::milliseconds m_interval;
    const Repeats m_repeats;
    std::atomic<bool> m_isValid{true};
    std::atomic<int64_t> m_toleranceMilliseconds{0};

    // Scheduling state, owned by the TimerQueue. The process has one queue (the main run loop's),
    // so one lock guards every timer's scheduling state and the queue's own.
    static Mutex s_schedulingMutex;
    int64_t m_deadline GUARDED_BY(s_schedulingMutex) = 0;
    uint64_t m_sequence GUARDED_BY(s_schedulingMutex) = 0;
    bool m_isScheduled GUARDED_BY(s_schedulingMutex) = false;

    // Shared so a fire in progress keeps the callback alive while invalidate() drops it.
    mutable Mutex m_callbackMutex;
    std::shared_ptr<Callback> m_callback GUARDED_BY(m_callbackMutex);
};

} // namespace platform
