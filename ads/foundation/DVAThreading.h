#pragma once

// The SDK's smallest thread helpers: running work on the main thread, letting an object die there,
// making the SDK's serial queues and the one shared operation queue. Any thread may call them.

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/runloop/MainThread.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ads {

// Every SDK queue label starts with this, followed by a suffix naming its owner ("network", ...).
inline constexpr std::string_view kDVAQueueLabelPrefix = "com.doruva.ads.";

std::string DVAQueueLabel(std::string_view suffix);

// On the main thread the block runs before the call returns; elsewhere it is posted to the main queue.
void DVARunOnMainThread(std::function<void()> block);

// Off the main thread, hands the last reference to the main queue so the object is destroyed there
// (main-thread-only objects must die on the main thread). On the main thread it just lets go.
template<typename T> void DVAReleaseOnMainThread(std::shared_ptr<T> object)
{
    if (!object || platform::isMainThread())
        return;
    platform::DispatchQueue::main().async([object = std::move(object)] {});
}

// A serial queue with the given label and quality of service.
std::shared_ptr<platform::DispatchQueue>
DVACreateDispatchQueueWithQoS(std::string label,
                              platform::QualityOfService quality = platform::QualityOfService::Default);

// The process-wide operation queue, default settings, made on first use.
platform::OperationQueue& DVASharedOperationQueue();

} // namespace ads
