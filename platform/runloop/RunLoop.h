#pragma once

#include "platform/foundation/Mutex.h"
#include "platform/runloop/Cancellable.h"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

struct _GMainLoop;

// The main run loop: GLib's default main context, iterated by the main thread. Timers, main-queue
// tasks, network I/O and window events are all sources on it.
//
// RunLoop::main() is one object for the life of the process (never destroyed, so work posted
// while the process exits finds it). run(), runOnce() and performAfterDelay's actions belong to the
// main thread; stop(), isMainThread() and performAfterDelay() may be called from any thread.

namespace platform {

class TimerQueue;

class RunLoop {
public:
    static RunLoop& main();

    // Runs the loop until stop(). Calls nest: stop() ends the innermost run().
    void run();
    // Ends the innermost run(); does nothing when no run() is active.
    void stop();
    // One iteration; with `mayBlock` waits for a source to become ready. Answers whether anything
    // was dispatched.
    bool runOnce(bool mayBlock);

    static bool isMainThread();

    // Runs `action` once on the main thread after `delay` on the current clock. Fire and forget:
    // keep the answer only to cancel. An empty action is ignored.
    Cancellable performAfterDelay(std::chrono::milliseconds delay, std::function<void()> action);

    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

private:
    friend class Timer;
    friend class ManualClock;
    friend class ScopedManualClock;

    RunLoop();
    TimerQueue& timers() { return *m_timers; }

    std::unique_ptr<TimerQueue> m_timers;
    Mutex m_runningLoopsMutex;
    std::vector<_GMainLoop*> m_runningLoops GUARDED_BY(m_runningLoopsMutex);
};

} // namespace platform
