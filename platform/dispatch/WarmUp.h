#pragma once

// Runs one-time set-up on a thread of its own: work a library does the first time it is used (loading
// modules, reading configuration), done ahead so the main thread does not wait for it on first use.
// Exiting the process waits for every warm-up still running, since one cut off while the libraries
// tear themselves down would crash; warm-ups are short and run once per process.
//
// Any thread; returns at once.

#include <functional>

namespace platform {

void startWarmUp(std::function<void()> work);

} // namespace platform
