#pragma once

// DVAResourceCache downloads one URL into one file while readers already take byte ranges of what has
// arrived: a video player reads a video that is still loading, an ad's script hears of progress, and a
// finished file can be wrapped again later without a new download. It keeps the response headers, the
// content type and length, the bytes written so far and the measured download speed, and can stop
// early at a byte cap.
//
// The body goes straight to the file and is never held in memory. Every download is capped at
// kDVAResourceCacheMaximumBytes (or the request's smaller maximum): a larger body fails. A failure of
// any kind (network, HTTP status of 400 or more, a write error such as a full disk) ends the download,
// deletes the file and leaves the cache invalid.
//
// One download writes a file at a time: a cache that starts while another cache (in this process, or
// in another one through an advisory lock) is writing the same file fails at once with code 11 and
// leaves that file alone. runningCacheForFile() finds the download that writes a file.
//
// Shared-owned (make it with one of the create functions); any thread may call it. Its fields live on
// its own serial lock queue: reads wait for it, changes and connection events are queued to it, and the
// file is written there, off the main thread. Delegate notices and the update notification come on the
// main queue, so they may arrive after the state they describe has moved on. The delegate is held
// weakly.

#include "platform/foundation/Error.h"
#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/Value.h"
#include "platform/net/HTTPHeaderFields.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLSessionDataTask.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class DispatchQueue;
}

namespace ads {

class DVAResourceCache;

// Posted on the main queue after each block of data written and once when the download ends, with the
// cache as the object.
inline constexpr const char* kDVAResourceCacheDidUpdateCacheNotification =
    "DVAResourceCacheDidUpdateCacheNotification";

// The largest body any download keeps; a request may ask for less.
inline constexpr std::int64_t kDVAResourceCacheMaximumBytes = 256ll * 1024 * 1024;

// Every notice comes on the main queue. Exactly one of the last two ends every started download.
class DVAResourceCacheDelegate {
public:
    virtual ~DVAResourceCacheDelegate() = default;
    virtual void resourceCacheDidStartCaching(DVAResourceCache&) {}
    virtual void resourceCacheDidReceiveResponse(DVAResourceCache&) {}
    virtual void resourceCacheDidReceiveData(DVAResourceCache&) {}
    virtual void resourceCacheDidSucceedCaching(DVAResourceCache&) = 0;
    virtual void resourceCacheDidFailCachingWithError(DVAResourceCache&, const platform::Error&) = 0;
};

enum class DVARemoveFileOnDealloc { No, Yes };

class DVAResourceCache : public std::enable_shared_from_this<DVAResourceCache>,
                         private platform::URLSessionTaskDelegate {
    struct PrivateTag {};

public:
    // A cache that downloads into `fileURL` once started.
    static std::shared_ptr<DVAResourceCache> create(platform::URLRequest, std::filesystem::path fileURL,
                                                    DVARemoveFileOnDealloc);
    // A cache over a file that is already complete: started, completed and valid, holding the file's size
    // on disk; start() does nothing on it.
    static std::shared_ptr<DVAResourceCache> createCompleted(platform::URLRequest,
                                                             std::filesystem::path fileURL,
                                                             std::optional<std::string> contentType,
                                                             std::int64_t contentLength,
                                                             DVARemoveFileOnDealloc);
    // A cache in the SDK's cache folder whose file is named after the cache ID (see
    // DVAResourceCacheFileName); the file outlives the cache. Fails with code 11 for an empty ID, or with
    // the cache folder's error.
    static platform::ErrorOr<std::shared_ptr<DVAResourceCache>>
    createWithURLRequestCacheID(platform::URLRequest, std::string cacheID);

    // The download that is writing this file now, or null.
    static std::shared_ptr<DVAResourceCache> runningCacheForFile(const std::filesystem::path& fileURL);

    DVAResourceCache(PrivateTag, platform::URLRequest, std::filesystem::path fileURL,
                     std::optional<std::string> cacheID, DVARemoveFileOnDealloc);
    ~DVAResourceCache() override;

    DVAResourceCache(const DVAResourceCache&) = delete;
    DVAResourceCache& operator=(const DVAResourceCache&) = delete;

    // Both queued to the lock queue. start() does nothing on a cache that has been started; cancelling
    // ends a running download with the error (nothing means success) and does nothing otherwise.
    void start();
    void cancelWithError(std::optional<platform::Error>);

    // Up to `length` bytes from `location` on, shorter at the end of what is held. Nothing (and no error)
    // when the location is not below the bytes held, the length is 0, or the download failed (its file
    // went with it); an error when the file cannot be read.
    platform::ErrorOr<std::optional<platform::Data>> dataWithRange(std::uint64_t location,
                                                                   std::uint64_t length) const;

    std::int64_t cachedContentSize() const;
    // Bytes per second since the start while the download runs; -1.0 before, after, and at its first
    // instant.
    double networkSpeedInBytesPerSecond() const;
    platform::HTTPHeaderFields responseHeaders() const;
    std::shared_ptr<DVAResourceCacheDelegate> delegate() const;
    void setDelegate(std::weak_ptr<DVAResourceCacheDelegate>);
    bool started() const;
    bool responseHeadersReceived() const;
    bool completed() const;
    std::optional<std::string> contentType() const;
    // 0 until a header gives it.
    std::int64_t contentLength() const;
    // -1 for none. A download that reaches the cap ends successfully.
    std::int64_t maxBytes() const;
    void setMaxBytes(std::int64_t);
    // False once the download ended with an error.
    bool valid() const;

    const std::optional<std::string>& cacheID() const { return m_cacheID; }
    const platform::URLRequest& request() const { return m_request; }
    const std::filesystem::path& fileURL() const { return m_fileURL; }

private:
    struct State;

    std::optional<platform::URLRequest>
    urlSessionTaskWillPerformHTTPRedirection(platform::URLSessionDataTask&, const platform::HTTPURLResponse&,
                                             platform::URLRequest) override;
    void urlSessionDataTaskDidReceiveResponse(platform::URLSessionDataTask&,
                                              const platform::HTTPURLResponse&) override;
    void urlSessionDataTaskDidReceiveData(platform::URLSessionDataTask&,
                                          std::span<const std::uint8_t>) override;

    void startOnLockQueue() REQUIRES(*m_lockQueue);
    bool isCurrentTask(const platform::URLSessionDataTask*) const REQUIRES(*m_lockQueue);
    void mergeHeaders(const platform::HTTPHeaderFields&) REQUIRES(*m_lockQueue);
    void receiveResponse(const platform::HTTPURLResponse&) REQUIRES(*m_lockQueue);
    void appendData(const platform::Data&) REQUIRES(*m_lockQueue);
    void cachingDidCompleteWithError(std::optional<platform::Error>) REQUIRES(*m_lockQueue);
    template<typename Notice> void notifyDelegate(Notice) REQUIRES(*m_lockQueue);
    template<typename Value, typename Read> Value readOnLockQueue(Read) const;

    const platform::URLRequest m_request;
    const std::filesystem::path m_fileURL;
    const std::optional<std::string> m_cacheID;
    const DVARemoveFileOnDealloc m_removeFileOnDealloc;
    const std::shared_ptr<platform::DispatchQueue> m_lockQueue;
    const std::unique_ptr<State> m_state PT_GUARDED_BY(*m_lockQueue);
};

// The file name of a cache ID in the cache folder: its stable hash in lower-case hexadecimal, ".dcache".
std::string DVAResourceCacheFileName(std::string_view cacheID);
// A hash of the text that stays the same from one launch (and build) to the next: files are found
// again by it.
std::uint64_t DVAStableStringHash(std::string_view text);

// Whether the cache holds, or will hold within `maximumWait` seconds at its measured speed, every byte up
// to `lastByte` of a resource whose file begins at `startOffset`.
bool DVAResourceCacheCanServeRange(const DVAResourceCache*, std::int64_t startOffset, std::int64_t lastByte,
                                   double maximumWait);

} // namespace ads
