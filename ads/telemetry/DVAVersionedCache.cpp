/*
 * Keeps one downloaded, versioned file per cache ID: the file's path and version are stored in
 * user defaults and read back at construction, and an update downloads a new version through a
 * DVAResourceCache. An update refuses an unchanged version or a second update while one runs. The
 * resource cache reports success or failure through the delegate methods, and only notices from
 * the current download change state. State is guarded by m_mutex, while cancelling downloads and
 * queuing completions happen after the lock is released; completions run on the main queue.
 */
#include "ads/telemetry/DVAVersionedCache.h"

#include "ads/foundation/DVAFiles.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVASettings.h"
#include "platform/dispatch/DispatchQueue.h"

#include <charconv>
#include <fstream>

namespace ads {

namespace {

platform::Error internalError(std::string description)
{
    return DVARequestErrorWithDescription(kDVAErrorInternalError, std::move(description));
}

// Lowercase base 16 with no prefix, e.g. 255 gives "ff"; a 64-bit value needs at most 16 digits,
// so the buffer always fits and the error is not checked.
std::string hexadecimal(std::uint64_t value)
{
    char text[17];
    auto [end, error] = std::to_chars(text, text + sizeof text, value, 16);
    return std::string(text, end);
}

// The whole file, when it can be read and is not larger than a version may be.
std::optional<platform::Data> readVersionFile(const std::filesystem::path& path)
{
    std::error_code error;
    // A missing file fails here. The size is checked before anything is allocated, so an oversized
    // file is never read.
    auto size = std::filesystem::file_size(path, error);
    if (error || size > static_cast<std::uintmax_t>(kDVAVersionedCacheMaximumBytes))
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    platform::Data data(size);
    // The buffer has exactly the reported size; a short read fails the whole read.
    if (!file.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(size)))
        return std::nullopt;
    return data;
}

} // namespace

// Always shared-owned, because an update hands shared_from_this() to the download as its delegate.
std::shared_ptr<DVAVersionedCache> DVAVersionedCache::create(std::string_view cacheID)
{
    return std::make_shared<DVAVersionedCache>(PrivateTag{}, cacheID);
}

// The ID is hashed to hexadecimal for the download's cache ID and the user defaults key.
DVAVersionedCache::DVAVersionedCache(PrivateTag, std::string_view cacheID)
    : m_cacheID(hexadecimal(DVAStableStringHash(cacheID))),
      m_userDefaultsKey(DVASettingsKey("versioned-cache") + ":" + m_cacheID)
{
    // Any missing or malformed part of the stored record, or an unreadable file, leaves the cache
    // with no version and no data. The record itself is left in place.
    auto record = DVAUserDefaults().objectForKey(m_userDefaultsKey);
    const auto* dictionary = record ? record->asDictionary() : nullptr;
    if (!dictionary)
        return;
    const auto* url = dictionary->get("url");
    const auto* version = dictionary->get("version");
    // The record is ours, yet only files of the cache folder are ever read back.
    auto path = url && url->isString() ? DVACacheFileFromFileURL(url->stringValue()) : std::nullopt;
    if (!path || !version || !version->isString())
        return;
    auto data = readVersionFile(*path);
    if (!data)
        return;
    platform::MutexLocker lock(m_mutex);
    m_cacheURL = *path;
    m_version = version->stringValue();
    m_cacheData = std::move(data);
}

DVAVersionedCache::~DVAVersionedCache()
{
    // A running download is detached and cancelled. Its completion is dropped without being
    // called.
    std::shared_ptr<DVAResourceCache> running;
    {
        platform::MutexLocker lock(m_mutex);
        running = resetState().second;
    }
    cancelInProgressCache(running);
}

std::optional<platform::Data> DVAVersionedCache::cacheData() const
{
    platform::MutexLocker lock(m_mutex);
    return m_cacheData;
}

std::optional<std::string> DVAVersionedCache::version() const
{
    platform::MutexLocker lock(m_mutex);
    return m_version;
}

void DVAVersionedCache::updateWithURLVersionCompletionBlock(const platform::URL& url,
                                                            const std::string& version, Completion completion)
{
    std::optional<platform::Error> error;
    std::shared_ptr<DVAResourceCache> download;
    std::shared_ptr<DVAResourceCache> replaced;
    {
        platform::MutexLocker lock(m_mutex);
        // Asking again for the version already held fails at once; so does a second update while
        // one is loading.
        if (m_version == version) {
            error = internalError("Cache version hasn't changed.");
        } else if (m_loading) {
            error = internalError("A cache update is already on progress.");
        } else {
            // Any download left from before is taken out of the state and cancelled after the lock
            // is released.
            replaced = resetState().second;
            platform::URLRequest request(url);
            // The download is capped at the same size readVersionFile accepts.
            request.setMaximumResponseSize(kDVAVersionedCacheMaximumBytes);
            auto made =
                DVAResourceCache::createWithURLRequestCacheID(std::move(request), m_cacheID + "." + version);
            if (made.isError()) {
                error = made.error();
            } else {
                download = *made;
                m_resourceCache = download;
                m_loading = true;
                m_completionBlock = std::move(completion);
                m_newVersion = version;
                download->setDelegate(std::static_pointer_cast<DVAResourceCacheDelegate>(shared_from_this()));
            }
        }
    }
    cancelInProgressCache(replaced);
    if (error) {
        executeCompletionBlockOnMainThreadWithError(std::move(completion), error);
        return;
    }
    // Started after the lock is released, because the delegate notices take the lock.
    download->start();
}

void DVAVersionedCache::resourceCacheDidSucceedCaching(DVAResourceCache& resourceCache)
{
    // The downloaded file is read before the lock is taken; a file that is unreadable or too large
    // fails the update.
    auto data = readVersionFile(resourceCache.fileURL());
    if (!data) {
        resetStateAndNotifyCompletionBlockWithError(resourceCache,
                                                    internalError("Downloaded file is corrupted."));
        return;
    }
    std::optional<std::filesystem::path> oldFile;
    platform::Dictionary record;
    {
        platform::MutexLocker lock(m_mutex);
        // A notice from a replaced download, or one arriving when no update is pending, is ignored
        // and no completion runs.
        if (m_resourceCache.get() != &resourceCache || !m_newVersion)
            return;
        // The previous file is removed only when it is a different path.
        if (m_cacheURL && *m_cacheURL != resourceCache.fileURL())
            oldFile = m_cacheURL;
        m_cacheURL = resourceCache.fileURL();
        m_version = m_newVersion;
        m_cacheData = std::move(data);
        record = {{"url", platform::URL::fileURL(*m_cacheURL).absoluteString()}, {"version", *m_version}};
    }
    // The record is written before the old file is removed, so it never names a deleted file.
    DVAUserDefaults().setObjectForKey(platform::Value(std::move(record)), m_userDefaultsKey);
    if (oldFile) {
        std::error_code ignored;
        std::filesystem::remove(*oldFile, ignored);
    }
    resetStateAndNotifyCompletionBlockWithError(resourceCache, std::nullopt);
}

void DVAVersionedCache::resourceCacheDidFailCachingWithError(DVAResourceCache& resourceCache,
                                                             const platform::Error& error)
{
    resetStateAndNotifyCompletionBlockWithError(resourceCache, error);
}

// Callers hold m_mutex. The completion and the download are handed back so the caller can act on
// them after unlocking.
std::pair<DVAVersionedCache::Completion, std::shared_ptr<DVAResourceCache>> DVAVersionedCache::resetState()
{
    m_newVersion.reset();
    m_loading = false;
    auto completion = std::move(m_completionBlock);
    // A std::function left after a move is valid but unspecified, so it is cleared explicitly.
    m_completionBlock = nullptr;
    return {std::move(completion), std::move(m_resourceCache)};
}

void DVAVersionedCache::resetStateAndNotifyCompletionBlockWithError(const DVAResourceCache& from,
                                                                    std::optional<platform::Error> error)
{
    std::pair<Completion, std::shared_ptr<DVAResourceCache>> left;
    {
        platform::MutexLocker lock(m_mutex);
        // A notice of a download that has since been replaced concerns nobody.
        if (m_resourceCache.get() != &from)
            return;
        left = resetState();
    }
    cancelInProgressCache(left.second);
    executeCompletionBlockOnMainThreadWithError(std::move(left.first), std::move(error));
}

void DVAVersionedCache::cancelInProgressCache(const std::shared_ptr<DVAResourceCache>& resourceCache)
{
    if (!resourceCache)
        return;
    // The delegate is cleared first so the cancellation does not come back here as a failure
    // notice.
    resourceCache->setDelegate({});
    // A finished download is not touched by this.
    resourceCache->cancelWithError(internalError("Explicitly cancelled in progress cache."));
}

void DVAVersionedCache::executeCompletionBlockOnMainThreadWithError(Completion completion,
                                                                    std::optional<platform::Error> error)
{
    // No completion means there is nothing to queue; otherwise the error is moved into the
    // main-queue task.
    if (!completion)
        return;
    platform::DispatchQueue::main().async(
        [completion = std::move(completion), error = std::move(error)] { completion(error); });
}

} // namespace ads
