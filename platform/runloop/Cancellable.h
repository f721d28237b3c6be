#pragma once

#include <memory>

// A handle to work scheduled for later (RunLoop::performAfterDelay): cancel() withdraws it if it
// has not run yet. Dropping the handle does not cancel; the work then simply runs when due.
//
// Copyable; any copy may cancel, from any thread. Cancelled on the main thread, the work never
// runs; cancelled from another thread while it is already running, it finishes.

namespace platform {

class Timer;

class Cancellable {
public:
    Cancellable() = default;
    explicit Cancellable(std::weak_ptr<Timer> timer);

    void cancel();
    // True while the work is still waiting to run.
    bool isPending() const;

private:
    std::weak_ptr<Timer> m_timer;
};

} // namespace platform
