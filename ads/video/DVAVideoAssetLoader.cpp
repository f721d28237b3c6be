/*
 * Finds, for a byte offset the asset-loading item wants, a resource cache that holds or will soon
 * hold the video from there. It tries the main cache, then the current ranged download, and
 * otherwise starts a new ranged download into a fresh file. getResourceCacheForLoadingByteOffset
 * and endStalledDownload share the current download, its starting offset and its last progress;
 * the first resets the progress and the second reads it. A stall is only noticed when
 * endStalledDownload is called more than once. takeStatistics folds each download's counts in
 * before it is replaced and at destruction, and the totals go to the logger only if
 * resetEventLogger found one.
 */
#include "ads/video/DVAVideoAssetLoader.h"

#include "ads/core/DVADCacheURLLoader.h"
#include "ads/core/DVAVideoConfiguration.h"
#include "ads/foundation/DVAFiles.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/telemetry/DVALogbookEvents.h"
#include "ads/telemetry/DVALogbookLogger.h"
#include "ads/telemetry/DVAResourceCache.h"
#include "platform/runloop/Clock.h"

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <unistd.h>

namespace ads {
namespace {

// A "dcache" URL is swapped for the URL DVAURLFromDCacheURL gives; any other URL, or none, passes
// through as is.
std::optional<platform::URL> downloadURL(const std::optional<platform::URL>& videoURL)
{
    if (videoURL && videoURL->scheme() == "dcache")
        return DVAURLFromDCacheURL(*videoURL);
    return videoURL;
}

std::filesystem::path nextCacheFile(const std::filesystem::path& folder)
{
    // A process-wide atomic counter gives each call its own name, e.g. video_asset_0.cache then
    // video_asset_1.cache, even from different loaders.
    static std::atomic<std::int64_t> s_nextFile{0};
    return folder / ("video_asset_" + std::to_string(s_nextFile++) + ".cache");
}

// Created empty before its download starts; refuses to follow a link or reuse what is there.
bool createEmptyFile(const std::filesystem::path& file)
{
    // O_EXCL fails when the name already exists, and O_NOFOLLOW fails when it is a symbolic link,
    // so an existing file is never truncated or written through. Mode 0600 leaves the file to its
    // owner only. Only the file's existence is needed, so the descriptor is closed at once.
    int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0)
        return false;
    ::close(descriptor);
    return true;
}

} // namespace

// A null configuration falls back to DVAVideoConfiguration::init(), so m_configuration is never
// null in the methods below.
DVAVideoAssetLoader::DVAVideoAssetLoader(const std::optional<platform::URL>& videoURL,
                                         std::shared_ptr<DVAResourceCache> mainResourceCache,
                                         std::shared_ptr<DVAVideoConfiguration> configuration)
    : m_sourceURL(downloadURL(videoURL)), m_mainResourceCache(std::move(mainResourceCache)),
      m_configuration(configuration ? std::move(configuration) : DVAVideoConfiguration::init())
{
}

DVAVideoAssetLoader::~DVAVideoAssetLoader()
{
    if (m_mainResourceCache)
        takeStatistics(*m_mainResourceCache);
    // Earlier downloads were counted when they were replaced, so only the last one is counted
    // here. It is then cancelled so its download stops with the loader.
    if (m_resourceCache) {
        takeStatistics(*m_resourceCache);
        m_resourceCache->cancelWithError(std::nullopt);
    }
    if (!m_logger)
        return;
    // video_size_bytes is the largest content length any valid cache reported.
    platform::Dictionary dealloc{{"downloaded_bytes", static_cast<std::int64_t>(m_downloadedBytes)},
                                 {"video_size_bytes", static_cast<std::int64_t>(m_videoSizeInBytes)},
                                 {"conent_type", m_contentType.value_or("")}};
    m_logger->reportEvent(DVALogbookEventWithValue("video_asset_loader",
                                                   platform::Dictionary{{"dealloc", std::move(dealloc)}}));
}

void DVAVideoAssetLoader::resetEventLogger()
{
    // The lookup uses m_loggingObject, so this must run after the object is linked into a
    // hierarchy; before that m_logger may stay empty and nothing is reported.
    m_logger = DVALoggingHierarchy::sharedInstance().loggerForObject(m_loggingObject);
}

platform::ErrorOr<std::filesystem::path> DVAVideoAssetLoader::videoAssetDirectory()
{
    return DVAProcessCacheDirectoryURL("VideoAsset");
}

platform::ErrorOr<DVAVideoAssetLoader::ServingCache>
DVAVideoAssetLoader::getResourceCacheForLoadingByteOffset(std::int64_t loadingByteOffset)
{
    // The main cache is tried first because it starts at byte 0. The current download starts at
    // its own offset. For example, a download begun at byte 1000 can serve offset 5000 only if it
    // reaches 5000 within the wait.
    double wait = m_configuration->videoAssetLoaderMaxDownloadWaitTimeInterval();
    if (DVAResourceCacheCanServeRange(m_mainResourceCache.get(), 0, loadingByteOffset, wait))
        return ServingCache{m_mainResourceCache, 0};
    if (DVAResourceCacheCanServeRange(m_resourceCache.get(), m_resourceCacheStartingByteOffset,
                                      loadingByteOffset, wait))
        return ServingCache{m_resourceCache, m_resourceCacheStartingByteOffset};
    // With no source URL there is nothing to download a range from.
    if (!m_sourceURL)
        return DVARequestErrorWithDefaultDescription(kDVAErrorInternalError);

    auto folder = TRY(videoAssetDirectory());
    auto file = nextCacheFile(folder);
    if (!createEmptyFile(file))
        return DVARequestErrorWithDescription(
            kDVAErrorInternalError, "Fail to create file with empty content at URL file://" + file.string());
    // The local HTTP cache is bypassed, and the open-ended range asks for everything from the
    // offset on, e.g. "bytes=5000-".
    platform::URLRequest request(*m_sourceURL, platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData);
    request.setValueForHTTPHeaderField("bytes=" + std::to_string(loadingByteOffset) + "-", "Range");
    // The outgoing download's counts are taken now, before m_resourceCache stops pointing at it.
    if (m_resourceCache)
        takeStatistics(*m_resourceCache);
    // The file is deleted when its cache goes.
    auto cache = DVAResourceCache::create(std::move(request), std::move(file), DVARemoveFileOnDealloc::Yes);
    cache->setMaxBytes(m_configuration->videoAssetLoaderMaxContentSizeInBytes());
    cache->start();
    m_resourceCache = cache;
    m_resourceCacheStartingByteOffset = loadingByteOffset;
    // Progress restarts from zero at the current time, so the stall clock runs from this
    // download's start.
    m_progressBytes = 0;
    m_progressMilliseconds = platform::Clock::current().monotonicMilliseconds();
    return ServingCache{std::move(cache), loadingByteOffset};
}

void DVAVideoAssetLoader::finishedUsingResourceCache(const std::shared_ptr<DVAResourceCache>& cache)
{
    // The main cache belongs to the caller and is never cancelled here; a null cache is ignored.
    if (cache && cache != m_mainResourceCache)
        cache->cancelWithError(std::nullopt);
}

// A server or a network that hangs ends a download only at the connection's time-out, a minute on: a
// read waits all that time on a download that will bring nothing. The configuration's longest wait says
// how long a read may wait for its bytes; the floor keeps a wait of 0 (none given) or a short one from
// taking a slow first answer for a stall.
void DVAVideoAssetLoader::endStalledDownload()
{
    // No running download, a finished one, or an invalid one leaves nothing to watch.
    if (!m_resourceCache || m_resourceCache->completed() || !m_resourceCache->valid())
        return;
    auto now = platform::Clock::current().monotonicMilliseconds();
    // Any change in the held size counts as progress and restarts the clock, so no error is raised
    // this call.
    if (auto held = m_resourceCache->cachedContentSize(); held != m_progressBytes) {
        m_progressBytes = held;
        m_progressMilliseconds = now;
        return;
    }
    // The configured wait and kShortestDownloadStall are seconds, compared in milliseconds: a wait
    // of 2 gives 5 s (5000 ms) and a wait of 8 gives 8 s.
    double limit =
        std::max(m_configuration->videoAssetLoaderMaxDownloadWaitTimeInterval(), kShortestDownloadStall);
    if (static_cast<double>(now - m_progressMilliseconds) < limit * 1000)
        return;
    m_resourceCache->cancelWithError(
        DVARequestErrorWithDescription(kDVAErrorTimeout, "The video download brought nothing for too long."));
}

void DVAVideoAssetLoader::takeStatistics(const DVAResourceCache& cache)
{
    // A negative size counts as 0. The main cache is counted too, once, at destruction.
    m_downloadedBytes += static_cast<std::uint64_t>(std::max<std::int64_t>(cache.cachedContentSize(), 0));
    // Size and type come only from valid caches that have received headers; the first such cache
    // sets the content type.
    if (!cache.responseHeadersReceived() || !cache.valid())
        return;
    m_videoSizeInBytes = std::max(
        m_videoSizeInBytes, static_cast<std::uint64_t>(std::max<std::int64_t>(cache.contentLength(), 0)));
    if (!m_contentType)
        m_contentType = cache.contentType();
}

} // namespace ads
