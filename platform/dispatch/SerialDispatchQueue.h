#pragma once

#include "platform/dispatch/DispatchQueue.h"

#include <deque>
#include <mutex>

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
    void drain();
    void scheduleDrain();

    std::mutex m_mutex;
    std::deque<std::function<void()>> m_tasks;
    bool m_isDrainScheduled = false;
};

} // namespace platform
