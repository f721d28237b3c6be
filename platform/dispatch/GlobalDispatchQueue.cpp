/*
 * Runs every task through runAs, which marks in a thread-local the global queue the thread is
 * running, so isCurrent() can answer. async goes to the worker pool, and sync runs on the caller.
 */
#include "platform/dispatch/GlobalDispatchQueue.h"

#include "platform/dispatch/WorkerPool.h"

#include <utility>

namespace platform {

namespace {

thread_local const GlobalDispatchQueue* t_runningGlobalQueue = nullptr;

void runAs(const GlobalDispatchQueue* queue, const std::function<void()>& task)
{
    // Putting the outer value back lets a sync() on one global queue from inside another leave the
    // outer mark in place.
    const GlobalDispatchQueue* outerQueue = std::exchange(t_runningGlobalQueue, queue);
    task();
    t_runningGlobalQueue = outerQueue;
}

} // namespace

GlobalDispatchQueue::GlobalDispatchQueue(std::string label, QualityOfService quality)
    : DispatchQueue(std::move(label), quality)
{
}

void GlobalDispatchQueue::enqueue(std::function<void()> task)
{
    WorkerPool::shared().submit(qualityOfService(), [this, task = std::move(task)] { runAs(this, task); });
}

void GlobalDispatchQueue::runAndWait(std::function<void()> task)
{
    runAs(this, task);
}

bool GlobalDispatchQueue::isCurrent() const
{
    return t_runningGlobalQueue == this;
}

} // namespace platform
