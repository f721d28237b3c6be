#pragma once

#include "platform/runloop/Timer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>

struct _GSource;

// Internal to platform/runloop: the main run loop's scheduled timers, ordered by deadline, and
// the one GLib source on the default main context that fires them.
//
// The run loop owns the queue and the queue owns its source (removed on destruction). The queue
// owns a strong reference to every scheduled timer. schedule() and unschedule() may be called from
// any thread (they wake the main context); firing happens on the main thread.
//
// With a real clock the source's poll timeout is the earliest wake-up (a deadline plus its timer's
// tolerance), and that wake-up fires every timer already due, so timers with tolerance share it.
// With a manual clock the source never waits on real time: it fires timers that are due on the
// manual clock, and ManualClock::advance() steps the clock through the deadlines.

namespace platform {

class TimerQueue {
public:
    TimerQueue();
    ~TimerQueue();

    TimerQueue(const TimerQueue&) = delete;
    TimerQueue& operator=(const TimerQueue&) = delete;

    void schedule(Timer& timer, int64_t deadline);
    void unschedule(Timer& timer);
    int64_t deadlineOf(const Timer& timer) const;

    std::optional<int64_t> earliestDeadline() const;

    // Fires, in deadline order, the timers due on the current clock that were scheduled before this
    // call began; one scheduled by a callback waits for the next pass, so a callback that keeps
    // scheduling zero-delay timers cannot starve the loop.
    void fireDueTimers();

    // Keeps every timer's remaining time when the current clock is replaced.
    void shiftDeadlines(int64_t delta);

    // The source's prepare and check steps: whether a wake-up is due, and if not, how long to wait.
    bool isWakeUpDue(int* timeoutMilliseconds) const;

private:
    using Key = std::pair<int64_t, uint64_t>;

    std::shared_ptr<Timer> takeNextDue(uint64_t sequenceLimit);
    void insert(std::shared_ptr<Timer> timer, int64_t deadline);

    std::map<Key, std::shared_ptr<Timer>> m_timers GUARDED_BY(Timer::s_schedulingMutex);
    uint64_t m_nextSequence GUARDED_BY(Timer::s_schedulingMutex) = 1;
    _GSource* m_source = nullptr;
};

} // namespace platform
