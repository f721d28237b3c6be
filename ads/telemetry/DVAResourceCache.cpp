/*
 * Downloads one request into a file on disk while callers read byte ranges of what has already
 * arrived. Connection events come in on the main thread and are queued onto the cache's serial
 * lock queue. There, startOnLockQueue opens and locks the file, appendData writes each block, and
 * cachingDidCompleteWithError closes everything down once per started download. A process-wide map
 * from normalised path to weak cache keeps two caches in this process off one file, and flock does
 * the same across processes. All mutable fields sit in State and are touched only on the lock
 * queue; delegate notices hop to the main queue.
 */
#include "ads/telemetry/DVAResourceCache.h"

#include "ads/foundation/DVAClocks.h"
#include "ads/foundation/DVAFiles.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVAThreading.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/URLSession.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <regex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ads {

namespace {

// Message for every HTTP status failure; the status itself travels in the error.
constexpr const char* kInvalidResponseText = "Invalid response received.";

// Every local failure goes through this: an empty ID, a busy file, and open, write or read errors.
platform::Error internalError(std::string description)
{
    return DVARequestErrorWithDescription(kDVAErrorInternalError, std::move(description));
}

// The same file named two ways (a relative path, a symbolic link to its folder) is still one file.
std::filesystem::path normalisedPath(const std::filesystem::path& path)
{
    // weakly_canonical resolves the part of the path that exists. On failure it falls back to the
    // lexical form, so "a/./b/../c" still becomes "a/c" and lookups match registrations.
    std::error_code error;
    auto resolved = std::filesystem::weakly_canonical(path, error);
    return error ? path.lexically_normal() : resolved;
}

// The downloads running in this process, by the file each writes.
struct RunningCaches {
    platform::Mutex mutex;
    // Weak, so an entry never keeps a cache alive; an expired entry counts as no running download.
    std::map<std::filesystem::path, std::weak_ptr<DVAResourceCache>> byFile GUARDED_BY(mutex);
};

RunningCaches& runningCaches()
{
    // Never destroyed: a download that ends on its queue while the process exits still unlists itself.
    static auto* running = new RunningCaches;
    return *running;
}

// A leading integer as a header value gives it ("1200", " 1200 bytes"); anything else, or a negative
// or overflowing number, is 0.
std::int64_t leadingInteger(std::string_view text)
{
    // Blank or empty text has no number, so it gives 0.
    auto start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return 0;
    std::int64_t value = 0;
    // from_chars stops at the first non-digit, so " 1200 bytes" gives 1200. Overflow reports an
    // error, which gives 0. A leading '-' parses, so "-5" gives -5 before the clamp below.
    auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
    if (error != std::errc() || end == text.data() + start)
        return 0;
    return std::max<std::int64_t>(value, 0);
}

// Gives the length of the range, not the total after the slash: "bytes 100-199/1000" gives
// 199-100+1 = 100. The match ignores case; no match, or a range whose end is below its start,
// gives 0.
std::int64_t lengthOfContentRange(const std::string& contentRange)
{
    static const std::regex pattern(R"(bytes\s+(\d+)-(\d+))", std::regex::icase);
    std::smatch match;
    if (!std::regex_search(contentRange, match, pattern))
        return 0;
    auto first = leadingInteger(match.str(1));
    auto last = leadingInteger(match.str(2));
    return last >= first ? last - first + 1 : 0;
}

// Writes everything or reports why not (a full disk, a file too large, an I/O error).
bool writeAll(int descriptor, const std::uint8_t* bytes, std::size_t length)
{
    // Partial writes advance the pointer and loop. An interrupted write retries, and a zero-byte
    // write counts as failure so the loop cannot spin. errno is left for the caller's strerror.
    while (length > 0) {
        auto written = ::write(descriptor, bytes, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

// Every field is read and written only on the lock queue (m_state is guarded by it).
struct DVAResourceCache::State {
    std::shared_ptr<platform::URLSessionDataTask> connection;
    // Negative until the connection is resumed; the speed reads -1 while it is.
    double cachingStartTimeIntervalSinceBoot{-1.0};
    std::weak_ptr<DVAResourceCacheDelegate> delegate;
    platform::HTTPHeaderFields responseHeaders;
    // Bytes fully written so far; reads and DVAResourceCacheCanServeRange never go past it.
    std::int64_t cacheContentSize{0};
    // -1 means no cap.
    std::int64_t maxBytes{-1};
    bool responseHeadersReceived{false};
    bool started{false};
    bool completed{false};
    std::optional<std::string> contentType;
    // Set by the first header that gives a nonzero value; later headers never change it.
    std::int64_t contentLength{0};
    bool valid{true};
    // Open, and locked against other writers, while the download runs.
    int fileDescriptor{-1};
    // Opened by the first read and kept while the file is the cache's: a player reads a video a
    // mebibyte at a time.
    int readDescriptor{-1};
    // True while this cache's entry is in runningCaches. Completion clears it, so the destructor
    // cannot erase an entry that a later download of the same file made.
    bool ownsRunningEntry{false};
    // The file was opened and locked by this download, so a failure deletes it: never someone else's.
    bool ownsFile{false};
};

std::shared_ptr<DVAResourceCache> DVAResourceCache::create(platform::URLRequest request,
                                                           std::filesystem::path fileURL,
                                                           DVARemoveFileOnDealloc removeFileOnDealloc)
{
    return std::make_shared<DVAResourceCache>(PrivateTag{}, std::move(request), std::move(fileURL),
                                              std::nullopt, removeFileOnDealloc);
}

std::shared_ptr<DVAResourceCache>
DVAResourceCache::createCompleted(platform::URLRequest request, std::filesystem::path fileURL,
                                  std::optional<std::string> contentType, std::int64_t contentLength,
                                  DVARemoveFileOnDealloc removeFileOnDealloc)
{
    // The size is read before the queue, so a missing file gives 0. started is set and there is no
    // connection, so start() and cancelWithError do nothing; a negative length is clamped to 0.
    auto cache = create(std::move(request), std::move(fileURL), removeFileOnDealloc);
    std::error_code error;
    auto size = std::filesystem::file_size(cache->m_fileURL, error);
    cache->m_lockQueue->sync([&] {
        ON_QUEUE(*cache->m_lockQueue);
        auto& state = *cache->m_state;
        state.started = true;
        state.completed = true;
        state.responseHeadersReceived = true;
        state.contentType = std::move(contentType);
        state.contentLength = std::max<std::int64_t>(contentLength, 0);
        state.cacheContentSize = error ? 0 : static_cast<std::int64_t>(size);
    });
    return cache;
}

platform::ErrorOr<std::shared_ptr<DVAResourceCache>>
DVAResourceCache::createWithURLRequestCacheID(platform::URLRequest request, std::string cacheID)
{
    // An empty ID is refused before the cache folder is looked up.
    if (cacheID.empty())
        return internalError("A resource cache needs a cache ID.");
    auto folder = DVACacheDirectoryURL();
    if (folder.isError())
        return folder.error();
    // Named by a stable hash, so the same ID finds the same file in every launch.
    auto fileURL = *folder / DVAResourceCacheFileName(cacheID);
    return std::make_shared<DVAResourceCache>(PrivateTag{}, std::move(request), std::move(fileURL),
                                              std::move(cacheID), DVARemoveFileOnDealloc::No);
}

// Normalising lets another spelling of the path find the entry; an expired entry gives null.
std::shared_ptr<DVAResourceCache> DVAResourceCache::runningCacheForFile(const std::filesystem::path& fileURL)
{
    auto& running = runningCaches();
    platform::MutexLocker lock(running.mutex);
    auto found = running.byFile.find(normalisedPath(fileURL));
    return found == running.byFile.end() ? nullptr : found->second.lock();
}

// Public only to callers holding PrivateTag, so each cache is built by make_shared in a create
// function. shared_from_this, used throughout, needs that.
DVAResourceCache::DVAResourceCache(PrivateTag, platform::URLRequest request, std::filesystem::path fileURL,
                                   std::optional<std::string> cacheID,
                                   DVARemoveFileOnDealloc removeFileOnDealloc)
    : m_request(std::move(request)), m_fileURL(std::move(fileURL)), m_cacheID(std::move(cacheID)),
      m_removeFileOnDealloc(removeFileOnDealloc),
      m_lockQueue(DVACreateDispatchQueueWithQoS(DVAQueueLabel("resource-cache"),
                                                platform::QualityOfService::UserInitiated)),
      m_state(std::make_unique<State>())
{
}

// An entry still owned is erased here. With DVARemoveFileOnDealloc::Yes the file goes even after a
// successful download.
DVAResourceCache::~DVAResourceCache()
{
    // Queued work holds the cache strongly while it runs, so none is running now.
    if (m_state->connection)
        m_state->connection->cancel();
    if (m_state->fileDescriptor >= 0)
        ::close(m_state->fileDescriptor);
    if (m_state->readDescriptor >= 0)
        ::close(m_state->readDescriptor);
    if (m_state->ownsRunningEntry) {
        auto& running = runningCaches();
        platform::MutexLocker lock(running.mutex);
        running.byFile.erase(normalisedPath(m_fileURL));
    }
    if (m_removeFileOnDealloc == DVARemoveFileOnDealloc::Yes) {
        std::error_code ignored;
        std::filesystem::remove(m_fileURL, ignored);
    }
}

template<typename Value, typename Read> Value DVAResourceCache::readOnLockQueue(Read read) const
{
    // The caller blocks until the lock queue has run the read; the value may be out of date once
    // returned.
    Value value{};
    m_lockQueue->sync([&] {
        ON_QUEUE(*m_lockQueue);
        value = read(*m_state);
    });
    return value;
}

void DVAResourceCache::start()
{
    // The strong capture keeps the cache alive until the queued start runs.
    m_lockQueue->async([self = shared_from_this()] {
        ON_QUEUE(*self->m_lockQueue);
        self->startOnLockQueue();
    });
}

void DVAResourceCache::cancelWithError(std::optional<platform::Error> error)
{
    // Queued behind any connection events already waiting, so those are applied first.
    m_lockQueue->async([self = shared_from_this(), error = std::move(error)] {
        ON_QUEUE(*self->m_lockQueue);
        self->cachingDidCompleteWithError(error);
    });
}

void DVAResourceCache::startOnLockQueue()
{
    // Order matters below: register, open, check, lock, truncate, then resume. Each failure ends
    // the download through cachingDidCompleteWithError.
    auto& state = *m_state;
    if (state.started)
        return;
    auto request = m_request;
    // Only lowers the limit: a request asking for 512 MiB gets 256 MiB, while one asking for 1 MiB
    // keeps 1 MiB.
    if (!request.maximumResponseSize() || *request.maximumResponseSize() > kDVAResourceCacheMaximumBytes)
        request.setMaximumResponseSize(kDVAResourceCacheMaximumBytes);
    // Connection events come on the main thread; the completion comes straight to the lock queue, after
    // every data block the main thread has passed on.
    auto connection = platform::URLSession::shared().dataTask(
        std::move(request),
        [weakSelf = weak_from_this()](platform::ErrorOr<platform::URLResponseAndData> result) {
            // The weak capture keeps an unfinished task from holding the cache alive.
            auto self = weakSelf.lock();
            if (!self)
                return;
            ON_QUEUE(*self->m_lockQueue);
            // Without a connection the download has already ended (cancelled, failed or capped),
            // so a late completion is dropped.
            if (!self->m_state->connection)
                return;
            self->cachingDidCompleteWithError(result.isError() ? std::optional(result.error())
                                                               : std::nullopt);
        },
        m_lockQueue);
    // Aliasing pointer: it shares the cache's ownership but points at its delegate base.
    connection->setDelegate(std::shared_ptr<platform::URLSessionTaskDelegate>(shared_from_this(), this));
    // The task does not gather the body; appendData writes each block to the file instead.
    connection->setKeepsReceivedData(false);
    // Stored before any failure path, because cachingDidCompleteWithError does nothing without a
    // connection. This way the failures below still mark the cache invalid and notify.
    state.connection = connection;
    state.started = true;

    auto key = normalisedPath(m_fileURL);
    {
        auto& running = runningCaches();
        // Check and insert happen under one lock, so two caches starting together cannot both
        // register.
        platform::MutexLocker lock(running.mutex);
        if (running.byFile[key].lock()) {
            // ownsFile is still false, so this failure leaves the other writer's file alone.
            cachingDidCompleteWithError(internalError("The file " + m_fileURL.string() +
                                                      " is already being written by another cache."));
            return;
        }
        running.byFile[key] = weak_from_this();
        state.ownsRunningEntry = true;
    }
    // Non-blocking, as a FIFO in the file's place would otherwise hold this queue (and every reader of
    // the cache waiting on it) until some reader came; it, and anything else that is no regular file,
    // is refused and left where it is.
    state.fileDescriptor =
        ::open(m_fileURL.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    // A directory, device or FIFO is closed and refused. EINVAL gives the message below a reason.
    struct stat status {};
    if (state.fileDescriptor >= 0 &&
        (::fstat(state.fileDescriptor, &status) != 0 || !S_ISREG(status.st_mode))) {
        ::close(state.fileDescriptor);
        state.fileDescriptor = -1;
        errno = EINVAL;
    }
    if (state.fileDescriptor < 0) {
        cachingDidCompleteWithError(internalError("Failed to get file handle for writing data to file " +
                                                  m_fileURL.string() + ": " + std::strerror(errno)));
        return;
    }
    // Another process may write the same file; truncate only once it is ours.
    if (::flock(state.fileDescriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(state.fileDescriptor);
        state.fileDescriptor = -1;
        cachingDidCompleteWithError(
            internalError("The file " + m_fileURL.string() + " is already being written by another cache."));
        return;
    }
    // Set only once the lock is held, so from here a failure deletes the file.
    state.ownsFile = true;
    // Earlier contents are discarded; the file grows again from byte 0.
    if (::ftruncate(state.fileDescriptor, 0) != 0) {
        cachingDidCompleteWithError(internalError("Exception when writing data to file " +
                                                  m_fileURL.string() + ": " + std::strerror(errno)));
        return;
    }
    // Recorded just before resuming, so the measured speed counts only transfer time.
    state.cachingStartTimeIntervalSinceBoot = DVASecondsSinceBoot();
    connection->resume();
    notifyDelegate([](DVAResourceCacheDelegate& delegate, DVAResourceCache& cache) {
        delegate.resourceCacheDidStartCaching(cache);
    });
}

bool DVAResourceCache::isCurrentTask(const platform::URLSessionDataTask* task) const
{
    // After completion the connection is null, so events from a cancelled task match nothing and
    // are dropped.
    return task && task == m_state->connection.get();
}

std::optional<platform::URLRequest>
DVAResourceCache::urlSessionTaskWillPerformHTTPRedirection(platform::URLSessionDataTask& task,
                                                           const platform::HTTPURLResponse& response,
                                                           platform::URLRequest newRequest)
{
    // Headers of each redirect hop are merged too. The new request is returned unchanged, so the
    // redirect is followed.
    m_lockQueue->async([self = shared_from_this(), task = &task, headers = response.allHeaderFields()] {
        ON_QUEUE(*self->m_lockQueue);
        if (self->isCurrentTask(task))
            self->mergeHeaders(headers);
    });
    return newRequest;
}

void DVAResourceCache::urlSessionDataTaskDidReceiveResponse(platform::URLSessionDataTask& task,
                                                            const platform::HTTPURLResponse& response)
{
    m_lockQueue->async([self = shared_from_this(), task = &task, response] {
        ON_QUEUE(*self->m_lockQueue);
        if (self->isCurrentTask(task))
            self->receiveResponse(response);
    });
}

void DVAResourceCache::urlSessionDataTaskDidReceiveData(platform::URLSessionDataTask& task,
                                                        std::span<const std::uint8_t> bytes)
{
    m_lockQueue->async(
        [self = shared_from_this(), task = &task, data = platform::Data(bytes.begin(), bytes.end())] {
            ON_QUEUE(*self->m_lockQueue);
            if (self->isCurrentTask(task))
                self->appendData(data);
        });
}

// A later value for the same name overwrites an earlier one. The content type is taken from the
// first header set that has one. Content-Length wins over Content-Range: a 206 with only
// "Content-Range: bytes 100-199/1000" gives 100.
void DVAResourceCache::mergeHeaders(const platform::HTTPHeaderFields& headers)
{
    auto& state = *m_state;
    // An empty header set does not mark the headers as received.
    if (headers.isEmpty())
        return;
    for (const auto& [name, value] : headers)
        state.responseHeaders.set(name, value);
    state.responseHeadersReceived = true;
    if (!state.contentType)
        state.contentType = headers.get("Content-Type");
    if (state.contentLength != 0)
        return;
    if (auto length = headers.get("Content-Length"))
        state.contentLength = leadingInteger(*length);
    else if (auto range = headers.get("Content-Range"))
        state.contentLength = lengthOfContentRange(*range);
}

void DVAResourceCache::receiveResponse(const platform::HTTPURLResponse& response)
{
    mergeHeaders(response.allHeaderFields());
    // Headers are merged before the status check, so a failed response's headers stay readable.
    if (response.statusCode() >= 400) {
        cachingDidCompleteWithError(DVARequestErrorWithHTTPStatus(
            kDVAErrorNetworkError, response.statusCode(), kInvalidResponseText));
        return;
    }
    notifyDelegate([](DVAResourceCacheDelegate& delegate, DVAResourceCache& cache) {
        delegate.resourceCacheDidReceiveResponse(cache);
    });
}

void DVAResourceCache::appendData(const platform::Data& data)
{
    auto& state = *m_state;
    if (data.empty())
        return;
    // A failed write ends the download with an error, which deletes the owned file.
    if (!writeAll(state.fileDescriptor, data.data(), data.size())) {
        cachingDidCompleteWithError(internalError("Exception when writing data to file " +
                                                  m_fileURL.string() + ": " + std::strerror(errno)));
        return;
    }
    // Counted only after the whole block is on disk, so readers never see bytes that are not there
    // yet.
    state.cacheContentSize += static_cast<std::int64_t>(data.size());
    // One notice per block. The weak capture lets queued notices skip a cache that is gone, and
    // the delegate is the one set when the block arrived.
    platform::DispatchQueue::main().async([weakSelf = weak_from_this(), delegate = state.delegate] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        if (auto strongDelegate = delegate.lock())
            strongDelegate->resourceCacheDidReceiveData(*self);
        platform::NotificationCenter::defaultCenter().post(kDVAResourceCacheDidUpdateCacheNotification,
                                                           self.get());
    });
    // Checked after the write, so the file can pass the cap by part of a block: a cap of 1000 with
    // 600-byte blocks stops at 1200. Reaching the cap counts as success.
    if (state.maxBytes != -1 && state.cacheContentSize >= state.maxBytes)
        cachingDidCompleteWithError(std::nullopt);
}

void DVAResourceCache::cachingDidCompleteWithError(std::optional<platform::Error> error)
{
    auto& state = *m_state;
    // With no connection it returns at once, so whichever of a cancel or the network completion
    // comes second does nothing.
    if (!state.connection)
        return;
    state.completed = true;
    state.valid = !error;
    auto connection = std::move(state.connection);
    state.connection.reset();
    // The connection is cleared before cancel, so the task's own completion, arriving later, finds
    // none and returns.
    connection->cancel();
    if (state.fileDescriptor >= 0) {
        ::close(state.fileDescriptor);
        state.fileDescriptor = -1;
    }
    if (error && state.ownsFile) {
        std::error_code ignored;
        std::filesystem::remove(m_fileURL, ignored);
    }
    // After success the read descriptor stays open for later reads of the finished file.
    if (error && state.readDescriptor >= 0) {
        ::close(state.readDescriptor);
        state.readDescriptor = -1;
    }
    if (state.ownsRunningEntry) {
        auto& running = runningCaches();
        platform::MutexLocker lock(running.mutex);
        running.byFile.erase(normalisedPath(m_fileURL));
        state.ownsRunningEntry = false;
    }
    // The update also tells a reader waiting for bytes that will never come (a body whose length no
    // header gave, a download cut short) that the file is done.
    platform::DispatchQueue::main().async([self = shared_from_this(), delegate = state.delegate, error] {
        if (auto strongDelegate = delegate.lock()) {
            if (error)
                strongDelegate->resourceCacheDidFailCachingWithError(*self, *error);
            else
                strongDelegate->resourceCacheDidSucceedCaching(*self);
        }
        platform::NotificationCenter::defaultCenter().post(kDVAResourceCacheDidUpdateCacheNotification,
                                                           self.get());
    });
}

// The delegate is captured on the lock queue when the notice is made. A later setDelegate does not
// redirect notices already queued.
template<typename Notice> void DVAResourceCache::notifyDelegate(Notice notice)
{
    platform::DispatchQueue::main().async(
        [self = shared_from_this(), delegate = m_state->delegate, notice = std::move(notice)] {
            if (auto strongDelegate = delegate.lock())
                notice(*strongDelegate, *self);
        });
}

platform::ErrorOr<std::optional<platform::Data>> DVAResourceCache::dataWithRange(std::uint64_t location,
                                                                                 std::uint64_t length) const
{
    // Starts as an empty optional: no data and no error, unless a step below sets one.
    platform::ErrorOr<std::optional<platform::Data>> result = std::optional<platform::Data>();
    m_lockQueue->sync([&] {
        ON_QUEUE(*m_lockQueue);
        // A failed download deleted its file: what it held is gone, which is no read error.
        if (!m_state->valid)
            return;
        // For example, with 1000 bytes held, location 900 and length 500, the read is of 100
        // bytes; location 1000 gives nothing.
        auto held = static_cast<std::uint64_t>(m_state->cacheContentSize);
        if (held <= location || length == 0)
            return;
        auto& descriptor = m_state->readDescriptor;
        // Opened once and reused for every later read.
        if (descriptor < 0)
            descriptor = ::open(m_fileURL.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) {
            result = internalError("Failed to read file " + m_fileURL.string() + ": " + std::strerror(errno));
            return;
        }
        // Never more than is held, whatever length was asked for.
        platform::Data data(std::min(length, held - location));
        std::size_t filled = 0;
        // pread reads at an explicit offset, so the shared descriptor needs no seek. End of file
        // stops early and the buffer is shrunk to what was read.
        while (filled < data.size()) {
            auto count = ::pread(descriptor, data.data() + filled, data.size() - filled,
                                 static_cast<off_t>(location + filled));
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0) {
                result = internalError("Failed to read file " + m_fileURL.string());
                return;
            }
            if (count == 0)
                break;
            filled += static_cast<std::size_t>(count);
        }
        data.resize(filled);
        result = std::optional(std::move(data));
    });
    return result;
}

std::int64_t DVAResourceCache::cachedContentSize() const
{
    // Each getter below waits for the lock queue and returns a snapshot that may change right
    // after.
    return readOnLockQueue<std::int64_t>([](const State& state) { return state.cacheContentSize; });
}

double DVAResourceCache::networkSpeedInBytesPerSecond() const
{
    return readOnLockQueue<double>([](const State& state) {
        if (!state.started || state.completed || state.cachingStartTimeIntervalSinceBoot < 0)
            return -1.0;
        // For example, 3,000,000 bytes in 2 seconds gives 1,500,000 bytes per second.
        double elapsed = DVASecondsSinceBoot() - state.cachingStartTimeIntervalSinceBoot;
        if (elapsed <= 0)
            return -1.0;
        return static_cast<double>(state.cacheContentSize) / elapsed;
    });
}

platform::HTTPHeaderFields DVAResourceCache::responseHeaders() const
{
    return readOnLockQueue<platform::HTTPHeaderFields>(
        [](const State& state) { return state.responseHeaders; });
}

std::shared_ptr<DVAResourceCacheDelegate> DVAResourceCache::delegate() const
{
    return readOnLockQueue<std::shared_ptr<DVAResourceCacheDelegate>>(
        [](const State& state) { return state.delegate.lock(); });
}

void DVAResourceCache::setDelegate(std::weak_ptr<DVAResourceCacheDelegate> delegate)
{
    // Queued, so notices already queued still go to the delegate they captured.
    m_lockQueue->async([self = shared_from_this(), delegate = std::move(delegate)] {
        ON_QUEUE(*self->m_lockQueue);
        self->m_state->delegate = delegate;
    });
}

bool DVAResourceCache::started() const
{
    return readOnLockQueue<bool>([](const State& state) { return state.started; });
}

bool DVAResourceCache::responseHeadersReceived() const
{
    return readOnLockQueue<bool>([](const State& state) { return state.responseHeadersReceived; });
}

bool DVAResourceCache::completed() const
{
    return readOnLockQueue<bool>([](const State& state) { return state.completed; });
}

std::optional<std::string> DVAResourceCache::contentType() const
{
    return readOnLockQueue<std::optional<std::string>>([](const State& state) { return state.contentType; });
}

std::int64_t DVAResourceCache::contentLength() const
{
    return readOnLockQueue<std::int64_t>([](const State& state) { return state.contentLength; });
}

std::int64_t DVAResourceCache::maxBytes() const
{
    return readOnLockQueue<std::int64_t>([](const State& state) { return state.maxBytes; });
}

void DVAResourceCache::setMaxBytes(std::int64_t maxBytes)
{
    // Applies from the next block on; a download already past the new cap ends only when another
    // block arrives.
    m_lockQueue->async([self = shared_from_this(), maxBytes] {
        ON_QUEUE(*self->m_lockQueue);
        self->m_state->maxBytes = maxBytes;
    });
}

bool DVAResourceCache::valid() const
{
    return readOnLockQueue<bool>([](const State& state) { return state.valid; });
}

std::uint64_t DVAStableStringHash(std::string_view text)
{
    // 64-bit FNV-1a: fixed constants, so the same text names the same file in every launch.
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char character : text) {
        hash ^= character;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string DVAResourceCacheFileName(std::string_view cacheID)
{
    // 16 hex digits cover 64 bits, plus one spare. to_chars writes lower case with no leading
    // zeros, so a hash of 0xab gives "ab.dcache".
    char hex[17];
    auto [end, error] = std::to_chars(hex, hex + sizeof hex, DVAStableStringHash(cacheID), 16);
    return std::string(hex, end) + ".dcache";
}

// Reads several getters one after another, each a separate lock-queue snapshot.
bool DVAResourceCacheCanServeRange(const DVAResourceCache* cache, std::int64_t startOffset,
                                   std::int64_t lastByte, double maximumWait)
{
    if (!cache || lastByte < startOffset)
        return false;
    if (!cache->valid())
        return false;
    // The file begins at startOffset, so with startOffset 1000 and 500 bytes cached it holds up to
    // byte 1499.
    auto held = startOffset + cache->cachedContentSize();
    if (held > lastByte)
        return true;
    // A finished, failed or never-started download will not grow, so a short file cannot serve the
    // range.
    if (cache->completed() || !cache->started())
        return false;
    auto speed = cache->networkSpeedInBytesPerSecond();
    // No speed yet (the first instant) counts as able to serve.
    if (speed <= 0)
        return true;
    // For example, if 1500 bytes are still missing at 1000 bytes per second, they need 1.5 s,
    // which is compared with maximumWait.
    return static_cast<double>(lastByte - held + 1) / speed <= maximumWait;
}

} // namespace ads
