#pragma once

// This process's descendants, read from /proc: the web engine's page processes are grandchildren,
// under their sandbox; its network process and the script hosts are children.

#include <string>
#include <vector>

namespace platform {

// The ids of every descendant of the process (by default this one), children before their own.
std::vector<std::string> descendantProcesses(const std::string& pid = "self");

// How many of this process's descendants are the web engine's page processes.
int runningWebProcesses();

} // namespace platform
