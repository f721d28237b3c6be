/*
 * Loads URLs for a delegate, answering from an in-memory cache of recent responses where allowed,
 * and sends one-off requests with network logging. DVAURLMemoryCache is a mutex-guarded
 * least-recently-used store: a list ordered most recent first, plus a map from key string to list
 * position. A connection starts on the main thread and either answers from a fresh cache entry or
 * runs a data task. The task's hooks and its completion are checked against the current task and
 * load number, so results of a stopped load are dropped. On completion, a response with a future
 * expiry is stored under a key built from the URL, the delegate is told, and stop() clears the
 * state for the next load.
 */
#include "ads/telemetry/DVAURLConnection.h"

#include "ads/foundation/DVAEncoding.h"
#include "ads/foundation/DVAHeaderParser.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/foundation/DVAURLRequest.h"
#include "ads/telemetry/DVANetworkLogger.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/net/URLSession.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/MainThread.h"
#include "platform/services/AdvertisingIdentifier.h"

namespace ads {

namespace {

std::string keyString(const platform::Data& key)
{
    // Keys are raw digest bytes, copied byte for byte into a string so the map can hold them.
    return std::string(key.begin(), key.end());
}

std::optional<std::string> utf8Text(const platform::Data& data)
{
    // A body that is not valid UTF-8 reaches the delegate as no text at all.
    std::string text(data.begin(), data.end());
    if (!platform::isValidUtf8(text))
        return std::nullopt;
    return text;
}

platform::Date now()
{
    // Wall-clock seconds, the same scale as the expiration dates compared against them.
    return {platform::Clock::current().wallTimeSeconds()};
}

// Nothing a server sends is kept without a bound.
void capResponseSize(platform::URLRequest& request)
{
    // A maximum the caller already set is kept, even if it is larger than the default.
    if (!request.maximumResponseSize())
        request.setMaximumResponseSize(DVAMaximumResponseSize());
}

} // namespace

DVAURLMemoryCache::DVAURLMemoryCache(std::size_t countLimit) : m_countLimit(countLimit) {}

std::shared_ptr<const DVACachedURLResponse> DVAURLMemoryCache::objectForKey(const platform::Data& key)
{
    platform::MutexLocker lock(m_mutex);
    auto found = m_index.find(keyString(key));
    if (found == m_index.end())
        return nullptr;
    // A hit moves the entry to the front as the most recently used. splice keeps list iterators
    // valid, so the position stored in the map stays right.
    m_entries.splice(m_entries.begin(), m_entries, found->second);
    return found->second->second;
}

void DVAURLMemoryCache::setObjectForKey(std::shared_ptr<const DVACachedURLResponse> object,
                                        const platform::Data& key)
{
    auto text = keyString(key);
    platform::MutexLocker lock(m_mutex);
    if (auto found = m_index.find(text); found != m_index.end()) {
        // An existing key takes the new object and moves to the front without changing the count.
        found->second->second = std::move(object);
        m_entries.splice(m_entries.begin(), m_entries, found->second);
        return;
    }
    m_entries.emplace_front(text, std::move(object));
    m_index.emplace(std::move(text), m_entries.begin());
    // Each insert adds one entry, so at most one is over the limit. With a limit of 2, a third key
    // evicts the least recently used entry at the back.
    if (m_entries.size() <= m_countLimit)
        return;
    // The map entry is erased first, through the back entry's key, because pop_back destroys that
    // key string.
    m_index.erase(m_entries.back().first);
    m_entries.pop_back();
}

void DVAURLMemoryCache::removeObjectForKey(const platform::Data& key)
{
    platform::MutexLocker lock(m_mutex);
    auto found = m_index.find(keyString(key));
    if (found == m_index.end())
        return;
    m_entries.erase(found->second);
    m_index.erase(found);
}

void DVAURLMemoryCache::removeAllObjects()
{
    platform::MutexLocker lock(m_mutex);
    m_entries.clear();
    m_index.clear();
}

std::size_t DVAURLMemoryCache::count() const
{
    platform::MutexLocker lock(m_mutex);
    return m_entries.size();
}

std::shared_ptr<DVAURLConnection> DVAURLConnection::create()
{
    return std::make_shared<DVAURLConnection>(PrivateTag{});
}

DVAURLConnection::~DVAURLConnection()
{
    stop();
}

DVAURLMemoryCache& DVAURLConnection::memoryCache()
{
    // Never destroyed: a worker may still look an entry up while the process exits.
    static auto* s_cache = new DVAURLMemoryCache(kDVAMemoryCacheCountLimit);
    return *s_cache;
}

platform::Data DVAURLConnection::cacheKeyForURL(const platform::URL& url)
{
    // With a slotname value, the key is host, path and slot name joined together, so URLs that
    // differ only in other query parameters share one entry. Otherwise the whole URL is hashed.
    auto slotName = DVAFirstQueryValueForName(url, "slotname");
    if (!slotName)
        return DVAMD5DigestOfString(url.absoluteString());
    return DVAMD5DigestOfString(DVAFormat("%@%@%@", {url.host(), url.path(), *slotName}));
}

void DVAURLConnection::clearCache()
{
    memoryCache().removeAllObjects();
}

std::shared_ptr<const DVACachedURLResponse> DVAURLConnection::cachedResponseForURL(const platform::URL& url)
{
    auto key = cacheKeyForURL(url);
    auto entry = memoryCache().objectForKey(key);
    if (!entry)
        return nullptr;
    // An entry exactly at its expiry counts as expired. It is removed, so later lookups miss at
    // once.
    if (entry->expirationDate > now())
        return entry;
    memoryCache().removeObjectForKey(key);
    return nullptr;
}

bool DVAURLConnection::tryToStoreResponseAndData()
{
    if (!m_response || !m_sourceURL)
        return false;
    auto expirationDate = dva_expirationDate(*m_response);
    // Without an expiry date, or with one already past, nothing is stored.
    if (!expirationDate || *expirationDate < now())
        return false;
    // Stores the response, the body, the expiry and the URL reached after any redirects, under a
    // key from the URL first requested.
    memoryCache().setObjectForKey(std::make_shared<const DVACachedURLResponse>(DVACachedURLResponse{
                                      *m_response, m_receivedData, *expirationDate, m_destinationURL}),
                                  cacheKeyForURL(*m_sourceURL));
    return true;
}

platform::ErrorOr<void>
DVAURLConnection::startWithRequestURLDelegate(platform::URLRequest request,
                                              std::weak_ptr<DVAURLConnectionDelegate> delegate)
{
    MAIN_THREAD_ONLY();
    // A second start while loading is refused with an error, and the running load carries on.
    if (m_isInProgress) {
        return DVARequestErrorWithDescription(kDVAErrorNetworkError,
                                              DVAFormat("Ignoring -- Currently loading %@",
                                                        {m_sourceURL ? m_sourceURL->absoluteString() : ""}));
    }
    // A delegate may let go of this connection from any notice.
    auto protect = shared_from_this();
    m_delegate = std::move(delegate);
    m_sourceURL = request.url();
    m_destinationURL = request.url();

    // In this file, m_allowCache turns true only when the delegate accepts the cache for a
    // response, and stop() does not clear it. So a connection's first load goes to the network,
    // and later loads may be answered from the cache.
    if (m_allowCache) {
        if (auto entry = cachedResponseForURL(request.url())) {
            // A cache hit starts no task and leaves m_isInProgress false.
            deliverCachedResponse(*entry);
            return {};
        }
    }

    capResponseSize(request);
    m_receivedData.clear();
    // A stopped load's late notices are told apart from a newer load's: the delegate hooks compare the
    // task, the completion its load number.
    auto loadNumber = ++m_loadNumber;
    auto task = platform::URLSession::shared().dataTask(
        std::move(request),
        [weakSelf = weak_from_this(), loadNumber](platform::ErrorOr<platform::URLResponseAndData> result) {
            auto self = weakSelf.lock();
            // A completion for an older load, or one arriving after stop() cleared the task, is
            // dropped.
            if (self && self->m_task && self->m_loadNumber == loadNumber)
                self->loadDidComplete(std::move(result));
        });
    m_task = task;
    // The aliasing shared_ptr shares ownership with protect, so the task keeps this connection
    // alive while it holds the delegate.
    task->setDelegate(std::shared_ptr<platform::URLSessionTaskDelegate>(protect, this));
    m_isInProgress = true;
    task->resume();
    return {};
}

void DVAURLConnection::deliverCachedResponse(const DVACachedURLResponse& entry)
{
    auto delegate = m_delegate.lock();
    // Without a live delegate nothing is delivered, yet the start still counts as answered from
    // the cache.
    if (!delegate)
        return;
    delegate->connectionLoadDidReceiveCachedResponse(*this, entry.response);
    delegate->connectionLoadDidFinishBaseURL(*this, utf8Text(entry.data), entry.destinationURL);
}

void DVAURLConnection::stop()
{
    // m_task is cleared before the cancel, so the completion's check on m_task drops whatever
    // result the cancel produces.
    if (auto task = std::exchange(m_task, nullptr))
        task->cancel();
    m_sourceURL.reset();
    m_destinationURL.reset();
    m_response.reset();
    m_receivedData.clear();
    m_isInProgress = false;
}

void DVAURLConnection::cancel()
{
    // The delegate is dropped first, so nothing from this load reaches it afterwards.
    m_delegate.reset();
    stop();
}

std::optional<platform::URLRequest>
DVAURLConnection::urlSessionTaskWillPerformHTTPRedirection(platform::URLSessionDataTask& task,
                                                           const platform::HTTPURLResponse& redirectResponse,
                                                           platform::URLRequest newRequest)
{
    // A redirect for a task that is no longer current is not followed.
    if (!isCurrentTask(task))
        return std::nullopt;
    auto protect = shared_from_this();
    auto delegate = m_delegate.lock();
    std::optional<platform::Error> refusal;
    if (delegate)
        refusal = delegate->connectionShouldRedirectToURL(*this, newRequest.url());
    if (refusal) {
        // A refusal stops the load and reports a failure with status -1, before the redirect
        // notice below.
        stop();
        delegate->connectionLoadDidFailHttpStatusCode(*this, refusal, -1);
    }
    // The redirect is reported even when refused, after the failure: the ad's redirect list is complete.
    m_destinationURL = newRequest.url();
    if (delegate)
        delegate->connectionWillPerformRedirect(*this,
                                                DVAURLConnectionRedirect{redirectResponse, newRequest});
    if (refusal)
        return std::nullopt;
    return newRequest;
}

void DVAURLConnection::urlSessionDataTaskDidReceiveResponse(platform::URLSessionDataTask& task,
                                                            const platform::HTTPURLResponse& response)
{
    if (!isCurrentTask(task))
        return;
    auto protect = shared_from_this();
    // Each response restarts the body kept so far.
    m_response = response;
    m_receivedData.clear();
    auto delegate = m_delegate.lock();
    if (!delegate || !delegate->connectionLoadShouldUseCacheForResponse(*this, response))
        return;
    // From here on, this and later loads of the connection may use and fill the cache.
    m_allowCache = true;
    if (!m_sourceURL)
        return;
    // A fresh entry makes waiting for the network's body pointless.
    if (auto entry = cachedResponseForURL(*m_sourceURL)) {
        deliverCachedResponse(*entry);
        // The cached answer replaces the network's. stop() cancels the task, so its completion is
        // then ignored.
        stop();
    }
}

void DVAURLConnection::loadDidComplete(platform::ErrorOr<platform::URLResponseAndData> result)
{
    auto delegate = m_delegate.lock();
    if (result.isError()) {
        // The status of the last response seen, or -1 when none arrived.
        int64_t status = m_response ? m_response->statusCode() : -1;
        if (delegate)
            delegate->connectionLoadDidFailHttpStatusCode(*this, result.error(), status);
        stop();
        return;
    }
    m_response = result->response;
    m_receivedData = std::move(result->data);
    if (m_allowCache)
        tryToStoreResponseAndData();
    if (delegate)
        delegate->connectionLoadDidFinishBaseURL(*this, utf8Text(m_receivedData), m_destinationURL);
    // Clears the state after the delegate is told, ready for the next start.
    stop();
}

void DVASendAsynchronousURLRequest(platform::URLRequest request, DVABodyLoggingLevel bodyLoggingLevel,
                                   const platform::Array& components, DVAURLRequestCompletion completion,
                                   DVACompletionQueue completionQueue)
{
    // The caller's components plus the network logger's, with a fresh UUID, so the request and its
    // response are logged under the same components.
    auto allComponents = components;
    for (auto& component :
         DVACreateNetworkLoggerComponents(std::nullopt, platform::AdvertisingIdentifier::makeUUIDString()))
        allComponents.push_back(std::move(component));
    DVANetworkLogger::sharedInstance().logRequestComponentsRequestOnly(request, allComponents,
                                                                       DVARequestOnly::No);

    capResponseSize(request);
    auto task = platform::URLSession::shared().dataTask(
        std::move(request),
        [allComponents, bodyLoggingLevel, completionQueue,
         completion = std::move(completion)](platform::ErrorOr<platform::URLResponseAndData> result) {
            auto& logger = DVANetworkLogger::sharedInstance();
            if (result.isError()) {
                logger.logNetworkErrorComponents(result.error(), allComponents);
            } else {
                logger.logResponseHeaderComponents(result->response, allComponents);
                // An empty body, or a level of None, logs no body. Content logs the body's
                // content; any other level logs it without content.
                if (!result->data.empty() && bodyLoggingLevel != DVABodyLoggingLevel::None)
                    logger.logResponseBodyWithContentComponents(
                        result->data, bodyLoggingLevel == DVABodyLoggingLevel::Content, allComponents);
            }
            // Logging happens whether or not a completion was given.
            if (!completion)
                return;
            // Worker runs the completion right where the task's callback runs, on the queue the
            // task is given below. Any other choice moves the result to the main queue.
            if (completionQueue == DVACompletionQueue::Worker)
                return completion(std::move(result));
            platform::DispatchQueue::main().async(
                [completion, result = std::move(result)]() mutable { completion(std::move(result)); });
        },
        platform::DispatchQueue::global().shared_from_this());
    task->resume();
}

} // namespace ads
