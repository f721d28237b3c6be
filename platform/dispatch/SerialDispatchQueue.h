#pragma once

#include "platform/dispatch/DispatchQueue.h"

#include "platform/foundation/Mutex.h"

#include <deque>

// Internal to platform/dispatch: a serial queue on the shared worker pool. At most one drain job
// for the queue is in the pool at a time, and it runs the tasks in posting order; the job holds a
// strong reference, so pending tasks outlive the queue's owner. Thread-safe.

namespace platform {

class SerialDispatchQueue final : public DispatchQueue {
public:
    SerialDispatchQueue(std::string label, QualityOfService quality);

private:
    void enqueue(std::function<void()> task) override;
    void runAndWait(std::function<void()> task) override;
    void runAndWaitHereWhenIdle(std::function<void()> task) override;
    void runHereWhenIdleOrEnqueue(std::function<void()> task) override;
    // Runs the task as the queue's own once claimIfIdle() said yes, then lets the queue go on.
    void runClaimed(const std::function<void()>& task) EXCLUDES(m_mutex);
    // Whether the caller may run a task as the queue's own: then drains are held off until it is done.
    bool claimIfIdle() EXCLUDES(m_mutex);
    bool isCurrent() const override;
    void drain() EXCLUDES(m_mutex);
    // Called by whoever set m_isDrainScheduled, or by the drain that goes on.
    void scheduleDrain() EXCLUDES(m_mutex);

    Mutex m_mutex;
    std::deque<std::function<void()>> m_tasks GUARDED_BY(m_mutex);
    bool m_isDrainScheduled GUARDED_BY(m_mutex) = false;
};

} // namespace platform
