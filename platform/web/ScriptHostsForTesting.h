#pragma once

// For tests of the script-only engine (platform_web_testsupport): the script hosts this process has
// started that are still running, and what a process has mapped. Read from /proc; any thread.

#include <dirent.h>
#include <fstream>
#include <iterator>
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

} // namespace platform
