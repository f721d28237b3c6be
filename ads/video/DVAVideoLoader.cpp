/*
 * Turns a URL and/or resource cache into a platform player item along one of four paths. An
 * asset-loading item with advance buffering control; a cache streamed through the platform
 * resource loader under a private "dva-stream" URL; a dcache URL resolved into a cache first; or a
 * plain URL. Loading starts once, on the main thread. Streamed reads arrive on
 * m_resourceLoaderQueue and are served at once or parked in m_pendingRequests, and the main thread
 * serves parked reads as the cache updates. m_mutex guards the cache, the parked reads and
 * m_cancelled, which both threads touch.
 */
#include "ads/video/DVAVideoLoader.h"

#include "ads/core/DVADCacheURLLoader.h"
#include "ads/core/DVASDKCoreController.h"
#include "ads/core/DVAVideoConfiguration.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAThreading.h"
#include "ads/telemetry/DVALoggingHierarchy.h"
#include "ads/telemetry/DVAResourceCache.h"
#include "ads/video/DVAAssetLoadingVideoPlayerItem.h"
#include "ads/video/DVACachedReadServing.h"
#include "ads/video/DVAVideoAssetLoader.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/media/VideoPlayerItem.h"
#include "platform/runloop/MainThread.h"

#include <algorithm>
#include <atomic>

namespace ads {

using platform::AssetResourceServing;

namespace {

constexpr const char* kStreamScheme = "dva-stream";
// The platform player reads a cached file under a name that says nothing of where the file lives.
platform::URL makeStreamURL()
{
    static std::atomic<std::uint64_t> s_nextStream{1};
    return platform::URL::parse(std::string(kStreamScheme) + "://cached-video/" +
                                std::to_string(s_nextStream++))
        .releaseValue();
}

platform::Error canceledError()
{
    return DVARequestErrorWithDescription(11, "Video loading has been explicitly canceled.");
}

} // namespace

// weak_from_this, used by every callback below, needs the loader to be owned by a shared_ptr,
// which create provides.
std::shared_ptr<DVAVideoLoader> DVAVideoLoader::create(platform::WeakPtr<DVAAssetLoadingPlayer> player)
{
    return std::make_shared<DVAVideoLoader>(PrivateTag{}, player);
}

// The resource loader's delegate calls for cached reads come on this queue.
DVAVideoLoader::DVAVideoLoader(PrivateTag, platform::WeakPtr<DVAAssetLoadingPlayer> player)
    : m_player(player), m_resourceLoaderQueue(DVACreateDispatchQueueWithQoS(
                            DVAQueueLabel("video-loader"), platform::QualityOfService::UserInitiated))
{
}

DVAVideoLoader::~DVAVideoLoader()
{
    // Fails any parked reads and detaches the resource loader's delegate, so no read is left
    // waiting on a loader that is gone.
    cancel();
}

void DVAVideoLoader::loadURLResourceCacheConfiguration(const std::optional<platform::URL>& url,
                                                       std::shared_ptr<DVAResourceCache> resourceCache,
                                                       std::shared_ptr<DVAVideoConfiguration> configuration)
{
    MAIN_THREAD_ONLY();
    // A second load is refused and reported as a failure instead of replacing the first.
    if (m_hasBeenUsed)
        return notifyVideoLoaderFailedToLoadURLWithError(
            url, DVARequestErrorWithDescription(11, "Video loader already used."));
    m_hasBeenUsed = true;
    m_sourceURL = url;
    m_configuration = std::move(configuration);
    // A cache is streamed as it downloads unless the buffer paces the loading. Without that pacing the
    // asset-loading item would add nothing but a second download: with no wait allowed for a download
    // (the default), each time playback caught up with the cache's own download it would fetch the same
    // bytes again by range from the source, while the stream simply waits for the cache's bytes.
    if (resourceCache && m_configuration && m_configuration->enableAdvanceBufferingControl())
        return loadWithAdvanceControl(url, std::move(resourceCache));
    if (resourceCache)
        return loadCachedFile(std::move(resourceCache));
    // A dcache URL is resolved into a cache asynchronously before a player item exists.
    if (url && url->scheme() == "dcache")
        return loadDCacheURL(*url);
    loadStandardURL(url);
}

void DVAVideoLoader::loadStandardURL(const std::optional<platform::URL>& url)
{
    // With advance control and no cache, the asset loader fetches every range itself. With no URL,
    // m_playerItem stays empty and the delegate is told at once.
    if (url && m_configuration && m_configuration->enableAdvanceBufferingControl())
        return loadWithAdvanceControl(url, nullptr);
    if (url)
        m_playerItem = platform::VideoPlayerItem::createWithURL(*url);
    notifyVideoLoaderDidStartLoadingURL();
}

void DVAVideoLoader::loadWithAdvanceControl(const std::optional<platform::URL>& url,
                                            std::shared_ptr<DVAResourceCache> resourceCache)
{
    auto assetLoader = std::make_unique<DVAVideoAssetLoader>(url, std::move(resourceCache), m_configuration);
    // Linking comes before resetEventLogger so that the logger lookup finds this loader's
    // hierarchy.
    DVALoggingHierarchy::sharedInstance().linkObjectWithChildObjects(m_loggingObject,
                                                                     {&assetLoader->loggingObject()});
    assetLoader->resetEventLogger();
    m_assetLoadingPlayerItem =
        DVAAssetLoadingVideoPlayerItem::create(m_sourceURL, std::move(assetLoader), m_configuration);
    m_assetLoadingPlayerItem->setPlayer(m_player);
    m_playerItem = m_assetLoadingPlayerItem->playerItem();
    notifyVideoLoaderDidStartLoadingURL();
}

void DVAVideoLoader::loadDCacheURL(const platform::URL& url)
{
    bool useAdvanceControl = DVASettingsBool("dvas:dcache_should_use_advance_video_control", false);
    m_dcacheURLLoader = std::make_unique<DVADCacheURLLoader>(DVARegisteredSDKCoreController());
    m_dcacheURLLoader->loadDCacheURLWithCompletionBlock(
        url, [weakLoader = weak_from_this(), useAdvanceControl](const platform::URL&,
                                                                std::shared_ptr<DVAResourceCache> cache,
                                                                const std::optional<platform::Error>& error) {
            // The weak capture keeps a pending dcache load from keeping the loader alive; a loader
            // that is gone ignores the result.
            auto loader = weakLoader.lock();
            if (!loader)
                return;
            // A missing cache with no error given still fails, with a default error.
            if (!cache || error)
                return loader->notifyVideoLoaderFailedToLoadURLWithError(
                    loader->m_sourceURL, error.value_or(DVARequestErrorWithDefaultDescription(11)));
            if (useAdvanceControl)
                return loader->loadWithAdvanceControl(loader->m_sourceURL, std::move(cache));
            loader->loadCachedFile(std::move(cache));
        });
}

void DVAVideoLoader::loadCachedFile(std::shared_ptr<DVAResourceCache> cache)
{
    {
        // Held under the lock because the resource loader queue reads both; parked reads from an
        // earlier cache are dropped.
        platform::MutexLocker lock(m_mutex);
        m_pendingRequests.clear();
        m_resourceCache = std::move(cache);
    }
    m_cachedResourceAsset = platform::URLAsset::create(makeStreamURL());
    // The delegate and its queue are set before the player item is made, so the item's first reads
    // reach this loader.
    m_cachedResourceAsset->resourceLoader().setDelegate(weak_from_this(), m_resourceLoaderQueue);
    m_playerItem = platform::VideoPlayerItem::create(m_cachedResourceAsset);
    notifyVideoLoaderDidStartLoadingURL();
}

bool DVAVideoLoader::resourceLoaderShouldWaitForLoadingOfRequestedResource(
    platform::AssetResourceLoader&, const std::shared_ptr<platform::AssetResourceLoadingRequest>& request)
{
    // Only reads of the stream scheme are handled; others are declined by returning false, as are
    // reads before any cache exists.
    if (request->url().scheme() != kStreamScheme)
        return false;
    std::shared_ptr<DVAResourceCache> cache;
    {
        platform::MutexLocker lock(m_mutex);
        if (m_cancelled) {
            request->finishLoadingWithError(canceledError());
            return true;
        }
        cache = m_resourceCache;
    }
    if (!cache)
        return false;
    // A result other than Waiting means the read is fully answered, so it is finished here on the
    // queue.
    auto served = DVAServeReadFromCache(*request, *cache);
    if (served.isError()) {
        failServingWithError(*request, served.error());
        return true;
    }
    if (served.value() != AssetResourceServing::Waiting) {
        request->finishLoading();
        return true;
    }
    // Cancellation is checked again under the lock: cancel may have swept m_pendingRequests since
    // the first check, and a read parked after that sweep would never be finished.
    platform::MutexLocker lock(m_mutex);
    if (m_cancelled) {
        request->finishLoadingWithError(canceledError());
        return true;
    }
    m_pendingRequests.push_back(request);
    // Observation and serving of parked reads run on the main thread only, so they are started
    // there.
    platform::DispatchQueue::main().async([weakLoader = weak_from_this()] {
        if (auto loader = weakLoader.lock())
            loader->observeResourceCacheUpdates();
    });
    return true;
}

void DVAVideoLoader::resourceLoaderDidCancelLoadingRequest(
    platform::AssetResourceLoader&, const std::shared_ptr<platform::AssetResourceLoadingRequest>& request)
{
    platform::MutexLocker lock(m_mutex);
    // A cancelled read leaves the list, so later updates do not serve it.
    std::erase(m_pendingRequests, request);
    // The observation ends on the main loop, at the next update that finds nothing waiting.
}

void DVAVideoLoader::failServingWithError(platform::AssetResourceLoadingRequest& request,
                                          const platform::Error& error)
{
    // The read fails at once on the queue; on the main thread the loader then cancels the other
    // reads and reports the failure, at most once.
    request.finishLoadingWithError(error);
    platform::DispatchQueue::main().async([weakLoader = weak_from_this(), error] {
        auto loader = weakLoader.lock();
        if (!loader)
            return;
        loader->cancel();
        loader->notifyVideoLoaderFailedToLoadURLWithError(loader->m_sourceURL, error);
    });
}

void DVAVideoLoader::observeResourceCacheUpdates()
{
    MAIN_THREAD_ONLY();
    std::shared_ptr<DVAResourceCache> cache;
    {
        platform::MutexLocker lock(m_mutex);
        cache = m_resourceCache;
    }
    if (!cache)
        return;
    // Only a cache that is not yet complete is observed, and the observation lives only while
    // reads wait (see resourceCacheDidUpdateCache).
    if (!m_resourceCacheObservation && !cache->completed()) {
        m_resourceCacheObservation = platform::NotificationCenter::defaultCenter().addObserver(
            kDVAResourceCacheDidUpdateCacheNotification, cache.get(),
            [this](const platform::Notification&) { resourceCacheDidUpdateCache(); });
    }
    // Bytes written (or a download ended) between the read's wait and the observation sent their update
    // to no one, so what arrived meanwhile is served now.
    resourceCacheDidUpdateCache();
}

void DVAVideoLoader::resourceCacheDidUpdateCache()
{
    MAIN_THREAD_ONLY();
    std::shared_ptr<DVAResourceCache> cache;
    // The list is copied under the lock and served outside it, so queue threads are not blocked
    // while bytes are copied. Served reads are removed one by one because the queue may add or
    // remove reads meanwhile.
    std::vector<std::shared_ptr<platform::AssetResourceLoadingRequest>> pending;
    {
        platform::MutexLocker lock(m_mutex);
        cache = m_resourceCache;
        pending = m_pendingRequests;
    }
    if (!cache)
        return;
    for (const auto& request : pending) {
        auto served = DVAServeReadFromCache(*request, *cache);
        if (served.isError()) {
            request->finishLoadingWithError(served.error());
            // One read's error fails that read, cancels the rest and reports the failure.
            cancel();
            return notifyVideoLoaderFailedToLoadURLWithError(m_sourceURL, served.error());
        }
        if (served.value() == AssetResourceServing::Waiting)
            continue;
        {
            platform::MutexLocker lock(m_mutex);
            std::erase(m_pendingRequests, request);
        }
        request->finishLoading();
    }
    platform::MutexLocker lock(m_mutex);
    // Once nothing waits, the observation ends; the next parked read sets it up again through
    // observeResourceCacheUpdates.
    if (m_pendingRequests.empty())
        m_resourceCacheObservation.reset();
}

void DVAVideoLoader::cancel()
{
    // Clearing the delegate stops further reads from reaching this loader.
    m_resourceCacheObservation.reset();
    if (m_cachedResourceAsset)
        m_cachedResourceAsset->resourceLoader().setDelegate({}, nullptr);
    std::vector<std::shared_ptr<platform::AssetResourceLoadingRequest>> pending;
    {
        platform::MutexLocker lock(m_mutex);
        m_cancelled = true;
        // The list is emptied under the lock, so reads are failed outside it and a later update
        // finds nothing to serve.
        pending = std::exchange(m_pendingRequests, {});
    }
    for (const auto& request : pending)
        request->finishLoadingWithError(canceledError());
    m_dcacheURLLoader.reset();
}

void DVAVideoLoader::notifyVideoLoaderDidStartLoadingURL()
{
    if (m_hasNotifiedVideoLoadingStarted)
        return;
    auto delegate = m_delegate;
    // Without a player item the delegate is told at once and the flag stays unset.
    if (!m_playerItem) {
        if (auto* listener = delegate.get())
            listener->videoLoaderDidStartedLoadingURL(*this, m_sourceURL);
        return;
    }
    // The flag is set before the asynchronous load, so later calls return early even while values
    // are still loading.
    m_hasNotifiedVideoLoadingStarted = true;
    m_playerItem->asset()->loadValuesAsynchronously(
        [weakLoader = weak_from_this(), delegate, url = m_sourceURL] {
            auto loader = weakLoader.lock();
            if (auto* listener = delegate.get(); loader && listener)
                listener->videoLoaderDidStartedLoadingURL(*loader, url);
        });
}

void DVAVideoLoader::notifyVideoLoaderFailedToLoadURLWithError(const std::optional<platform::URL>& url,
                                                               const platform::Error& error)
{
    // Only the first failure is reported. It is delivered on the main thread, and not at all if
    // the loader is gone by then.
    if (m_hasNotifiedVideoLoadingFailed)
        return;
    m_hasNotifiedVideoLoadingFailed = true;
    platform::DispatchQueue::main().async([weakLoader = weak_from_this(), url, error] {
        auto loader = weakLoader.lock();
        if (!loader)
            return;
        if (auto* listener = loader->m_delegate.get())
            listener->videoLoaderDidFailToLoadURLWithError(*loader, url, error);
    });
}

} // namespace ads
