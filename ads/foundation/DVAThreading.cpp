/*
 * Implements the thread helpers: a label is the fixed prefix plus a suffix, main-thread work and
 * serial queues are handed straight to the platform, and the shared operation queue is made once.
 */
#include "ads/foundation/DVAThreading.h"

namespace ads {

std::string DVAQueueLabel(std::string_view suffix)
{
    std::string label(kDVAQueueLabelPrefix);
    label.append(suffix);
    return label;
}

void DVARunOnMainThread(std::function<void()> block)
{
    // An empty function is dropped instead of being posted.
    if (!block)
        return;
    platform::runOnMainThread(std::move(block));
}

std::shared_ptr<platform::DispatchQueue> DVACreateDispatchQueueWithQoS(std::string label,
                                                                       platform::QualityOfService quality)
{
    return platform::DispatchQueue::createSerial(std::move(label), quality);
}

platform::OperationQueue& DVASharedOperationQueue()
{
    // Lives until the process ends, as operations may still be running at exit.
    static auto* s_queue = new platform::OperationQueue;
    // A function-local static, so concurrent first calls still make one queue, and every call
    // returns that same one.
    return *s_queue;
}

} // namespace ads
