/*
 * Runs one load through a URL protocol on the main thread and reports it once. resume() moves the
 * task from Suspended to Running and posts start(); startLoad() picks a protocol and tags each
 * load with a fresh identifier so a superseded load can be told apart. The load callbacks collect
 * the response and body, restart the idle timer and call the delegate, and a redirect starts a new
 * load. complete() is the single exit: it stops the load and timer and posts the completion. The
 * task holds a strong reference to itself from start() until complete().
 */
#include "platform/net/URLSessionDataTask.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/net/NetworkProtocol.h"
#include "platform/net/URLError.h"
#include "platform/runloop/MainThread.h"
#include "platform/runloop/Timer.h"

#include <chrono>
#include <cmath>

namespace platform {

// m_originalRequest is declared before m_currentRequest, so it copies the request before the later
// initializer moves it away.
URLSessionDataTask::URLSessionDataTask(PrivateTag, std::uint64_t identifier, URLRequest request,
                                       std::shared_ptr<NetworkProtocol> networkProtocol,
                                       Completion completion, std::shared_ptr<DispatchQueue> callbackQueue)
    : m_identifier(identifier), m_originalRequest(request), m_networkProtocol(std::move(networkProtocol)),
      m_callbackQueue(std::move(callbackQueue)), m_currentRequest(std::move(request)),
      m_completion(std::move(completion))
{
}

URLSessionDataTask::~URLSessionDataTask()
{
    if (m_timeoutTimer)
        m_timeoutTimer->invalidate();
}

URLRequest URLSessionDataTask::currentRequest() const
{
    MutexLocker lock(m_mutex);
    return m_currentRequest;
}

void URLSessionDataTask::setDelegate(std::weak_ptr<URLSessionTaskDelegate> delegate)
{
    MutexLocker lock(m_mutex);
    m_delegate = std::move(delegate);
}

std::shared_ptr<URLSessionTaskDelegate> URLSessionDataTask::delegate() const
{
    MutexLocker lock(m_mutex);
    return m_delegate.lock();
}

void URLSessionDataTask::resume()
{
    auto expected = State::Suspended;
    // Only the first resume of a suspended task wins; later calls, or a resume after cancel() has
    // completed the task, do nothing.
    if (!m_state.compare_exchange_strong(expected, State::Running))
        return;
    runOnMainThread([self = shared_from_this()] { self->start(); });
}

void URLSessionDataTask::cancel()
{
    // Posted like start(), so complete() ignores it once the task has ended; a task cancelled
    // before resume completes with Cancelled and can no longer start.
    runOnMainThread([self = shared_from_this()] {
        auto url = self->currentRequest().url();
        self->complete(makeURLError(URLErrorCode::Cancelled, &url));
    });
}

void URLSessionDataTask::start()
{
    MAIN_THREAD_ONLY();
    // cancel() may have completed the task between resume() and this call.
    if (m_state.load() != State::Running)
        return;
    // Keeps the task alive while it runs even if every caller drops its pointer; complete()
    // releases it.
    m_selfWhileRunning = shared_from_this();
    // No response cache is kept, so a request that may only be answered from one cannot be answered.
    if (m_originalRequest.cachePolicy() == URLRequestCachePolicy::ReturnCacheDataDontLoad) {
        complete(makeURLError(URLErrorCode::ResourceUnavailable, &m_originalRequest.url()));
        return;
    }
    startLoad(m_originalRequest);
}

void URLSessionDataTask::startLoad(const URLRequest& request)
{
    // Drops the previous load before a redirect's new one starts; response, body and length
    // restart too, so only the final load's body is kept and measured.
    m_load.reset();
    // Bumping the identifier makes isCurrentLoad() false for any client still tagged with an older
    // one.
    auto loadIdentifier = ++m_loadIdentifier;
    m_response.reset();
    m_data.clear();
    m_receivedLength = 0;
    restartTimeout();

    // A registered URL protocol takes precedence over the session's network protocol; when neither
    // handles the request the task fails with UnsupportedURL.
    auto protocol = URLProtocol::protocolForRequest(request);
    if (!protocol && m_networkProtocol->canHandle(request))
        protocol = m_networkProtocol;
    if (!protocol) {
        complete(makeURLError(URLErrorCode::UnsupportedURL, &request.url()));
        return;
    }
    auto load = protocol->startLoading(request, URLProtocolClient(weak_from_this(), loadIdentifier));
    // A protocol may answer (and so end or redirect this load) before startLoading() returns.
    if (isCurrentLoad(loadIdentifier))
        m_load = std::move(load);
}

void URLSessionDataTask::restartTimeout()
{
    if (m_timeoutTimer)
        m_timeoutTimer->invalidate();
    auto seconds = currentRequest().timeoutInterval();
    // Rounded to milliseconds, at least 1 ms: 0.25 s gives 250 ms, while 0.0004 s rounds to 0 and
    // becomes 1 ms. Reading currentRequest() means a redirected request's own timeout applies.
    auto interval = std::chrono::milliseconds(std::max<std::int64_t>(1, std::llround(seconds * 1000)));
    // The timer holds the task weakly, so a pending timer does not keep it alive.
    m_timeoutTimer = Timer::scheduled(interval, Repeats::No, [weakSelf = weak_from_this()](Timer&) {
        auto self = weakSelf.lock();
        if (!self)
            return;
        auto url = self->currentRequest().url();
        self->complete(makeURLError(URLErrorCode::TimedOut, &url));
    });
}

void URLSessionDataTask::complete(ErrorOr<URLResponseAndData> result)
{
    MAIN_THREAD_ONLY();
    // The exchange makes this the single exit: a second call, from the timer, cancel() or a late
    // callback, returns here.
    if (m_state.exchange(State::Completed) == State::Completed)
        return;
    // Released when this function returns: the task may be destroyed then.
    auto keepAlive = std::move(m_selfWhileRunning);
    m_load.reset();
    if (m_timeoutTimer) {
        m_timeoutTimer->invalidate();
        m_timeoutTimer.reset();
    }
    auto completion = std::move(m_completion);
    // A moved-from std::function is left in an unspecified state, so it is cleared explicitly.
    m_completion = nullptr;
    if (!completion)
        return;
    // The body moves on to the completion: copying it cost the main thread as much again.
    auto deliver = [completion = std::move(completion), result = std::move(result)]() mutable {
        completion(std::move(result));
    };
    if (m_callbackQueue)
        m_callbackQueue->async(std::move(deliver));
    else
        DispatchQueue::main().async(std::move(deliver));
}

bool URLSessionDataTask::isCurrentLoad(std::uint64_t loadIdentifier) const
{
    // Both checks are needed: a matching identifier after completion must still be ignored.
    return loadIdentifier == m_loadIdentifier && m_state.load() == State::Running;
}

bool URLSessionDataTask::failIfLargerThanAllowed(std::uint64_t bodySize)
{
    auto maximum = currentRequest().maximumResponseSize();
    // A body exactly at the maximum is allowed; with a maximum of 1000, 900 bytes received plus a
    // 200-byte chunk gives 1100 and fails.
    if (!maximum || bodySize <= *maximum)
        return false;
    auto url = currentRequest().url();
    complete(makeURLError(URLErrorCode::DataLengthExceedsMaximum, &url,
                          "The response is larger than the " + std::to_string(*maximum) + " bytes allowed."));
    return true;
}

// Zero and unknownLength announce nothing to check, so such bodies are measured only as they
// arrive; each response, like each chunk, restarts the idle timer.
void URLSessionDataTask::loadDidReceiveResponse(const HTTPURLResponse& response)
{
    // A body announced as too large is refused before any of it arrives.
    if (response.expectedContentLength() > 0 &&
        failIfLargerThanAllowed(static_cast<std::uint64_t>(response.expectedContentLength())))
        return;
    m_response = response;
    restartTimeout();
    if (auto taskDelegate = delegate())
        taskDelegate->urlSessionDataTaskDidReceiveResponse(*this, response);
}

void URLSessionDataTask::loadDidReceiveData(Data&& chunk)
{
    // Counts bytes whether or not they are kept, and checks before adding, so a chunk that fails
    // is neither stored nor passed to the delegate.
    if (failIfLargerThanAllowed(m_receivedLength + chunk.size()))
        return;
    m_receivedLength += chunk.size();
    // Still good once the chunk has moved into m_data: a vector's move keeps its buffer.
    std::span<const std::uint8_t> bytes = chunk;
    if (m_keepsReceivedData.load()) {
        // A body that comes in one chunk, as most do, is kept as it came.
        if (m_data.empty())
            m_data = std::move(chunk);
        else
            m_data.insert(m_data.end(), chunk.begin(), chunk.end());
    }
    restartTimeout();
    if (auto taskDelegate = delegate())
        taskDelegate->urlSessionDataTaskDidReceiveData(*this, bytes);
}

void URLSessionDataTask::loadDidFinish()
{
    // Without a response nothing can be reported, even if body bytes arrived.
    if (!m_response) {
        auto url = currentRequest().url();
        complete(
            makeURLError(URLErrorCode::BadServerResponse, &url, "The load finished without a response."));
        return;
    }
    complete(URLResponseAndData{*m_response, std::move(m_data)});
}

void URLSessionDataTask::loadDidFail(const Error& error)
{
    complete(error);
}

void URLSessionDataTask::loadWasRedirected(const URLRequest& request, const HTTPURLResponse& redirectResponse)
{
    // The count covers the task's whole life, so the 17th redirect fails.
    if (++m_redirectCount > maximumRedirects) {
        complete(makeURLError(URLErrorCode::HTTPTooManyRedirects, &redirectResponse.url()));
        return;
    }
    std::optional<URLRequest> next = request;
    if (auto taskDelegate = delegate()) {
        next = taskDelegate->urlSessionTaskWillPerformHTTPRedirection(*this, redirectResponse, request);
        // The delegate may have cancelled the task.
        if (m_state.load() != State::Running)
            return;
    }
    if (!next) {
        // A delegate that declines ends the task with the redirect response itself.
        complete(URLResponseAndData{redirectResponse, {}});
        return;
    }
    {
        // Under the mutex because currentRequest() may be read from other threads.
        MutexLocker lock(m_mutex);
        m_currentRequest = *next;
    }
    startLoad(*next);
}

} // namespace platform
