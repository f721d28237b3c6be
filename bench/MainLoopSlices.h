// Iterates the main loop as GLib's own loop does, timing only the dispatch of each turn (the work the
// main thread does, not its waiting), so a benchmark can tell the longest slice the UI thread was busy.
// Main thread only; shared by the benchmark programs that report main-thread slices.
#pragma once

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace bench {

// Runs the main loop until `done` holds or the watchdog passes; answers the longest dispatch in
// milliseconds (negative when the watchdog passed first).
inline double longestMainLoopSlice(const std::function<bool()>& done,
                                   std::chrono::milliseconds watchdog = std::chrono::seconds(10))
{
    GMainContext* context = g_main_context_default();
    g_main_context_acquire(context);
    auto deadline = std::chrono::steady_clock::now() + watchdog;
    double longest = 0;
    std::vector<GPollFD> fds(16);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            longest = -1;
            break;
        }
        gint priority = 0;
        g_main_context_prepare(context, &priority);
        gint timeout = 0;
        gint count = 0;
        while ((count = g_main_context_query(context, priority, &timeout, fds.data(),
                                             static_cast<gint>(fds.size()))) > static_cast<gint>(fds.size()))
            fds.resize(static_cast<std::size_t>(count));
        // Wake at least every 50 ms to look at the watchdog.
        timeout = timeout < 0 ? 50 : std::min(timeout, 50);
        g_poll(fds.data(), static_cast<guint>(count), timeout);
        if (!g_main_context_check(context, priority, fds.data(), count))
            continue;
        auto begin = std::chrono::steady_clock::now();
        g_main_context_dispatch(context);
        longest = std::max(
            longest,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
    }
    g_main_context_release(context);
    return longest;
}

} // namespace bench
