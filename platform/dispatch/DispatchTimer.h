#pragma once

#include "platform/runloop/Timer.h"

#include <chrono>
#include <functional>
#include <memory>

// A timer whose handler runs on a dispatch queue: once after `interval`, or every `interval`,
// until cancelled. It starts when constructed.
//
// The owner holds the DispatchTimer (usually as a member) and destroying it cancels, so the timer
// never outlives its owner; a handler that touches the owner from a worker queue should still hold
// it weakly. Timing follows the current Clock (a run-loop timer on the main loop does the waiting).
// A repeating timer's fires coalesce while its queue is busy: at most one handler run is waiting on
// the queue at a time, and fires that find one waiting are dropped.
//
// Threads: construct, cancel and destroy on any thread. After cancel() returns no handler run
// starts; one already running on the queue finishes.

namespace platform {

class DispatchQueue;

class DispatchTimer {
public:
    DispatchTimer(DispatchQueue& queue, std::chrono::milliseconds interval, Repeats repeats,
                  std::function<void()> handler);
    ~DispatchTimer();

    DispatchTimer(const DispatchTimer&) = delete;
    DispatchTimer& operator=(const DispatchTimer&) = delete;

    void cancel();
    bool isCancelled() const;

private:
    struct State;

    std::shared_ptr<State> m_state;
    std::shared_ptr<Timer> m_timer;
};

} // namespace platform
