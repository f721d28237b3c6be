#pragma once

// DVAURLConnection loads one URL request at a time over the platform's URL session, for the ad fetcher:
// it asks its delegate about each redirect, offers the response for caching, and keeps finished responses
// that carry an expiration date in one process-wide memory cache of 25 entries. Two ad URLs for the same
// "slotname" on the same host and path share one entry, whatever their other query parameters.
//
// A connection is shared-owned (the platform holds it weakly while it loads) and lives on the main thread:
// every delegate notice comes there, a cache hit at start before start returns. The delegate is held
// weakly. The memory cache may be used from any thread.
//
// DVASendAsynchronousURLRequest is the fire-and-forget send: any thread may call it; it logs the request and
// its outcome to the network logger and completes on the main queue, or, when asked, on the worker the
// response came in on.

#include "platform/foundation/Error.h"
#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/net/URLSessionDataTask.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace ads {

class DVAURLConnection;

// One redirect a load went through.
struct DVAURLConnectionRedirect {
    platform::HTTPURLResponse response;
    platform::URLRequest request;
};

// One memory-cache entry: a finished response, its body, until when it may be used, and the URL the body
// was finally loaded from.
struct DVACachedURLResponse {
    platform::HTTPURLResponse response;
    platform::Data data;
    platform::Date expirationDate;
    std::optional<platform::URL> destinationURL;
};

// A thread-safe cache that keeps at most `countLimit` entries, letting the least recently used go first.
class DVAURLMemoryCache {
public:
    explicit DVAURLMemoryCache(std::size_t countLimit);

    std::shared_ptr<const DVACachedURLResponse> objectForKey(const platform::Data& key);
    void setObjectForKey(std::shared_ptr<const DVACachedURLResponse> object, const platform::Data& key);
    void removeObjectForKey(const platform::Data& key);
    void removeAllObjects();
    std::size_t count() const;

private:
    using Entry = std::pair<std::string, std::shared_ptr<const DVACachedURLResponse>>;

    const std::size_t m_countLimit;
    mutable platform::Mutex m_mutex;
    // Most recently used first.
    std::list<Entry> m_entries GUARDED_BY(m_mutex);
    std::unordered_map<std::string, std::list<Entry>::iterator> m_index GUARDED_BY(m_mutex);
};

// Every notice comes on the main thread, in the order of the table of a load: redirects, the cache
// question, then exactly one of finish or failure.
class DVAURLConnectionDelegate {
public:
    virtual ~DVAURLConnectionDelegate() = default;
    // An error refuses the redirect; nothing follows it.
    virtual std::optional<platform::Error> connectionShouldRedirectToURL(DVAURLConnection&,
                                                                         const platform::URL&) = 0;
    virtual void connectionWillPerformRedirect(DVAURLConnection&, const DVAURLConnectionRedirect&) = 0;
    virtual bool connectionLoadShouldUseCacheForResponse(DVAURLConnection&,
                                                         const platform::HTTPURLResponse&) = 0;
    virtual void connectionLoadDidReceiveCachedResponse(DVAURLConnection&,
                                                        const platform::HTTPURLResponse&) = 0;
    // The body is nothing when it is not valid UTF-8.
    virtual void connectionLoadDidFinishBaseURL(DVAURLConnection&, const std::optional<std::string>& body,
                                                const std::optional<platform::URL>& baseURL) = 0;
    // The status is the HTTP status of the response received, or -1.
    virtual void connectionLoadDidFailHttpStatusCode(DVAURLConnection&, const std::optional<platform::Error>&,
                                                     int64_t httpStatusCode) = 0;
};

class DVAURLConnection : public std::enable_shared_from_this<DVAURLConnection>,
                         private platform::URLSessionTaskDelegate {
    struct PrivateTag {};

public:
    static constexpr std::size_t kDVAMemoryCacheCountLimit = 25;

    static std::shared_ptr<DVAURLConnection> create();
    explicit DVAURLConnection(PrivateTag) {}
    ~DVAURLConnection() override;

    DVAURLConnection(const DVAURLConnection&) = delete;
    DVAURLConnection& operator=(const DVAURLConnection&) = delete;

    // Fails with request error code 2 while a load runs, leaving that load alone. A fresh cache entry
    // (once the delegate has accepted caching) is delivered before this returns, with no load.
    platform::ErrorOr<void> startWithRequestURLDelegate(platform::URLRequest request,
                                                        std::weak_ptr<DVAURLConnectionDelegate> delegate);
    // Cancels the load and forgets it; the delegate hears nothing more of it.
    void stop();
    // Forgets the delegate too.
    void cancel();

    bool isInProgress() const { return m_isInProgress; }
    bool allowCache() const { return m_allowCache; }
    const std::optional<platform::URL>& sourceURL() const { return m_sourceURL; }
    // Where redirects have led: the base URL of the loaded document.
    const std::optional<platform::URL>& destinationURL() const { return m_destinationURL; }
    const std::optional<platform::HTTPURLResponse>& response() const { return m_response; }
    const platform::Data& receivedData() const { return m_receivedData; }

    static DVAURLMemoryCache& memoryCache();
    // The MD5 digest of host, path and "slotname" value, or of the whole URL when it has no slot name.
    static platform::Data cacheKeyForURL(const platform::URL& url);
    static void clearCache();
    // The entry for the URL while it has not expired; an expired one is removed.
    static std::shared_ptr<const DVACachedURLResponse> cachedResponseForURL(const platform::URL& url);
    // Keeps the finished load when its response carries an expiration date not in the past.
    bool tryToStoreResponseAndData();

private:
    std::optional<platform::URLRequest>
    urlSessionTaskWillPerformHTTPRedirection(platform::URLSessionDataTask&, const platform::HTTPURLResponse&,
                                             platform::URLRequest newRequest) override;
    void urlSessionDataTaskDidReceiveResponse(platform::URLSessionDataTask&,
                                              const platform::HTTPURLResponse&) override;

    void loadDidComplete(platform::ErrorOr<platform::URLResponseAndData>);
    void deliverCachedResponse(const DVACachedURLResponse&);
    bool isCurrentTask(const platform::URLSessionDataTask& task) const { return &task == m_task.get(); }

    std::weak_ptr<DVAURLConnectionDelegate> m_delegate;
    std::shared_ptr<platform::URLSessionDataTask> m_task;
    std::uint64_t m_loadNumber{0};
    bool m_isInProgress{false};
    bool m_allowCache{false};
    std::optional<platform::URL> m_sourceURL;
    std::optional<platform::URL> m_destinationURL;
    std::optional<platform::HTTPURLResponse> m_response;
    platform::Data m_receivedData;
};

enum class DVABodyLoggingLevel { None = 0, DigestAndLength = 1, Content = 2 };

using DVAURLRequestCompletion = std::function<void(platform::ErrorOr<platform::URLResponseAndData>)>;

// Where a send's completion runs. Work that belongs off the main thread (decoding what came) takes the
// worker, where the response already is, and hops to the main queue once, with its outcome.
enum class DVACompletionQueue { Main, Worker };

// Sends the request, reporting it under `components` followed by a new network request's component.
void DVASendAsynchronousURLRequest(platform::URLRequest request, DVABodyLoggingLevel bodyLoggingLevel,
                                   const platform::Array& components, DVAURLRequestCompletion completion,
                                   DVACompletionQueue completionQueue = DVACompletionQueue::Main);

} // namespace ads
