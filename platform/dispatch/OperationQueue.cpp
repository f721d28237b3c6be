#include "platform/dispatch/OperationQueue.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/WorkerPool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace platform {

struct OperationQueue::State : std::enable_shared_from_this<State> {
    // Starts waiting operations while the limit allows. The started job holds the state, so
    // operations outlive the OperationQueue object.
    void startOperations(std::unique_lock<std::mutex>&)
    {
        while (!isSuspended && !waiting.empty() &&
               (maxConcurrent == defaultMaxConcurrentOperationCount || running < maxConcurrent)) {
            ++running;
            WorkerPool::shared().submit(
                QualityOfService::Default,
                [state = shared_from_this(), operation = std::move(waiting.front())]() mutable {
                    // Released before the operation counts as finished, so waiters see its captures gone.
                    std::exchange(operation, nullptr)();
                    std::unique_lock lock(state->mutex);
                    --state->running;
                    state->startOperations(lock);
                    if (state->running == 0 && state->waiting.empty())
                        state->allFinished.notify_all();
                });
            waiting.pop_front();
        }
    }

    std::mutex mutex;
    std::condition_variable allFinished;
    std::deque<std::function<void()>> waiting;
    int running = 0;
    int maxConcurrent = defaultMaxConcurrentOperationCount;
    bool isSuspended = false;
};

OperationQueue::OperationQueue() : m_state(std::make_shared<State>()) {}

OperationQueue::~OperationQueue() = default;

void OperationQueue::addOperation(std::function<void()> operation)
{
    if (!operation)
        return;
    std::unique_lock lock(m_state->mutex);
    m_state->waiting.push_back(std::move(operation));
    m_state->startOperations(lock);
}

void OperationQueue::setSuspended(bool suspended)
{
    std::unique_lock lock(m_state->mutex);
    if (m_state->isSuspended == suspended)
        return;
    m_state->isSuspended = suspended;
    m_state->startOperations(lock);
}

bool OperationQueue::isSuspended() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->isSuspended;
}

void OperationQueue::setMaxConcurrentOperationCount(int count)
{
    std::unique_lock lock(m_state->mutex);
    m_state->maxConcurrent = count == defaultMaxConcurrentOperationCount ? count : std::max(count, 1);
    m_state->startOperations(lock);
}

int OperationQueue::maxConcurrentOperationCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->maxConcurrent;
}

size_t OperationQueue::operationCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->waiting.size() + static_cast<size_t>(m_state->running);
}

void OperationQueue::waitUntilAllOperationsAreFinished()
{
    WorkerPool::BlockingScope blocking;
    std::unique_lock lock(m_state->mutex);
    m_state->allFinished.wait(lock, [&] { return m_state->running == 0 && m_state->waiting.empty(); });
}

} // namespace platform
