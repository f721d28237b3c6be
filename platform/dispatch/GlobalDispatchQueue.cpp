#include "platform/dispatch/GlobalDispatchQueue.h"

#include "platform/dispatch/WorkerPool.h"

namespace platform {

GlobalDispatchQueue::GlobalDispatchQueue(std::string label, QualityOfService quality)
    : DispatchQueue(std::move(label), quality)
{
}

void GlobalDispatchQueue::enqueue(std::function<void()> task)
{
    WorkerPool::shared().submit(qualityOfService(), std::move(task));
}

void GlobalDispatchQueue::runAndWait(std::function<void()> task)
{
    task();
}

} // namespace platform
