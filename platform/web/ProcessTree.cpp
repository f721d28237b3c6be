/*
 * Walks /proc depth-first: for each thread of a process it reads the ids in that thread's children
 * file and recurses into each, so every child comes right before its own descendants.
 */
#include "platform/web/ProcessTree.h"

#include <filesystem>
#include <fstream>

namespace platform {

namespace {

void addDescendants(const std::string& pid, std::vector<std::string>& descendants)
{
    std::error_code error;
    // With the error_code overload, a process that has already exited adds nothing instead of
    // throwing.
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + pid + "/task", error)) {
        std::ifstream children(task.path() / "children");
        std::string child;
        while (children >> child) {
            descendants.push_back(child);
            addDescendants(child, descendants);
        }
    }
}

} // namespace

std::vector<std::string> descendantProcesses(const std::string& pid)
{
    std::vector<std::string> descendants;
    addDescendants(pid, descendants);
    return descendants;
}

int runningWebProcesses()
{
    int count = 0;
    for (const auto& pid : descendantProcesses()) {
        std::ifstream comm("/proc/" + pid + "/comm");
        std::string name;
        std::getline(comm, name);
        // The kernel cuts comm to fifteen characters, so the name is matched by that cut prefix.
        count += name.starts_with("WebKitWebProces") ? 1 : 0;
    }
    return count;
}

} // namespace platform
