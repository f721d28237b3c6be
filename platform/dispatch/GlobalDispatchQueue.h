#pragma once

#include "platform/dispatch/DispatchQueue.h"

// Internal to platform/dispatch: a concurrent queue. async() hands each task straight to the worker
// pool at the queue's quality; sync() runs the task on the calling thread, as nothing orders it
// against the queue's other tasks. Four instances for the process, never destroyed.

namespace platform {

class GlobalDispatchQueue final : public DispatchQueue {
public:
    GlobalDispatchQueue(std::string label, QualityOfService quality);

private:
    void enqueue(std::function<void()> task) override;
    void runAndWait(std::function<void()> task) override;
};

} // namespace platform
