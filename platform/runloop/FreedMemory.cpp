#include "platform/runloop/FreedMemory.h"

#include "platform/runloop/Clock.h"
#include "platform/runloop/MainThread.h"
#include "platform/runloop/Timer.h"

#include <malloc.h>

namespace platform {

void limitAllocatorPools()
{
    mallopt(M_ARENA_MAX, 2);
}

void releaseFreedMemory()
{
    malloc_trim(0);
}

FreedMemoryRelease::FreedMemoryRelease(std::chrono::milliseconds quietSpell, std::function<void()> release)
    : m_quietSpell(quietSpell), m_release(std::move(release))
{
}

FreedMemoryRelease::~FreedMemoryRelease()
{
    if (m_timer)
        m_timer->invalidate();
}

void FreedMemoryRelease::noteActivity()
{
    MAIN_THREAD_ONLY();
    m_lastActivity = Clock::current().monotonicMilliseconds();
    // A frame at a time while the app is busy: the pending check looks again when it comes due,
    // rather than a timer made anew for each.
    if (!m_timer)
        scheduleCheck(m_quietSpell);
}

void FreedMemoryRelease::scheduleCheck(std::chrono::milliseconds delay)
{
    m_timer = Timer::scheduled(delay, Repeats::No, [release = WeakPtr<FreedMemoryRelease>(this)](Timer&) {
        if (release)
            release->check();
    });
}

void FreedMemoryRelease::check()
{
    auto quietFor = std::chrono::milliseconds(Clock::current().monotonicMilliseconds() - m_lastActivity);
    if (quietFor < m_quietSpell)
        return scheduleCheck(m_quietSpell - quietFor);
    m_timer.reset();
    m_release();
}

} // namespace platform
