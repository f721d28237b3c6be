#pragma once

namespace platform {

// How many of this process's descendants are the web engine's page processes (grandchildren, under
// their sandbox), read from /proc.
int runningWebProcesses();

} // namespace platform
