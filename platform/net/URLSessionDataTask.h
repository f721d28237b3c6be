#pragma once

// URLSessionDataTask is one load made by a URLSession: it starts when resumed, follows redirects (at most
// maximumRedirects, asking its delegate about each), fails when it stays idle longer than the request's
// timeout (measured by a run-loop timer, so it follows Clock::current()), fails as soon as the body would
// pass the request's maximumResponseSize (announced or received), and ends exactly once: with the
// final response and the body, or with an error in URLErrorDomain (a cancelled task with Cancelled).
// HTTP error statuses are responses, not errors.
//
// Shared ownership: the session hands the task out and keeps it alive while it runs, so dropping the
// returned pointer does not stop it. resume(), cancel(), state() and the request getters may be called from
// any thread; the load itself and the delegate calls run on the main thread; the completion runs on the
// callback queue given to the session, or on the main thread.

#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/Mutex.h"
#include "platform/net/URLProtocol.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLResponse.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace platform {

class DispatchQueue;
class NetworkProtocol;
class Timer;
class URLSessionDataTask;

struct URLResponseAndData {
    HTTPURLResponse response;
    Data data;
};

// Optional hooks into a task's progress, called on the main thread. Each default does what a task without a
// delegate does.
class URLSessionTaskDelegate {
public:
    virtual ~URLSessionTaskDelegate() = default;

    // Answers the request to continue with (the proposed one, or a changed copy), or nothing to stop: the
    // task then completes with the redirect response and an empty body.
    virtual std::optional<URLRequest> urlSessionTaskWillPerformHTTPRedirection(URLSessionDataTask&,
                                                                               const HTTPURLResponse&,
                                                                               URLRequest newRequest)
    {
        return newRequest;
    }
    virtual void urlSessionDataTaskDidReceiveResponse(URLSessionDataTask&, const HTTPURLResponse&) {}
    virtual void urlSessionDataTaskDidReceiveData(URLSessionDataTask&, std::span<const std::uint8_t>) {}
};

class URLSessionDataTask : public std::enable_shared_from_this<URLSessionDataTask> {
    struct PrivateTag {};

public:
    // Redirects a task follows before it fails with HTTPTooManyRedirects.
    static constexpr int maximumRedirects = 16;

    enum class State { Running, Suspended, Completed };
    using Completion = std::function<void(ErrorOr<URLResponseAndData>)>;

    URLSessionDataTask(PrivateTag, std::uint64_t identifier, URLRequest, std::shared_ptr<NetworkProtocol>,
                       Completion, std::shared_ptr<DispatchQueue> callbackQueue);
    ~URLSessionDataTask();

    URLSessionDataTask(const URLSessionDataTask&) = delete;
    URLSessionDataTask& operator=(const URLSessionDataTask&) = delete;

    std::uint64_t taskIdentifier() const { return m_identifier; }
    const URLRequest& originalRequest() const { return m_originalRequest; }
    // The request being loaded: the original one, or where redirects have led.
    URLRequest currentRequest() const;
    State state() const { return m_state.load(); }

    // Set before resume(); held weakly.
    void setDelegate(std::weak_ptr<URLSessionTaskDelegate>);
    // Off: the body reaches only the delegate, block by block, and the completion gets an empty one, for
    // downloads that go straight to a file. The maximum response size still counts every byte. Set before
    // resume().
    void setKeepsReceivedData(bool keeps) { m_keepsReceivedData = keeps; }

    // Starts a suspended task; does nothing otherwise.
    void resume();
    // Ends the task with a Cancelled error unless it has already completed.
    void cancel();

private:
    friend class URLSession;
    friend class URLProtocolClient;

    // Main thread only from here on.
    void start();
    void startLoad(const URLRequest&);
    void restartTimeout();
    void complete(ErrorOr<URLResponseAndData>);
    // Completes with DataLengthExceedsMaximum when the body would pass the request's maximum.
    bool failIfLargerThanAllowed(std::uint64_t bodySize);
    std::shared_ptr<URLSessionTaskDelegate> delegate() const;

    bool isCurrentLoad(std::uint64_t loadIdentifier) const;
    void loadDidReceiveResponse(const HTTPURLResponse&);
    void loadDidReceiveData(Data&&);
    void loadDidFinish();
    void loadDidFail(const Error&);
    void loadWasRedirected(const URLRequest&, const HTTPURLResponse& redirectResponse);

    const std::uint64_t m_identifier;
    const URLRequest m_originalRequest;
    const std::shared_ptr<NetworkProtocol> m_networkProtocol;
    const std::shared_ptr<DispatchQueue> m_callbackQueue;
    std::atomic<State> m_state{State::Suspended};

    mutable Mutex m_mutex;
    URLRequest m_currentRequest GUARDED_BY(m_mutex);
    std::weak_ptr<URLSessionTaskDelegate> m_delegate GUARDED_BY(m_mutex);

    Completion m_completion;
    std::shared_ptr<URLSessionDataTask> m_selfWhileRunning;
    std::unique_ptr<URLProtocolLoad> m_load;
    std::uint64_t m_loadIdentifier{0};
    std::shared_ptr<Timer> m_timeoutTimer;
    std::optional<HTTPURLResponse> m_response;
    Data m_data;
    std::atomic<bool> m_keepsReceivedData{true};
    std::uint64_t m_receivedLength{0};
    int m_redirectCount{0};
};

} // namespace platform
