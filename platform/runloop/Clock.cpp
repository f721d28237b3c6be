#include "platform/runloop/Clock.h"

#include <glib.h>
#include <time.h>

namespace platform {

namespace {

std::atomic<Clock*> s_installedClock{nullptr};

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

} // namespace platform
