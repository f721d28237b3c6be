#pragma once

#include "platform/dispatch/DispatchQueue.h"

// Internal to platform/dispatch: a concurrent queue. async() hands each task straight to the worker
// pool at the queue's quality; sync() runs the task on the calling thread, as nothing orders it
// against the queue's other tasks. A thread-local marks the queue whose task a thread is running. Four
// instances for the process, never destroyed.

namespace platform {

class GlobalDispatchQueue final : public DispatchQueue {
public:
    GlobalDispatchQueue(std::string label, QualityOfService quality);

private:
    void enqueue(std::function<void()> task) override;
    void runAndWait(std::function<void()> task) override;
    bool isCurrent() const override;
};

} // namespace platform
