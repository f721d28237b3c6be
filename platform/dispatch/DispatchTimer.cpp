/*
 * Turns a run-loop Timer into handler runs on a dispatch queue. The timer callback posts each run
 * onto the queue, and both the callback and the run hold the same State, so neither needs the
 * DispatchTimer to still exist. cancel() is checked twice: once when the timer fires and again
 * when a queued run starts.
 */
#include "platform/dispatch/DispatchTimer.h"

#include "platform/dispatch/DispatchQueue.h"

#include <atomic>

namespace platform {

// Shared by the run-loop timer's callback and the handler runs waiting on the queue, so either may
// outlive the DispatchTimer; cancellation is read through it.
struct DispatchTimer::State {
    State(std::shared_ptr<DispatchQueue> targetQueue, std::function<void()> timerHandler)
        : queue(std::move(targetQueue)), handler(std::move(timerHandler))
    {
    }

    const std::shared_ptr<DispatchQueue> queue;
    const std::function<void()> handler;
    std::atomic<bool> isCancelled{false};
    std::atomic<bool> isRunWaiting{false};
};

DispatchTimer::DispatchTimer(DispatchQueue& queue, std::chrono::milliseconds interval, Repeats repeats,
                             std::function<void()> handler)
    : m_state(std::make_shared<State>(queue.shared_from_this(), std::move(handler)))
{
    m_timer = Timer::scheduled(interval, repeats, [state = m_state](Timer&) {
        // exchange(true) tests and claims the waiting slot in one step: with fires at 10, 20 and
        // 30 ms on a busy queue, only the first one posts.
        if (state->isCancelled.load() || state->isRunWaiting.exchange(true))
            return;
        state->queue->async([state] {
            // Cleared before the handler runs, so a fire during a long handler can already post
            // the next run.
            state->isRunWaiting.store(false);
            if (!state->isCancelled.load() && state->handler)
                state->handler();
        });
    });
}

DispatchTimer::~DispatchTimer()
{
    cancel();
}

void DispatchTimer::cancel()
{
    m_state->isCancelled.store(true);
    m_timer->invalidate();
}

bool DispatchTimer::isCancelled() const
{
    return m_state->isCancelled.load();
}

} // namespace platform
