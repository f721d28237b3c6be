/*
 * Keeps the refresh interval within its floor and replaces the one-shot reload timer. Each
 * schedule first tears down any timer left from before, so at most one is pending.
 */
#include "ads/loading/DVASlotReloadTimer.h"

#include "ads/foundation/DVABlockTimer.h"
#include "platform/runloop/MainThread.h"

#include <cmath>

namespace ads {

namespace {

// Seconds below which a server's refresh rate turns refresh off.
constexpr double kMinimumReloadInterval = 1.0;

} // namespace

// For example, 0.5 s becomes 0, which turns refresh off, while 30 s stays 30. Infinity passes this
// floor, but schedule refuses it.
void DVASlotReloadTimer::setInterval(double seconds)
{
    MAIN_THREAD_ONLY();
    // NaN fails the comparison too.
    m_interval = seconds >= kMinimumReloadInterval ? seconds : 0;
}

void DVASlotReloadTimer::schedule()
{
    MAIN_THREAD_ONLY();
    // Deactivating before the checks means a refused schedule also leaves no earlier timer
    // running.
    deactivate();
    if (!m_reloadable || !m_host.slotHasAttemptedAnAdRequestAtLeastOnce() || !std::isfinite(m_interval) ||
        m_interval <= 0)
        return;
    m_timer = DVACreateBlockTimer(
        platform::Repeats::No,
        [weakSelf = platform::WeakPtr<DVASlotReloadTimer>(this)](platform::Timer&) {
            // A timer that fires after this object is gone finds no self and reloads nothing.
            if (auto* self = weakSelf.get())
                self->m_host.reloadCurrentRequest();
        },
        m_interval, 0);
}

void DVASlotReloadTimer::deactivate()
{
    MAIN_THREAD_ONLY();
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
}

} // namespace ads
