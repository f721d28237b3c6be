#pragma once

// Runs work on a thread of its own, which exiting the process waits for, since work cut off while the
// libraries tear themselves down would crash. Two kinds, both short (a second at most):
// - a warm-up: one-time set-up a library does the first time it is used (loading modules, reading
//   configuration), done ahead so the main thread does not wait for it on first use;
// - one-off work whose result the main thread takes later (reading and indexing a large file).
// Exit waits for it early in the process's teardown, but statics first made after the process's first
// warm-up or one-off work started may be gone by then: work takes what it needs in its captures.
//
// Any thread; returns at once.

#include <functional>

namespace platform {

void startWarmUp(std::function<void()> work);
void startOneOffWork(std::function<void()> work);

// Runs `makeThread`, which starts a thread, on an idle worker of the dispatch pool when one is free, and
// here at once otherwise. Making a thread costs its maker well over a tenth of a millisecond (its stack
// mapped and first touched, the clone), which the main thread should not pay in the middle of its work.
void makeThreadElsewhereIfIdle(std::function<void()> makeThread);

} // namespace platform
