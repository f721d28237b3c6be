// Iterates the main loop as GLib's own loop does, timing only the dispatch of each turn (the work the
// main thread does, not its waiting), so a benchmark can tell how long the UI thread was busy at a
// stretch and in all. Each slice is timed on the wall clock and on the main thread's CPU clock: on a
// loaded machine the wall clock also counts the time other processes had the core, the CPU clock only
// the work. Main thread only; shared by the benchmark programs that report main-thread slices.
#pragma once

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <limits>
#include <vector>

namespace bench {

struct MainLoopSlices {
    double longestMs{0};
    double totalMs{0};
    double longestCpuMs{0};
    double totalCpuMs{0};
    // How many slices took longer than the limit asked for, on the CPU clock.
    int slicesOverLimit{0};
    // Whether `done` held before the time ran out.
    bool finished{false};
};

inline double threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Runs the main loop until `done` holds or `limit` has passed, counting the slices longer than
// `sliceLimitCpuMs` of the thread's CPU.
inline MainLoopSlices measureMainLoopSlices(const std::function<bool()>& done,
                                            std::chrono::milliseconds limit = std::chrono::seconds(10),
                                            double sliceLimitCpuMs = std::numeric_limits<double>::infinity())
{
    GMainContext* context = g_main_context_default();
    g_main_context_acquire(context);
    auto deadline = std::chrono::steady_clock::now() + limit;
    MainLoopSlices slices;
    std::vector<GPollFD> fds(16);
    while (!(slices.finished = done())) {
        auto now = std::chrono::steady_clock::now();
        if (now > deadline)
            break;
        gint priority = 0;
        g_main_context_prepare(context, &priority);
        gint timeout = 0;
        gint count = 0;
        while ((count = g_main_context_query(context, priority, &timeout, fds.data(),
                                             static_cast<gint>(fds.size()))) > static_cast<gint>(fds.size()))
            fds.resize(static_cast<std::size_t>(count));
        // Wake at least every 50 ms, and at the deadline, to look at the clock.
        auto untilDeadline =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        timeout =
            static_cast<gint>(std::min<long long>(timeout < 0 ? 50 : std::min(timeout, 50), untilDeadline));
        g_poll(fds.data(), static_cast<guint>(count), timeout);
        if (!g_main_context_check(context, priority, fds.data(), count))
            continue;
        auto begin = std::chrono::steady_clock::now();
        double cpuBegin = threadCpuMilliseconds();
        g_main_context_dispatch(context);
        double wall =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        double cpu = threadCpuMilliseconds() - cpuBegin;
        slices.longestMs = std::max(slices.longestMs, wall);
        slices.totalMs += wall;
        slices.longestCpuMs = std::max(slices.longestCpuMs, cpu);
        slices.totalCpuMs += cpu;
        slices.slicesOverLimit += cpu > sliceLimitCpuMs;
    }
    g_main_context_release(context);
    return slices;
}

} // namespace bench
