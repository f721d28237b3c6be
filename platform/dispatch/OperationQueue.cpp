/*
 * Keeps all queue data in a shared State guarded by one mutex. Every change that may free a slot
 * or add work calls startOperations, which hands waiting operations to the worker pool while the
 * limit and suspension allow. Each job holds the State, so destroying the OperationQueue drops
 * only its own reference.
 */
#include "platform/dispatch/OperationQueue.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/WorkerPool.h"
#include "platform/foundation/Mutex.h"

#include <algorithm>
#include <deque>
#include <utility>

namespace platform {

struct OperationQueue::State : std::enable_shared_from_this<State> {
    // Starts waiting operations while the limit allows. The started job holds the state, so
    // operations outlive the OperationQueue object.
    void startOperations() REQUIRES(mutex)
    {
        // With the default -1 there is no limit here; otherwise, with maxConcurrent 3 and 3
        // running, the loop stops until a job finishes.
        while (!isSuspended && !waiting.empty() &&
               (maxConcurrent == defaultMaxConcurrentOperationCount || running < maxConcurrent)) {
            ++running;
            WorkerPool::shared().submit(
                QualityOfService::Default,
                [state = shared_from_this(), operation = std::move(waiting.front())]() mutable {
                    // Released before the operation counts as finished, so waiters see its captures gone.
                    std::exchange(operation, nullptr)();
                    MutexLocker lock(state->mutex);
                    --state->running;
                    // Called by the finishing job itself, under the lock, so the next waiting
                    // operation starts without any other caller.
                    state->startOperations();
                    // Notified only when nothing runs or waits, which is exactly the condition
                    // waitUntilAllOperationsAreFinished loops on.
                    if (state->running == 0 && state->waiting.empty())
                        state->allFinished.notifyAll();
                });
            // Popped after submit, since the lambda has already moved the function out of the
            // front slot.
            waiting.pop_front();
        }
    }

    Mutex mutex;
    ConditionVariable allFinished;
    std::deque<std::function<void()>> waiting GUARDED_BY(mutex);
    int running GUARDED_BY(mutex) = 0;
    int maxConcurrent GUARDED_BY(mutex) = defaultMaxConcurrentOperationCount;
    bool isSuspended GUARDED_BY(mutex) = false;
};

OperationQueue::OperationQueue() : m_state(std::make_shared<State>()) {}

OperationQueue::~OperationQueue() = default;

void OperationQueue::addOperation(std::function<void()> operation)
{
    if (!operation)
        return;
    MutexLocker lock(m_state->mutex);
    m_state->waiting.push_back(std::move(operation));
    m_state->startOperations();
}

void OperationQueue::setSuspended(bool suspended)
{
    MutexLocker lock(m_state->mutex);
    if (m_state->isSuspended == suspended)
        return;
    m_state->isSuspended = suspended;
    m_state->startOperations();
}

bool OperationQueue::isSuspended() const
{
    MutexLocker lock(m_state->mutex);
    return m_state->isSuspended;
}

void OperationQueue::setMaxConcurrentOperationCount(int count)
{
    MutexLocker lock(m_state->mutex);
    // 0 or -5 become 1, -1 stays the default and 4 stays 4; starting again lets a raised limit
    // take effect at once.
    m_state->maxConcurrent = count == defaultMaxConcurrentOperationCount ? count : std::max(count, 1);
    m_state->startOperations();
}

int OperationQueue::maxConcurrentOperationCount() const
{
    MutexLocker lock(m_state->mutex);
    return m_state->maxConcurrent;
}

size_t OperationQueue::operationCount() const
{
    MutexLocker lock(m_state->mutex);
    return m_state->waiting.size() + static_cast<size_t>(m_state->running);
}

void OperationQueue::waitUntilAllOperationsAreFinished()
{
    WorkerPool::BlockingScope blocking;
    MutexLocker lock(m_state->mutex);
    // Rechecked after each wakeup, since new operations may have been added meanwhile.
    while (m_state->running != 0 || !m_state->waiting.empty())
        m_state->allFinished.wait(m_state->mutex);
}

} // namespace platform
