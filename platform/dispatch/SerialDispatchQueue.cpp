#include "platform/dispatch/SerialDispatchQueue.h"

#include "platform/dispatch/WorkerPool.h"

namespace platform {

namespace {

// The serial queue whose task this thread is running, for sync() from inside one of its own tasks.
thread_local const SerialDispatchQueue* t_runningSerialQueue = nullptr;

// A busy queue gives its worker back to the pool now and then, so other queues get a turn.
constexpr int tasksPerDrain = 32;

} // namespace

SerialDispatchQueue::SerialDispatchQueue(std::string label, QualityOfService quality)
    : DispatchQueue(std::move(label), quality)
{
}

void SerialDispatchQueue::enqueue(std::function<void()> task)
{
    {
        MutexLocker lock(m_mutex);
        m_tasks.push_back(std::move(task));
        if (m_isDrainScheduled)
            return;
        m_isDrainScheduled = true;
    }
    // Handed to the pool once the lock is let go, so the worker that takes the drain at once does not
    // have to wait for the lock and be woken a second time.
    scheduleDrain();
}

void SerialDispatchQueue::scheduleDrain()
{
    auto self = std::static_pointer_cast<SerialDispatchQueue>(shared_from_this());
    WorkerPool::shared().submit(qualityOfService(), [self = std::move(self)] { self->drain(); });
}

void SerialDispatchQueue::runAndWait(std::function<void()> task)
{
    if (t_runningSerialQueue == this) {
        task();
        return;
    }
    postAndWait(std::move(task));
}

void SerialDispatchQueue::runAndWaitHereWhenIdle(std::function<void()> task)
{
    if (t_runningSerialQueue == this || !claimIfIdle()) {
        runAndWait(std::move(task));
        return;
    }
    runClaimed(task);
}

void SerialDispatchQueue::runHereWhenIdleOrEnqueue(std::function<void()> task)
{
    // From one of the queue's own tasks it waits its turn, after the task that posted it.
    if (t_runningSerialQueue == this || !claimIfIdle()) {
        enqueue(std::move(task));
        return;
    }
    runClaimed(task);
}

void SerialDispatchQueue::runClaimed(const std::function<void()>& task)
{
    const SerialDispatchQueue* outerQueue = t_runningSerialQueue;
    t_runningSerialQueue = this;
    task();
    t_runningSerialQueue = outerQueue;
    bool hasWaitingTasks = false;
    {
        MutexLocker lock(m_mutex);
        hasWaitingTasks = !m_tasks.empty();
        m_isDrainScheduled = hasWaitingTasks;
    }
    // The drain the claim held off, for what was posted meanwhile.
    if (hasWaitingTasks)
        scheduleDrain();
}

bool SerialDispatchQueue::claimIfIdle()
{
    MutexLocker lock(m_mutex);
    if (m_isDrainScheduled || !m_tasks.empty())
        return false;
    m_isDrainScheduled = true;
    return true;
}

bool SerialDispatchQueue::isCurrent() const
{
    return t_runningSerialQueue == this;
}

void SerialDispatchQueue::drain()
{
    const SerialDispatchQueue* outerQueue = t_runningSerialQueue;
    t_runningSerialQueue = this;
    for (int run = 0; run < tasksPerDrain; ++run) {
        std::function<void()> task;
        {
            MutexLocker lock(m_mutex);
            if (m_tasks.empty()) {
                m_isDrainScheduled = false;
                t_runningSerialQueue = outerQueue;
                return;
            }
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
    }
    t_runningSerialQueue = outerQueue;
    scheduleDrain();
}

} // namespace platform
