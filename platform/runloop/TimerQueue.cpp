/*
 * Keeps the main run loop's timers in a map ordered by deadline and then by a scheduling sequence
 * number, and drives them from one custom GLib source on the default context. Any thread can add
 * or remove timers under Timer::s_schedulingMutex, and the queue holds a shared_ptr to each
 * scheduled timer. GLib calls prepare and check, which both ask isWakeUpDue() whether to fire now
 * or how long to wait. It then calls dispatch, which runs fireDueTimers(). That loop takes one due
 * timer at a time through takeNextDue() and calls it with the lock released, so a callback may
 * schedule or invalidate timers.
 */
#include "platform/runloop/TimerQueue.h"

#include "platform/runloop/Clock.h"
#include "platform/runloop/MainThread.h"
#include "platform/runloop/RunLoop.h"
#include "platform/runloop/Timer.h"

#include <algorithm>
#include <glib.h>
#include <limits>

namespace platform {

namespace {

// GLib allocates this whole struct in g_source_new, with the GSource first, so a GSource* can be
// cast back to it.
struct TimerSource {
    GSource base;
    TimerQueue* queue;
};

TimerQueue& queueOf(GSource* source)
{
    // The queue may have been built on another thread. Passing through RunLoop::main()'s guarded
    // initialisation lets a thread sanitizer see that it was built first; GLib's locks are invisible to it.
    RunLoop::main();
    return *reinterpret_cast<TimerSource*>(source)->queue;
}

// Prepare step: a false result with a timeout in milliseconds becomes GLib's poll limit, and -1
// means wait with no time limit.
gboolean prepareTimerSource(GSource* source, gint* timeout)
{
    return queueOf(source).isWakeUpDue(timeout);
}

// Check step after polling: only the due answer matters here, so the timeout is discarded.
gboolean checkTimerSource(GSource* source)
{
    int unusedTimeout = -1;
    return queueOf(source).isWakeUpDue(&unusedTimeout);
}

gboolean dispatchTimerSource(GSource* source, GSourceFunc, gpointer)
{
    // Returning G_SOURCE_CONTINUE keeps the source attached for the queue's whole lifetime.
    queueOf(source).fireDueTimers();
    return G_SOURCE_CONTINUE;
}

// Only prepare, check and dispatch are given; finalize and the closure slots stay null.
GSourceFuncs s_timerSourceFuncs = {
    prepareTimerSource, checkTimerSource, dispatchTimerSource, nullptr, nullptr, nullptr};

// Example: deadline 100, interval 2, now 107: 102 is not past 107, so the result is 100 + 2 * (7 /
// 2 + 1) = 108. The result is always later than now.
int64_t nextDeadlineAfter(int64_t deadline, int64_t interval, int64_t now)
{
    // Stay on the original schedule and skip the steps that have already passed.
    if (deadline + interval > now)
        return deadline + interval;
    return deadline + interval * ((now - deadline) / interval + 1);
}

} // namespace

TimerQueue::TimerQueue()
{
    // The size passed is the full TimerSource, so the queue field after the GSource has room.
    m_source = g_source_new(&s_timerSourceFuncs, sizeof(TimerSource));
    reinterpret_cast<TimerSource*>(m_source)->queue = this;
    g_source_set_name(m_source, "platform run-loop timers");
    // A callback may spin the loop (a test helper, a modal wait); timers keep firing inside it.
    g_source_set_can_recurse(m_source, TRUE);
    // A null context attaches to GLib's default main context, the one the main run loop iterates.
    g_source_attach(m_source, nullptr);
}

TimerQueue::~TimerQueue()
{
    // Destroying detaches the source from the context, and unref then drops the reference that
    // g_source_new returned.
    g_source_destroy(m_source);
    g_source_unref(m_source);
}

void TimerQueue::schedule(Timer& timer, int64_t deadline)
{
    insert(timer.shared_from_this(), deadline);
    // A main loop blocked in poll keeps its old timeout, so a wake-up from another thread makes it
    // run prepare again and see the new deadline.
    if (!isMainThread())
        g_main_context_wakeup(nullptr);
}

void TimerQueue::insert(std::shared_ptr<Timer> timer, int64_t deadline)
{
    MutexLocker lock(Timer::s_schedulingMutex);
    // The old entry must go first; otherwise the timer would sit in the map under two keys.
    if (timer->m_isScheduled)
        m_timers.erase({timer->m_deadline, timer->m_sequence});
    timer->m_deadline = deadline;
    // A fresh sequence makes a rescheduled timer fire after every other timer with the same
    // deadline.
    timer->m_sequence = m_nextSequence++;
    timer->m_isScheduled = true;
    m_timers.emplace(Key{deadline, timer->m_sequence}, std::move(timer));
}

void TimerQueue::unschedule(Timer& timer)
{
    // Declared before the lock so the queue's reference is dropped after the lock is released.
    std::shared_ptr<Timer> released;
    MutexLocker lock(Timer::s_schedulingMutex);
    if (!timer.m_isScheduled)
        return;
    timer.m_isScheduled = false;
    // The key is rebuilt from the timer's stored deadline and sequence, which insert and
    // takeNextDue keep in step with the map.
    auto node = m_timers.extract({timer.m_deadline, timer.m_sequence});
    released = std::move(node.mapped());
}

int64_t TimerQueue::deadlineOf(const Timer& timer) const
{
    MutexLocker lock(Timer::s_schedulingMutex);
    // Read under the lock because the loop thread rewrites m_deadline when it reschedules a
    // repeating timer.
    return timer.m_deadline;
}

std::optional<int64_t> TimerQueue::earliestDeadline() const
{
    MutexLocker lock(Timer::s_schedulingMutex);
    if (m_timers.empty())
        return std::nullopt;
    // The map's first key has the smallest deadline.
    return m_timers.begin()->first.first;
}

bool TimerQueue::isWakeUpDue(int* timeoutMilliseconds) const
{
    const Clock& clock = Clock::current();
    const int64_t now = clock.monotonicMilliseconds();
    MutexLocker lock(Timer::s_schedulingMutex);
    *timeoutMilliseconds = -1;
    if (m_timers.empty())
        return false;
    // With a manual clock the timeout stays -1: only a clock step or a wake-up brings the loop
    // back.
    if (clock.isManual()) {
        return m_timers.begin()->first.first <= now;
    }
    // The latest moment the earliest-dying timer allows; everything due by then shares the wake-up.
    int64_t wakeUp = std::numeric_limits<int64_t>::max();
    // Example: A has deadline 10 and tolerance 50, and B has deadline 40 and tolerance 0. A sets
    // the wake-up to 60, and B lowers it to 40. A later key at 40 or beyond stops the scan, so
    // both fire at 40.
    for (const auto& [key, timer] : m_timers) {
        if (key.first >= wakeUp)
            break;
        wakeUp = std::min(wakeUp, key.first + timer->m_toleranceMilliseconds.load(std::memory_order_relaxed));
    }
    if (wakeUp <= now)
        return true;
    *timeoutMilliseconds = static_cast<int>(std::min<int64_t>(wakeUp - now, std::numeric_limits<int>::max()));
    return false;
}

std::shared_ptr<Timer> TimerQueue::takeNextDue(uint64_t sequenceLimit)
{
    const int64_t now = Clock::current().monotonicMilliseconds();
    MutexLocker lock(Timer::s_schedulingMutex);
    auto entry = std::find_if(m_timers.begin(), m_timers.end(), [&](const auto& candidate) {
        // Stops at the first timer not yet due, or at the first due timer scheduled before this
        // pass. Timers with a sequence at or above the limit were added during the pass and are
        // skipped.
        return candidate.first.first > now || candidate.first.second < sequenceLimit;
    });
    if (entry == m_timers.end() || entry->first.first > now)
        return nullptr;
    auto timer = std::move(entry->second);
    // The shared_ptr was moved out before the erase, so the caller now owns the reference.
    m_timers.erase(entry);
    timer->m_isScheduled = false;
    if (timer->m_repeats == Repeats::Yes) {
        // Rescheduled before the callback runs, so invalidating from inside the callback sticks.
        const int64_t deadline = nextDeadlineAfter(timer->m_deadline, timer->m_interval.count(), now);
        timer->m_deadline = deadline;
        timer->m_sequence = m_nextSequence++;
        timer->m_isScheduled = true;
        m_timers.emplace(Key{deadline, timer->m_sequence}, timer);
    }
    return timer;
}

void TimerQueue::fireDueTimers()
{
    uint64_t sequenceLimit;
    {
        MutexLocker lock(Timer::s_schedulingMutex);
        // Snapshot taken once, so each timer added during this pass, including a repeating timer's
        // new entry, waits for the next dispatch.
        sequenceLimit = m_nextSequence;
    }
    while (auto timer = takeNextDue(sequenceLimit))
        timer->fire();
}

void TimerQueue::shiftDeadlines(int64_t delta)
{
    MutexLocker lock(Timer::s_schedulingMutex);
    std::map<Key, std::shared_ptr<Timer>> shifted;
    // Values are moved out and keys are rebuilt. Sequences stay the same, so ties keep their
    // order. Example: a delta of 1000 moves a deadline of 50 to 1050.
    for (auto& [key, timer] : m_timers) {
        timer->m_deadline = key.first + delta;
        shifted.emplace(Key{timer->m_deadline, key.second}, std::move(timer));
    }
    m_timers = std::move(shifted);
}

} // namespace platform
