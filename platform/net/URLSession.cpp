#include "platform/net/URLSession.h"

#include "platform/net/NetworkProtocol.h"
#include "platform/runloop/RunLoop.h"

#include <condition_variable>
#include <mutex>
#include <optional>

namespace platform {

namespace {

std::atomic<std::uint64_t> s_nextTaskIdentifier { 1 };

}

URLSession::URLSession()
    : m_networkProtocol(std::make_shared<NetworkProtocol>())
{
}

URLSession::~URLSession() = default;

URLSession& URLSession::shared()
{
    static URLSession* session = new URLSession;
    return *session;
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTask(URLRequest request, URLSessionDataTask::Completion completion,
    std::shared_ptr<DispatchQueue> callbackQueue)
{
    return std::make_shared<URLSessionDataTask>(URLSessionDataTask::PrivateTag {}, s_nextTaskIdentifier++,
        std::move(request), m_networkProtocol, std::move(completion), std::move(callbackQueue));
}

ErrorOr<URLResponseAndData> URLSession::sendSynchronous(URLRequest request)
{
    struct Outcome {
        std::mutex mutex;
        std::condition_variable finished;
        std::optional<ErrorOr<URLResponseAndData>> result;
    };
    auto outcome = std::make_shared<Outcome>();
    auto task = dataTask(std::move(request), [outcome](ErrorOr<URLResponseAndData> result) {
        std::lock_guard lock(outcome->mutex);
        outcome->result.emplace(std::move(result));
        outcome->finished.notify_all();
    });
    task->resume();

    auto hasResult = [&] {
        std::lock_guard lock(outcome->mutex);
        return outcome->result.has_value();
    };
    if (RunLoop::isMainThread()) {
        while (!hasResult())
            RunLoop::main().runOnce(true);
    } else {
        std::unique_lock lock(outcome->mutex);
        outcome->finished.wait(lock, [&] { return outcome->result.has_value(); });
    }
    std::lock_guard lock(outcome->mutex);
    return std::move(*outcome->result);
}

}
