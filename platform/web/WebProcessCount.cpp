/*
 * Counts WebKit web processes among this process's descendants by walking /proc. Each thread's
 * children file lists child pids, and each child is counted when its comm name matches, then
 * searched in turn.
 */
#include "platform/web/WebProcessCount.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace platform {

namespace {

int webProcessesUnder(const std::string& pid)
{
    int count = 0;
    std::error_code error;
    // The error_code overload turns a process that has vanished into an empty walk instead of an
    // exception.
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + pid + "/task", error)) {
        std::ifstream children(task.path() / "children");
        std::string child;
        while (children >> child) {
            std::ifstream comm("/proc/" + child + "/comm");
            std::string name;
            std::getline(comm, name);
            // Linux cuts comm names to 15 characters, which is why only a prefix is matched.
            count += (name.starts_with("WebKitWebProces") ? 1 : 0) + webProcessesUnder(child);
        }
    }
    return count;
}

} // namespace

int runningWebProcesses()
{
    return webProcessesUnder("self");
}

} // namespace platform
