#include "platform/net/URLProtocol.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Mutex.h"
#include "platform/net/URLSessionDataTask.h"

#include <algorithm>
#include <vector>

namespace platform {

namespace {

struct Registry {
    Mutex mutex;
    std::vector<std::shared_ptr<URLProtocol>> protocols GUARDED_BY(mutex);
};

Registry& registry()
{
    static Registry* instance = new Registry;
    return *instance;
}

} // namespace

// Hands a call to the load's task on the main thread, unless the task is gone or has moved on to another
// load.
void URLProtocolClient::deliver(std::function<void(URLSessionDataTask&)> call) const
{
    runOnMainThread([client = *this, call = std::move(call)] {
        if (auto task = client.currentTask())
            call(*task);
    });
}

std::shared_ptr<URLSessionDataTask> URLProtocolClient::currentTask() const
{
    auto task = m_task.lock();
    return task && task->isCurrentLoad(m_loadIdentifier) ? task : nullptr;
}

URLProtocolClient::URLProtocolClient(std::weak_ptr<URLSessionDataTask> task, std::uint64_t loadIdentifier)
    : m_task(std::move(task)), m_loadIdentifier(loadIdentifier)
{
}

void URLProtocolClient::didReceiveResponse(HTTPURLResponse response) const
{
    deliver([response = std::move(response)](URLSessionDataTask& task) {
        task.loadDidReceiveResponse(response);
    });
}

void URLProtocolClient::didLoadData(std::span<const std::uint8_t> bytes) const
{
    didLoadData(Data(bytes.begin(), bytes.end()));
}

void URLProtocolClient::didLoadData(Data&& bytes) const
{
    // Moved all the way: on the main thread, where the network's chunks arrive, the call runs at once.
    deliver([data = std::move(bytes)](URLSessionDataTask& task) mutable {
        task.loadDidReceiveData(std::move(data));
    });
}

void URLProtocolClient::didFinishLoading() const
{
    deliver([](URLSessionDataTask& task) { task.loadDidFinish(); });
}

void URLProtocolClient::didFailWithError(Error error) const
{
    deliver([error = std::move(error)](URLSessionDataTask& task) { task.loadDidFail(error); });
}

void URLProtocolClient::wasRedirectedToRequest(URLRequest request, HTTPURLResponse redirectResponse) const
{
    deliver([request = std::move(request), redirectResponse = std::move(redirectResponse)](
                URLSessionDataTask& task) { task.loadWasRedirected(request, redirectResponse); });
}

void URLProtocol::registerProtocol(std::shared_ptr<URLProtocol> protocol)
{
    if (!protocol)
        return;
    auto& instance = registry();
    MutexLocker lock(instance.mutex);
    if (std::ranges::find(instance.protocols, protocol) == instance.protocols.end())
        instance.protocols.push_back(std::move(protocol));
}

void URLProtocol::unregisterProtocol(const std::shared_ptr<URLProtocol>& protocol)
{
    auto& instance = registry();
    MutexLocker lock(instance.mutex);
    std::erase(instance.protocols, protocol);
}

std::shared_ptr<URLProtocol> URLProtocol::protocolForRequest(const URLRequest& request)
{
    std::vector<std::shared_ptr<URLProtocol>> protocols;
    {
        auto& instance = registry();
        MutexLocker lock(instance.mutex);
        protocols = instance.protocols;
    }
    // Asked outside the lock: a protocol may register or unregister others from canHandle().
    auto found =
        std::find_if(protocols.rbegin(), protocols.rend(), [&](const std::shared_ptr<URLProtocol>& protocol) {
            return protocol->canHandle(request);
        });
    return found == protocols.rend() ? nullptr : *found;
}

} // namespace platform
