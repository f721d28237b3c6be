/*
 * Creates data tasks that share the session's one NetworkProtocol and take identifiers from a
 * process-wide counter, and builds a blocking load on top of a task. The blocking load records its
 * outcome in a mutex-guarded slot and wakes waiters through a condition variable.
 */
#include "platform/net/URLSession.h"

#include "platform/foundation/Mutex.h"
#include "platform/net/NetworkProtocol.h"
#include "platform/runloop/RunLoop.h"

#include <optional>

namespace platform {

namespace {

// Atomic so tasks made on any thread get distinct identifiers, starting at 1.
std::atomic<std::uint64_t> s_nextTaskIdentifier{1};

}

URLSession::URLSession() : m_networkProtocol(std::make_shared<NetworkProtocol>()) {}

URLSession::~URLSession() = default;

URLSession& URLSession::shared()
{
    // Allocated and never deleted, so the shared session outlives static destruction.
    static URLSession* session = new URLSession;
    return *session;
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTask(URLRequest request,
                                                         URLSessionDataTask::Completion completion,
                                                         std::shared_ptr<DispatchQueue> callbackQueue)
{
    return std::make_shared<URLSessionDataTask>(URLSessionDataTask::PrivateTag{}, s_nextTaskIdentifier++,
                                                std::move(request), m_networkProtocol, std::move(completion),
                                                std::move(callbackQueue));
}

ErrorOr<URLResponseAndData> URLSession::sendSynchronous(URLRequest request)
{
    struct Outcome {
        Mutex mutex;
        ConditionVariable finished;
        std::optional<ErrorOr<URLResponseAndData>> result GUARDED_BY(mutex);

        bool hasResult() EXCLUDES(mutex)
        {
            MutexLocker lock(mutex);
            return result.has_value();
        }
    };
    // Shared with the completion, so the slot it writes stays valid for as long as either side
    // holds it.
    auto outcome = std::make_shared<Outcome>();
    auto task = dataTask(std::move(request), [outcome](ErrorOr<URLResponseAndData> result) {
        MutexLocker lock(outcome->mutex);
        outcome->result.emplace(std::move(result));
        outcome->finished.notifyAll();
    });
    task->resume();

    // Without a callback queue the completion is posted to the main queue, so a main-thread caller
    // that only waited would never see it; it pumps the main loop instead, checking the result
    // without holding the mutex the completion needs.
    if (RunLoop::isMainThread()) {
        while (!outcome->hasResult())
            RunLoop::main().runOnce(true);
    }
    MutexLocker lock(outcome->mutex);
    while (!outcome->result)
        outcome->finished.wait(outcome->mutex);
    return std::move(*outcome->result);
}

} // namespace platform
