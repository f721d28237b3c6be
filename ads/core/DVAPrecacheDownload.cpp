/*
 * Keeps a process-wide map from "cap address" keys to weakly held downloads. downloadOf uses it to
 * hand a running or finished download to each new asker, or else starts a new one in a freshly
 * numbered file. Each download is its cache's delegate and passes every notice to a snapshot of
 * its weakly held listeners. A failure or the download's destruction removes its map entry.
 * Destruction also cancels the cache with its delegate cleared first, so no listener hears of the
 * cancel.
 */
#include "ads/core/DVAPrecacheDownload.h"

#include "ads/foundation/DVAFiles.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVAURLRequest.h"
#include "platform/runloop/MainThread.h"

#include <atomic>
#include <fstream>
#include <map>

namespace ads {

namespace {

// The downloads of the process, by cap and address.
std::map<std::string, std::weak_ptr<DVAPrecacheDownload>>& sharedDownloads()
{
    // Allocated once and never destroyed, so a download that is destroyed while the program exits
    // still finds the map.
    static auto* downloads = new std::map<std::string, std::weak_ptr<DVAPrecacheDownload>>;
    return *downloads;
}

std::string keyOf(const platform::URL& source, std::int64_t maxBytes)
{
    return std::to_string(maxBytes) + " " + source.absoluteString();
}

platform::ErrorOr<std::filesystem::path> newPrecacheFile()
{
    // Numbers the files precache_0, precache_1 and so on, across every download of the process.
    static std::atomic<unsigned> s_nextFileNumber{0};
    // A folder of the process's own: another process numbers its files from 0 too, and empties what it
    // takes for an earlier run's leftovers as it starts.
    auto folder = TRY(DVAProcessCacheDirectoryURL(DVAPrecacheDownload::kFolderName));
    auto file = folder / ("precache_" + std::to_string(s_nextFileNumber++) + ".cache");
    // Creates the file or truncates it to empty, so a file that cannot be made fails the ask here,
    // before any request is sent.
    std::ofstream empty(file, std::ios::binary | std::ios::trunc);
    if (!empty)
        return DVARequestErrorWithDescription(kDVAErrorInternalError,
                                              "Fail to create file with empty content at URL " +
                                                  platform::URL::fileURL(file).absoluteString());
    return file;
}

} // namespace

platform::ErrorOr<std::shared_ptr<DVAPrecacheDownload>>
DVAPrecacheDownload::downloadOf(const platform::URL& source, std::int64_t maxBytes,
                                std::weak_ptr<DVAResourceCacheDelegate> listener)
{
    MAIN_THREAD_ONLY();
    auto key = keyOf(source, maxBytes);
    auto& downloads = sharedDownloads();
    // A live download under the key gains the listener and is returned as it stands, running or
    // finished. An entry whose download is gone is erased, and a new download is started.
    if (auto found = downloads.find(key); found != downloads.end()) {
        if (auto download = found->second.lock()) {
            download->m_listeners.push_back(std::move(listener));
            return download;
        }
        downloads.erase(found);
    }
    auto request = DVAURLRequestWithURL(source, std::nullopt, {}, std::nullopt);
    // A video may be far larger than an answer read into memory; the file has the cache's own cap.
    request.setMaximumResponseSize(std::nullopt);
    // A file that cannot be made fails the call before anything is put in the map.
    auto file = TRY(newPrecacheFile());
    auto download = std::make_shared<DVAPrecacheDownload>(
        PrivateTag{}, DVAResourceCache::create(std::move(request), file, DVARemoveFileOnDealloc::Yes), key);
    download->m_listeners.push_back(std::move(listener));
    downloads[key] = download;
    download->m_cache->setDelegate(download);
    // The cap is set before the cache starts, so the first byte already counts against it.
    download->m_cache->setMaxBytes(maxBytes);
    download->m_cache->start();
    return download;
}

DVAPrecacheDownload::DVAPrecacheDownload(PrivateTag, std::shared_ptr<DVAResourceCache> cache, std::string key)
    : m_cache(std::move(cache)), m_key(std::move(key))
{
}

DVAPrecacheDownload::~DVAPrecacheDownload()
{
    unshare();
    // Its file goes with the cache.
    cancel();
}

void DVAPrecacheDownload::cancel()
{
    // The delegate is cleared before the cancel, so the failure the cancel reports reaches no
    // listener.
    m_cache->setDelegate({});
    // A finished download is not cancelled.
    m_cache->cancelWithError(DVARequestErrorWithDescription(kDVAErrorInternalError, "Precache cleanup."));
}

void DVAPrecacheDownload::unshare()
{
    auto& downloads = sharedDownloads();
    auto found = downloads.find(m_key);
    if (found == downloads.end())
        return;
    auto shared = found->second.lock();
    // The entry is erased when its pointer has expired, as it has in the destructor, or when it
    // points to this download. An entry that a later ask made under the same key, after this
    // download failed and was unshared, points to another download and stays.
    if (!shared || shared.get() == this)
        downloads.erase(found);
}

void DVAPrecacheDownload::removeListener(const DVAResourceCacheDelegate& listener)
{
    std::erase_if(m_listeners, [&](const std::weak_ptr<DVAResourceCacheDelegate>& held) {
        auto live = held.lock();
        // Also drops listeners that are gone, so that expired entries do not pile up.
        return !live || live.get() == &listener;
    });
}

void DVAPrecacheDownload::forEachListener(const std::function<void(DVAResourceCacheDelegate&)>& notice)
{
    // A listener may let go of the download, or join another, as it hears.
    auto self = shared_from_this();
    // Notices go to a copy of the list, so a listener removed or added during a notice neither
    // breaks the loop nor changes who hears this notice. The self pointer above keeps the download
    // alive if its last holder lets go meanwhile.
    auto listeners = m_listeners;
    for (const auto& held : listeners) {
        if (auto listener = held.lock())
            notice(*listener);
    }
}

void DVAPrecacheDownload::resourceCacheDidReceiveResponse(DVAResourceCache& cache)
{
    // Recorded so that a page joining later can be told where the download stands.
    m_hasAnsweredResponse = true;
    forEachListener(
        [&](DVAResourceCacheDelegate& listener) { listener.resourceCacheDidReceiveResponse(cache); });
}

void DVAPrecacheDownload::resourceCacheDidReceiveData(DVAResourceCache& cache)
{
    forEachListener([&](DVAResourceCacheDelegate& listener) { listener.resourceCacheDidReceiveData(cache); });
}

void DVAPrecacheDownload::resourceCacheDidSucceedCaching(DVAResourceCache& cache)
{
    m_hasSucceeded = true;
    forEachListener(
        [&](DVAResourceCacheDelegate& listener) { listener.resourceCacheDidSucceedCaching(cache); });
}

void DVAPrecacheDownload::resourceCacheDidFailCachingWithError(DVAResourceCache& cache,
                                                               const platform::Error& error)
{
    // Unshared before the listeners hear, so that a listener asking again for the address while it
    // hears of the failure gets a new download.
    unshare();
    forEachListener([&](DVAResourceCacheDelegate& listener) {
        listener.resourceCacheDidFailCachingWithError(cache, error);
    });
}

} // namespace ads
