/*
 * Implements the loading request as a mutex-guarded record of what a delegate has answered, which
 * the player drains with takeAnswer(), and the loader that hands requests to a delegate on its
 * dispatch queue. Each answering call (setContentInformation, respondWithData, finishLoading,
 * finishLoadingWithError) changes state under the lock and then runs the answer callback outside
 * it through notifyAnswer(). cancel() empties the pending bytes and drops the callback, so answers
 * made after it change nothing. The loader copies its weak delegate and queue under its own lock,
 * and every block it queues holds the loader through shared_from_this().
 */
#include "platform/media/AssetResourceLoader.h"

#include "platform/dispatch/DispatchQueue.h"

#include <algorithm>

namespace platform {

namespace {

// Domain and codes of the errors a request is finished with when no delegate serves it or the
// delegate declines it.
constexpr const char* resourceLoaderErrorDomain = "platform.AssetResourceLoader";
enum ResourceLoaderErrorCode { NoDelegate = 1, Declined = 2 };

} // namespace

AssetResourceLoadingRequest::AssetResourceLoadingRequest(URL url, bool wantsContentInformation,
                                                         std::optional<DataRequest> dataRequest)
    : m_url(std::move(url)), m_wantsContentInformation(wantsContentInformation), m_dataRequest(dataRequest)
{
}

void AssetResourceLoadingRequest::setContentInformation(ContentInformation information)
{
    {
        MutexLocker locker(m_mutex);
        // Answers that come after the request has finished or been cancelled are dropped without a
        // callback.
        if (m_finished || m_cancelled)
            return;
        // A negative length, such as -1, becomes 0, the value that stands for a length not known
        // yet.
        information.contentLength = std::max<std::int64_t>(information.contentLength, 0);
        m_contentInformation = std::move(information);
    }
    // The callback may take the answer, which locks m_mutex again, so it runs only after the lock
    // is released.
    notifyAnswer();
}

std::optional<AssetResourceLoadingRequest::ContentInformation>
AssetResourceLoadingRequest::contentInformation() const
{
    MutexLocker locker(m_mutex);
    return m_contentInformation;
}

std::int64_t AssetResourceLoadingRequest::currentOffset() const
{
    MutexLocker locker(m_mutex);
    // For example, a requested offset of 1000 with 300 bytes already handed back gives 1300.
    return (m_dataRequest ? m_dataRequest->requestedOffset : 0) + m_bytesResponded;
}

void AssetResourceLoadingRequest::respondWithData(std::span<const std::uint8_t> bytes)
{
    {
        MutexLocker locker(m_mutex);
        // An empty span, or a request with no data part, takes nothing and fires no callback.
        if (m_finished || m_cancelled || !m_dataRequest || bytes.empty())
            return;
        auto wanted = bytes.size();
        if (!m_dataRequest->requestsAllDataToEndOfResource) {
            // For example, with a requested length of 100, 80 bytes already taken and 50 offered,
            // left is 20, so 20 bytes are kept and m_bytesResponded reaches 100; later calls keep
            // nothing but still notify.
            auto left = std::max<std::int64_t>(m_dataRequest->requestedLength - m_bytesResponded, 0);
            wanted = std::min<std::size_t>(wanted, static_cast<std::size_t>(left));
        }
        m_pendingData.insert(m_pendingData.end(), bytes.begin(),
                             bytes.begin() + static_cast<std::ptrdiff_t>(wanted));
        m_bytesResponded += static_cast<std::int64_t>(wanted);
    }
    notifyAnswer();
}

void AssetResourceLoadingRequest::finishLoading()
{
    {
        MutexLocker locker(m_mutex);
        if (m_finished || m_cancelled)
            return;
        // The first finish wins: a later finishLoading or finishLoadingWithError returns early, so
        // the first error stays.
        m_finished = true;
    }
    notifyAnswer();
}

void AssetResourceLoadingRequest::finishLoadingWithError(const Error& error)
{
    {
        MutexLocker locker(m_mutex);
        if (m_finished || m_cancelled)
            return;
        m_finished = true;
        m_error = error;
    }
    notifyAnswer();
}

bool AssetResourceLoadingRequest::isFinished() const
{
    MutexLocker locker(m_mutex);
    return m_finished;
}

bool AssetResourceLoadingRequest::isCancelled() const
{
    MutexLocker locker(m_mutex);
    return m_cancelled;
}

bool AssetResourceLoadingRequest::takesData() const
{
    MutexLocker locker(m_mutex);
    return !m_finished && !m_cancelled;
}

AssetResourceLoadingRequest::Answer AssetResourceLoadingRequest::takeAnswer()
{
    MutexLocker locker(m_mutex);
    Answer answer;
    answer.contentInformation = m_contentInformation;
    // The bytes are moved out, so each byte reaches the player once; the content information,
    // finished flag and error are copied and come back on every call.
    answer.data = std::exchange(m_pendingData, {});
    answer.finished = m_finished;
    answer.error = m_error;
    return answer;
}

void AssetResourceLoadingRequest::setAnswerCallback(std::function<void()> callback)
{
    MutexLocker locker(m_mutex);
    m_answerCallback = std::move(callback);
}

void AssetResourceLoadingRequest::cancel()
{
    MutexLocker locker(m_mutex);
    m_cancelled = true;
    m_pendingData.clear();
    // With the callback gone, notifyAnswer() calls nothing from now on.
    m_answerCallback = nullptr;
}

void AssetResourceLoadingRequest::notifyAnswer()
{
    std::function<void()> callback;
    {
        MutexLocker locker(m_mutex);
        // A copy is taken so that cancel() or setAnswerCallback() can replace the callback while
        // this copy runs.
        callback = m_answerCallback;
    }
    if (callback)
        callback();
}

void AssetResourceLoader::setDelegate(std::weak_ptr<AssetResourceLoaderDelegate> delegate,
                                      std::shared_ptr<DispatchQueue> queue)
{
    MutexLocker locker(m_mutex);
    m_delegate = std::move(delegate);
    m_queue = std::move(queue);
}

std::shared_ptr<AssetResourceLoaderDelegate> AssetResourceLoader::delegate() const
{
    MutexLocker locker(m_mutex);
    return m_delegate.lock();
}

void AssetResourceLoader::startRequest(std::shared_ptr<AssetResourceLoadingRequest> request)
{
    std::weak_ptr<AssetResourceLoaderDelegate> weakDelegate;
    std::shared_ptr<DispatchQueue> queue;
    {
        MutexLocker locker(m_mutex);
        weakDelegate = m_delegate;
        queue = m_queue;
    }
    // With no queue, or a delegate already destroyed, the request fails at once on the caller's
    // thread instead of on a queue.
    if (!queue || weakDelegate.expired()) {
        request->finishLoadingWithError(
            Error(resourceLoaderErrorDomain, NoDelegate, "No one serves this resource."));
        return;
    }
    // The delegate is locked again on the queue because it may be destroyed between the two steps;
    // a request cancelled before the block runs never reaches the delegate.
    queue->async([self = shared_from_this(), weakDelegate, request] {
        auto delegate = weakDelegate.lock();
        if (request->isCancelled())
            return;
        if (!delegate) {
            request->finishLoadingWithError(
                Error(resourceLoaderErrorDomain, NoDelegate, "No one serves this resource."));
            return;
        }
        if (!delegate->resourceLoaderShouldWaitForLoadingOfRequestedResource(*self, request))
            request->finishLoadingWithError(
                Error(resourceLoaderErrorDomain, Declined, "The resource was declined."));
    });
}

void AssetResourceLoader::cancelRequest(std::shared_ptr<AssetResourceLoadingRequest> request)
{
    // A request that is already finished or cancelled is left alone, and no delegate is told.
    if (!request->takesData())
        return;
    request->cancel();
    std::weak_ptr<AssetResourceLoaderDelegate> weakDelegate;
    std::shared_ptr<DispatchQueue> queue;
    {
        MutexLocker locker(m_mutex);
        weakDelegate = m_delegate;
        queue = m_queue;
    }
    // The notice goes to whichever delegate is set when cancelRequest runs; with no queue the
    // request is cancelled without one.
    if (!queue)
        return;
    queue->async([self = shared_from_this(), weakDelegate, request] {
        if (auto delegate = weakDelegate.lock())
            delegate->resourceLoaderDidCancelLoadingRequest(*self, request);
    });
}

std::shared_ptr<URLAsset> URLAsset::create(URL url)
{
    // new is used because the constructor is private, out of reach of std::make_shared.
    return std::shared_ptr<URLAsset>(new URLAsset(std::move(url)));
}

bool URLAsset::isReadByPlayer() const
{
    const std::string& scheme = m_url.scheme();
    return scheme == "http" || scheme == "https" || scheme == "file";
}

void URLAsset::loadValuesAsynchronously(std::function<void()> completion)
{
    // Nothing is loaded here: the completion is only queued on the main queue, and a null
    // completion is ignored.
    if (completion)
        DispatchQueue::main().async(std::move(completion));
}

} // namespace platform
