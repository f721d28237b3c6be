#pragma once

// URLSession makes data tasks: loads of URL requests that registered URL protocols may answer and that
// otherwise go to the network over libsoup (see NetworkProtocol). Completions run on the main thread, or on
// a dispatch queue given per task; sendSynchronous() waits for one load.
//
// URLSession::shared() lives for the process. Other sessions are owned by their creator; each has its own
// cookie jar and connections, and tasks still running when it is destroyed finish normally. Any thread may
// make tasks.

#include "platform/foundation/ErrorOr.h"
#include "platform/net/URLSessionDataTask.h"

#include <atomic>
#include <memory>

namespace platform {

class URLSession {
public:
    URLSession();
    ~URLSession();

    URLSession(const URLSession&) = delete;
    URLSession& operator=(const URLSession&) = delete;

    static URLSession& shared();

    // A suspended task: call resume() to start it. The completion runs once, on `callbackQueue` or, when
    // none is given, on the main thread. Process-wide queues are shared-owned too:
    // `DispatchQueue::global().shared_from_this()`.
    std::shared_ptr<URLSessionDataTask> dataTask(URLRequest, URLSessionDataTask::Completion,
                                                 std::shared_ptr<DispatchQueue> callbackQueue = nullptr);

    // Loads the request and waits for the outcome. From a worker thread it waits while the main loop does the
    // work; on the main thread it runs the main loop until the load ends, so other main-thread work may run
    // meanwhile.
    ErrorOr<URLResponseAndData> sendSynchronous(URLRequest);

private:
    std::shared_ptr<NetworkProtocol> m_networkProtocol;
};

} // namespace platform
