#pragma once

// For tests of the script-only engine (platform_web_testsupport): the script hosts this process has
// started that are still running, what a process has mapped, and the CPU they spend. Read from /proc;
// any thread unless said otherwise.

#include "platform/runloop/TestSupport.h"

#include <chrono>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

// The children of this process that run the script host and have not ended.
inline std::vector<pid_t> runningScriptHostsForTesting()
{
    std::vector<pid_t> hosts;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return hosts;
    while (auto* task = readdir(tasks)) {
        std::ifstream children(std::string("/proc/self/task/") + task->d_name + "/children");
        pid_t child = 0;
        while (children >> child) {
            std::ifstream status("/proc/" + std::to_string(child) + "/stat");
            std::string pid, name, state;
            status >> pid >> name >> state;
            if (name == "(tpc-script-host)" && state != "Z")
                hosts.push_back(child);
        }
    }
    closedir(tasks);
    return hosts;
}

// Whether the process has a library of this file name mapped.
inline bool isMappedForTesting(const std::string& process, const std::string& library)
{
    std::ifstream maps("/proc/" + process + "/maps");
    std::string text{std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>()};
    return text.find("/" + library) != std::string::npos;
}

// The CPU time this process (every thread) and its script hosts spend while the main loop waits for
// `window` of real time, blocked as the app's loop is when nothing is due: about the whole window
// while a page's script spins, next to nothing once nothing of the page runs. CPU time, not real time,
// so a loaded machine makes a spinning script look idler, never an idle one busier. Main thread only.
inline std::chrono::nanoseconds cpuTimeSpentWhileTheMainLoopWaits(std::chrono::milliseconds window)
{
    auto spent = [](clockid_t clock) {
        timespec time{};
        if (clock_gettime(clock, &time) != 0)
            return std::chrono::nanoseconds(0);
        return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
    };
    // Each host by its pid: one that starts during the window counts from its start, one that ends
    // during it counts nothing.
    auto snapshot = [&] {
        std::map<pid_t, std::chrono::nanoseconds> times{{0, spent(CLOCK_PROCESS_CPUTIME_ID)}};
        for (pid_t host : runningScriptHostsForTesting()) {
            clockid_t clock;
            if (clock_getcpuclockid(host, &clock) == 0)
                times[host] = spent(clock);
        }
        return times;
    };
    auto before = snapshot();
    blockUntil([] { return false; }, window);
    std::chrono::nanoseconds total{0};
    for (const auto& [pid, time] : snapshot()) {
        auto earlier = before.find(pid);
        total += time - (earlier == before.end() ? std::chrono::nanoseconds(0) : earlier->second);
    }
    return total;
}

} // namespace platform
