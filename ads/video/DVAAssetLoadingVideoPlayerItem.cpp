/*
 * Serves every byte the platform player asks for under an opaque "video" asset URL, copying it
 * from ranged downloads (resource caches) that the asset loader hands out. Work is split across
 * two threads. On the main thread, the loaded-range observation, a periodic playback observer and
 * a repeating refresh timer drive the buffer rule and decide `m_loadingEnabled`. On `m_lockQueue`,
 * the item alone touches the pending request, the current cache and the counters.
 * `loadPlayerItemData` is the hub: it hops to the main thread, applies the buffer rule, then on
 * the queue starts or stops the timer and runs `processLoadingRequest`. That method places a cache
 * at the read's offset, answers content information, copies data in chunks and finally caps the
 * download. Every queued closure holds the item weakly, so work queued for a destroyed item does
 * nothing.
 */
#include "ads/video/DVAAssetLoadingVideoPlayerItem.h"

#include "ads/core/DVAVideoConfiguration.h"
#include "ads/foundation/DVABlockTimer.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVAThreading.h"
#include "ads/telemetry/DVAResourceCache.h"
#include "ads/video/DVAVideoAssetLoader.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/media/VideoPlayerItem.h"
#include "platform/runloop/MainThread.h"
#include "platform/runloop/Timer.h"

#include <algorithm>
#include <atomic>

namespace ads {

using platform::AssetResourceServing;

namespace {

// `resourceLoaderShouldWaitForLoadingOfRequestedResource` declines requests with any other scheme,
// and `makeAssetURL` builds every asset URL with this one.
constexpr const char* kAssetScheme = "video";
// The most read from a cache file in one piece, whatever the configuration allows.
constexpr std::int64_t kReadChunkBytes = 1 << 20;
// A refresh interval left at 0 would make the timer a busy loop while a read waits.
constexpr double kDefaultRefreshInterval = 0.25;

// The player knows the asset by a name that says nothing of the video's address.
platform::URL makeAssetURL()
{
    static std::atomic<std::uint64_t> s_nextAsset{1};
    return platform::URL::parse(std::string(kAssetScheme) + "://asset-loading/" +
                                std::to_string(s_nextAsset++))
        .releaseValue();
}

// The item's own failure messages go to the player through this, under the internal-error code.
platform::Error itemError(std::string description)
{
    return DVARequestErrorWithDescription(kDVAErrorInternalError, std::move(description));
}

// -1 means no limit; any other value, 0 included, is a limit: `isLimit(-1)` is false, `isLimit(0)`
// is true.
bool isLimit(std::int64_t value)
{
    return value != -1;
}

// A server that ignores the range sends the video from its start; its bytes would be served as those of
// the offset asked for.
bool beginsAtOffset(const DVAResourceCache& cache, std::int64_t offset)
{
    // A download from byte 0 needs no check, and before headers arrive there is nothing to judge,
    // so both pass.
    if (offset == 0 || !cache.responseHeadersReceived())
        return true;
    auto range = cache.responseHeaders().get("Content-Range");
    // For offset 5000 the header must start "bytes 5000-", as in "bytes 5000-19999/20000"; a
    // missing header or "bytes 0-…" fails.
    return range && range->starts_with("bytes " + std::to_string(offset) + "-");
}

} // namespace

// Construction and wiring are split because `weak_from_this` is empty inside the constructor; the
// delegate and the observation are set only once a `shared_ptr` owns the item.
std::shared_ptr<DVAAssetLoadingVideoPlayerItem>
DVAAssetLoadingVideoPlayerItem::create(const std::optional<platform::URL>& videoURL,
                                       std::unique_ptr<DVAVideoAssetLoader> assetLoader,
                                       std::shared_ptr<DVAVideoConfiguration> configuration)
{
    MAIN_THREAD_ONLY();
    auto item = std::make_shared<DVAAssetLoadingVideoPlayerItem>(
        PrivateTag{}, videoURL, std::move(assetLoader), std::move(configuration));
    // Passing the queue makes delegate calls arrive on `m_lockQueue`, which is what `ON_QUEUE`
    // checks in those methods.
    item->m_asset->resourceLoader().setDelegate(item->weak_from_this(), item->m_lockQueue);
    // The token is kept so the observation can be ended on the main thread in the destructor.
    item->m_loadedTimeRangesObservation = item->m_playerItem->observe(
        platform::VideoPlayerItem::Property::LoadedTimeRanges, [weakItem = item->weak_from_this()] {
            if (auto strongItem = weakItem.lock())
                strongItem->loadPlayerItemData();
        });
    return item;
}

// A null configuration falls back to `DVAVideoConfiguration::init()`. `m_playerItem` is built from
// `m_asset`, which works because members are initialized in declaration order and the header
// declares `m_asset` first.
DVAAssetLoadingVideoPlayerItem::DVAAssetLoadingVideoPlayerItem(
    PrivateTag, const std::optional<platform::URL>& videoURL,
    std::unique_ptr<DVAVideoAssetLoader> assetLoader, std::shared_ptr<DVAVideoConfiguration> configuration)
    : m_videoURL(videoURL),
      m_configuration(configuration ? std::move(configuration) : DVAVideoConfiguration::init()),
      m_lockQueue(DVACreateDispatchQueueWithQoS(DVAQueueLabel("asset-loading-player-item"),
                                                platform::QualityOfService::UserInitiated)),
      m_asset(platform::URLAsset::create(makeAssetURL())),
      m_playerItem(platform::VideoPlayerItem::create(m_asset)), m_assetLoader(std::move(assetLoader))
{
}

// Fails a still-pending read so the player is not left waiting, and returns the cache to the
// loader. The main-thread objects are moved into a closure and torn down there, inline or posted.
DVAAssetLoadingVideoPlayerItem::~DVAAssetLoadingVideoPlayerItem()
{
    // Work queued for the item holds it weakly, so none is running on its queue now.
    if (m_loadingRequest)
        m_loadingRequest->finishLoadingWithError(itemError("Video loading has been explicitly canceled."));
    if (m_resourceCache && m_assetLoader)
        m_assetLoader->finishedUsingResourceCache(m_resourceCache);
    auto cleanUp =
        [timer = std::move(m_refreshTimer), player = m_observedPlayer, observer = m_playbackProgressObserver,
         observation = std::shared_ptr<platform::ObserverToken>(std::move(m_loadedTimeRangesObservation))] {
            if (timer)
                timer->invalidate();
            // If the observed player is already gone, there is no observer left to remove.
            if (auto strongPlayer = player.lock(); strongPlayer && observer)
                strongPlayer->removeTimeObserver(observer);
        };
    if (platform::isMainThread())
        cleanUp();
    else
        platform::DispatchQueue::main().async(std::move(cleanUp));
}

// The observer goes from the previously observed player first, so changing players never leaves
// two observers. A null listener, or one without a `VideoPlayer`, leaves none installed.
void DVAAssetLoadingVideoPlayerItem::setPlayer(platform::WeakPtr<DVAAssetLoadingPlayer> player)
{
    MAIN_THREAD_ONLY();
    removeProgressObserver();
    m_player = player;
    auto* listener = player.get();
    if (!listener || !listener->player())
        return;
    m_observedPlayer = listener->player();
    // A quarter second of playback time between calls. A pass runs only once the first loaded
    // range has a positive numeric duration, so before anything loads these ticks do nothing.
    m_playbackProgressObserver = listener->player()->addPeriodicTimeObserverForInterval(
        platform::MediaTime::make(1, 4), [weakItem = weak_from_this()](platform::MediaTime) {
            auto item = weakItem.lock();
            if (!item)
                return;
            const auto& ranges = item->m_playerItem->loadedTimeRanges();
            if (!ranges.empty() && ranges.front().duration.isNumeric() &&
                ranges.front().duration > platform::MediaTime::zero())
                item->loadPlayerItemData();
        });
}

void DVAAssetLoadingVideoPlayerItem::removeProgressObserver()
{
    // Both fields are cleared even when the player is gone, so a later call does nothing.
    if (auto player = m_observedPlayer.lock(); player && m_playbackProgressObserver)
        player->removeTimeObserver(m_playbackProgressObserver);
    m_observedPlayer.reset();
    m_playbackProgressObserver = {};
}

// Returning false leaves foreign-scheme URLs to the platform. Returning true promises an answer
// later. Only one read is held: a read still waiting is failed with the reason, then replaced.
bool DVAAssetLoadingVideoPlayerItem::resourceLoaderShouldWaitForLoadingOfRequestedResource(
    platform::AssetResourceLoader&, const std::shared_ptr<platform::AssetResourceLoadingRequest>& request)
{
    ON_QUEUE(*m_lockQueue);
    if (request->url().scheme() != kAssetScheme)
        return false;
    if (m_loadingRequest)
        m_loadingRequest->finishLoadingWithError(
            itemError("Video asset loader's loading cancelled by new request."));
    m_loadingRequest = request;
    loadPlayerItemData();
    return true;
}

void DVAAssetLoadingVideoPlayerItem::resourceLoaderDidCancelLoadingRequest(
    platform::AssetResourceLoader&, const std::shared_ptr<platform::AssetResourceLoadingRequest>& request)
{
    ON_QUEUE(*m_lockQueue);
    // A cancel for a request that was already replaced or finished is ignored, so the current read
    // keeps being served.
    if (request == m_loadingRequest)
        m_loadingRequest.reset();
}

// Refresh passes are dropped while the hold is set; an Update pass clears the hold first. The
// queue decides the timer from whether a read is pending and posts that decision back to the main
// thread.
void DVAAssetLoadingVideoPlayerItem::loadPlayerItemData(LoadingPass pass)
{
    if (!platform::isMainThread()) {
        platform::DispatchQueue::main().async([weakItem = weak_from_this(), pass] {
            if (auto item = weakItem.lock())
                item->loadPlayerItemData(pass);
        });
        return;
    }
    handlePlayerItemUpdates();
    // `stopRefreshTimer` also queues `releaseResourceCache`, so disabling loading drops the
    // running download.
    if (!m_loadingEnabled)
        return stopRefreshTimer();
    m_lockQueue->async([weakItem = weak_from_this(), pass] {
        auto item = weakItem.lock();
        if (!item)
            return;
        ON_QUEUE(*item->m_lockQueue);
        if (pass == LoadingPass::Update)
            item->m_holdingUntilPlaybackMoves = false;
        else if (item->m_holdingUntilPlaybackMoves)
            return;
        // Sampled before processing, which may finish the read. A finished read still starts the
        // timer, and the next refresh pass, seeing no request, stops it.
        bool loading = item->m_loadingRequest != nullptr;
        platform::DispatchQueue::main().async([weakItem, loading] {
            if (auto strongItem = weakItem.lock())
                loading ? strongItem->startRefreshTimer() : strongItem->stopRefreshTimer();
        });
        if (loading)
            item->processLoadingRequest();
    });
}

// Only the first loaded range counts, and any non-numeric time leaves `m_loadingEnabled` as it
// was. With min 2 and max 5: loaded to 10, playhead 8.5 gives 1.5 ahead, so loading is enabled.
// Loaded to 14, playhead 9 gives 5 ahead, which reaches the max, so it is disabled. Between the
// two, the state is kept. Playhead 20 gives -6, so it is enabled.
void DVAAssetLoadingVideoPlayerItem::handlePlayerItemUpdates()
{
    MAIN_THREAD_ONLY();
    auto current = m_playerItem->currentTime();
    const auto& ranges = m_playerItem->loadedTimeRanges();
    auto range = ranges.empty()
                     ? platform::MediaTimeRange{platform::MediaTime::zero(), platform::MediaTime::zero()}
                     : ranges.front();
    auto end = range.end();
    if (!range.start.isNumeric() || !range.duration.isNumeric() || !current.isNumeric() || !end.isNumeric())
        return;
    double now = current.seconds();
    double start = range.start.seconds();
    double ahead = end.seconds() - now;
    if (now < start || ahead < 0)
        m_loadingEnabled = true;
    // The disabling check comes after both enabling checks, so it wins when both apply.
    if (ahead < m_configuration->minBufferTimeInterval())
        m_loadingEnabled = true;
    // A maximum of 0 is none given: taken literally, nothing buffered would already be too much, and
    // the video would never load.
    double maximum = m_configuration->maxBufferTimeInterval();
    auto* player = m_player.get();
    bool mayStop = m_configuration->videoBufferShouldIgnoreCanPlayThrough() ||
                   (player && player->hasPostedCanPlayThrough());
    if (mayStop && maximum > 0 && maximum <= ahead)
        m_loadingEnabled = false;

    const auto& tracks = m_playerItem->videoTracks();
    // The bit rate is recorded only from a positive track estimate and a non-empty load.
    if (tracks.empty() || tracks.front().estimatedDataRate <= 0 || end == platform::MediaTime::zero())
        return;
    m_lockQueue->async([weakItem = weak_from_this(), rate = tracks.front().estimatedDataRate, now] {
        auto item = weakItem.lock();
        if (!item)
            return;
        ON_QUEUE(*item->m_lockQueue);
        if (!item->m_resourceCache)
            return;
        const auto& cache = *item->m_resourceCache;
        // The values are stored only while the download is valid, has a measured speed and carries
        // a byte cap: `capDownload` needs exactly these.
        if (cache.valid() && cache.networkSpeedInBytesPerSecond() > 0 && isLimit(cache.maxBytes())) {
            item->m_videoBitRateInBitsPerSecond = rate;
            item->m_playerItemCurrentTimeInterval = now;
        }
    });
}

void DVAAssetLoadingVideoPlayerItem::startRefreshTimer()
{
    MAIN_THREAD_ONLY();
    // Idempotent: a running timer is kept.
    if (m_refreshTimer)
        return;
    double interval = m_configuration->assetLoadingPlayerItemRefreshInterval();
    // The negated comparison also catches NaN.
    if (!(interval > 0))
        interval = kDefaultRefreshInterval;
    m_refreshTimer = DVACreateBlockTimer(
        platform::Repeats::Yes,
        [weakItem = weak_from_this()](platform::Timer&) {
            if (auto item = weakItem.lock())
                item->loadPlayerItemData(LoadingPass::Refresh);
        },
        interval, interval / 10);
    // Firing at once runs the first refresh pass without waiting a whole interval.
    m_refreshTimer->fire();
}

void DVAAssetLoadingVideoPlayerItem::stopRefreshTimer()
{
    MAIN_THREAD_ONLY();
    if (m_refreshTimer) {
        m_refreshTimer->invalidate();
        m_refreshTimer.reset();
    }
    // Runs whether or not a timer was running, so every stop lets the download go.
    m_lockQueue->async([weakItem = weak_from_this()] {
        if (auto item = weakItem.lock()) {
            ON_QUEUE(*item->m_lockQueue);
            item->releaseResourceCache();
        }
    });
}

void DVAAssetLoadingVideoPlayerItem::releaseResourceCache()
{
    if (!m_resourceCache)
        return;
    // The loader is told before the reference is dropped.
    m_assetLoader->finishedUsingResourceCache(m_resourceCache);
    m_resourceCache.reset();
}

void DVAAssetLoadingVideoPlayerItem::finishLoadingRequest(const std::optional<platform::Error>& error)
{
    // The member is cleared before the answer, so the item holds no request afterwards. Requires a
    // pending request.
    auto request = std::exchange(m_loadingRequest, nullptr);
    if (error)
        request->finishLoadingWithError(*error);
    else
        request->finishLoading();
}

void DVAAssetLoadingVideoPlayerItem::processLoadingRequest()
{
    auto noBufferUpdateLimit = m_configuration->assetLoadingPlayerItemNoBufferUpdateMaxContentSize();
    // With a limit of 3000 and chunks of 1000, the fourth chunk brings the count to 4000 and
    // `loadDataRequest` stops. The next pass lands here, resets the count, sets the hold and stops
    // the timer, which releases the cache.
    if (isLimit(noBufferUpdateLimit) && m_loadedContentSizeWithNoBufferUpdate > noBufferUpdateLimit) {
        // The player took much and played none of it: hold off until playback moves on.
        m_loadedContentSizeWithNoBufferUpdate = 0;
        m_holdingUntilPlaybackMoves = true;
        platform::DispatchQueue::main().async([weakItem = weak_from_this()] {
            if (auto item = weakItem.lock())
                item->stopRefreshTimer();
        });
        return;
    }
    auto& request = *m_loadingRequest;
    // Cancelled while it waited (a seek, the item leaving its player): nobody reads what it would load.
    if (!request.takesData())
        return finishLoadingRequest(std::nullopt);
    const auto& dataRequest = request.dataRequest();
    // The read resumes from whichever is further: bytes already answered or the requested start.
    // Without a data request the offset is 0.
    std::int64_t position = dataRequest ? std::max(request.currentOffset(), dataRequest->requestedOffset) : 0;
    // A download ended here is found bad by a later pass, which counts it and asks again from there.
    m_assetLoader->endStalledDownload();
    if (!prepareForLoadingByteOffset(position))
        return finishLoadingRequest(itemError("Failed to get buffer from video asset loader."));
    // Content information comes first. While the headers are missing, the read stays pending and a
    // later pass retries.
    if (request.wantsContentInformation() && !request.isFinished()) {
        auto served = loadContentRequest(request);
        if (served.isError())
            return finishLoadingRequest(served.releaseError());
        if (served.value() == AssetResourceServing::Waiting)
            return;
    }
    // A read that asked only for content information is done once that is set.
    if (!dataRequest)
        return finishLoadingRequest(std::nullopt);
    auto served = loadDataRequest(request, position);
    // Re-derives the download's byte cap after every data pass from the latest playhead and bit
    // rate.
    capDownload();
    if (served.isError())
        finishLoadingRequest(served.releaseError());
    else if (served.value() == AssetResourceServing::Finished)
        finishLoadingRequest(std::nullopt);
}

bool DVAAssetLoadingVideoPlayerItem::prepareForLoadingByteOffset(std::int64_t position)
{
    double wait = m_configuration->videoAssetLoaderMaxDownloadWaitTimeInterval();
    // The current cache is kept when it can serve this offset within the allowed download wait.
    if (DVAResourceCacheCanServeRange(m_resourceCache.get(), m_resourceCacheStartingByteOffset, position,
                                      wait))
        return true;
    // An invalid cache being replaced counts toward the bad-attempt limits.
    if (m_resourceCache && !m_resourceCache->valid())
        ++m_numberOfFailedResourceCache;
    auto serving = m_assetLoader->getResourceCacheForLoadingByteOffset(position);
    if (serving.isError())
        return false;
    // The old cache is handed back only when the loader gives a different one.
    if (m_resourceCache != serving->cache)
        m_assetLoader->finishedUsingResourceCache(m_resourceCache);
    // Resetting this restarts the elapsed-playback measure that `capDownload` applies to the new
    // download.
    m_playerItemCachingStartTimeInterval = 0;
    m_resourceCache = serving->cache;
    m_resourceCacheStartingByteOffset = serving->startingByteOffset;
    return true;
}

std::optional<platform::Error> DVAAssetLoadingVideoPlayerItem::tooManyBadAttempts(std::int64_t attempts) const
{
    // With attempts 2, reads fail once two bad downloads have been counted; with -1 they never
    // fail this way.
    if (!isLimit(attempts) || m_numberOfFailedResourceCache < attempts)
        return std::nullopt;
    return itemError("Too many bad attempts.");
}

// A download from byte 5000 with Content-Length 15000 reports 20000. An unknown length reports 0,
// and the content type falls back to empty. Byte-range access is always claimed, so the player
// reads in ranges.
platform::ErrorOr<AssetResourceServing>
DVAAssetLoadingVideoPlayerItem::loadContentRequest(platform::AssetResourceLoadingRequest& request)
{
    if (auto error =
            tooManyBadAttempts(m_configuration->assetLoadingPlayerItemMaxContentLoadingFailedAttempts()))
        return *error;
    const auto& cache = *m_resourceCache;
    if (!cache.valid() || !cache.responseHeadersReceived())
        return AssetResourceServing::Waiting;
    // A ranged download's length is what follows its first byte; the video's is that much more. A body
    // sent without a length has one once a download that no cap stopped has ended.
    auto length = cache.contentLength();
    if (length <= 0 && cache.completed() && !isLimit(cache.maxBytes()))
        length = cache.cachedContentSize();
    request.setContentInformation(
        {.contentType = cache.contentType().value_or(""),
         .contentLength = length > 0 ? m_resourceCacheStartingByteOffset + length : 0,
         .byteRangeAccessSupported = true});
    return AssetResourceServing::Finished;
}

platform::ErrorOr<AssetResourceServing>
DVAAssetLoadingVideoPlayerItem::loadDataRequest(platform::AssetResourceLoadingRequest& request,
                                                std::int64_t position)
{
    if (auto error =
            tooManyBadAttempts(m_configuration->assetLoadingPlayerItemMaxDataLoadingFailedAttempts()))
        return *error;
    const auto& cache = *m_resourceCache;
    const auto& dataRequest = *request.dataRequest();
    auto start = m_resourceCacheStartingByteOffset;
    if (!beginsAtOffset(cache, start))
        return itemError("Failed to get buffer from video asset loader.");
    if (!cache.valid() || position < start)
        return AssetResourceServing::Waiting;
    // Read at offset 12000 for 1000 bytes from position 12000: 1000 remain.
    std::int64_t remaining = dataRequest.requestedOffset + dataRequest.requestedLength - position;
    if (dataRequest.requestsAllDataToEndOfResource) {
        if (!cache.responseHeadersReceived())
            return AssetResourceServing::Waiting;
        // To the end: download from 5000, Content-Length 15000, position 6000 leaves 14000.
        if (cache.contentLength() >= 1)
            remaining = start + cache.contentLength() - position;
    }
    auto chunkLimit = m_configuration->videoAssetMaxLoadableChunkSizeInBytes();
    // Configured 4096 stays 4096; -1, or anything above 1 MiB, becomes 1 MiB.
    chunkLimit = isLimit(chunkLimit) ? std::min(chunkLimit, kReadChunkBytes) : kReadChunkBytes;
    auto noBufferUpdateLimit = m_configuration->assetLoadingPlayerItemNoBufferUpdateMaxContentSize();
    for (;;) {
        // A request cancelled between two pieces drops them: nothing more is read for it.
        if (remaining < 1 || !request.takesData())
            return AssetResourceServing::Finished;
        // Download from 5000 holding 3000 bytes, position 6000: 2000 available.
        auto available = start + cache.cachedContentSize() - position;
        auto chunk = std::min({remaining, available, chunkLimit});
        if (chunk < 1) {
            // A download that ended short of the read's end (its byte cap, or the end of a body whose
            // length was never given) has nothing more for it.
            if (cache.completed() && dataRequest.requestsAllDataToEndOfResource && cache.contentLength() < 1)
                return AssetResourceServing::Finished;
            return AssetResourceServing::Waiting;
        }
        // The cache holds bytes counted from its own start, hence the shift by `start`.
        auto data = cache.dataWithRange(static_cast<std::uint64_t>(position - start),
                                        static_cast<std::uint64_t>(chunk));
        if (data.isError())
            return data.releaseError();
        // Null or empty data is treated as not yet downloaded rather than as a failure.
        if (!data.value() || data.value()->empty())
            return AssetResourceServing::Waiting;
        auto read = static_cast<std::int64_t>(data.value()->size());
        m_loadedContentSizeWithNoBufferUpdate += read;
        request.respondWithData(*data.value());
        position += read;
        remaining -= read;
        // The loop stops mid-read once the no-progress count passes its limit, leaving the rest
        // for after the hold.
        if (isLimit(noBufferUpdateLimit) && m_loadedContentSizeWithNoBufferUpdate > noBufferUpdateLimit)
            return remaining < 1 ? AssetResourceServing::Finished : AssetResourceServing::Waiting;
    }
}

// The cap is (elapsed playback since this download's first cap + max buffer) × bit rate / 8. For
// example, 1 s elapsed, 5 s max and 80000 bit/s give 60000 bytes. It applies only to downloads the
// loader already capped.
void DVAAssetLoadingVideoPlayerItem::capDownload()
{
    auto& cache = *m_resourceCache;
    // As for the buffer rule, a maximum of 0 is none given: a cap taken from it would end every download
    // at the bytes the elapsed playback needs, a request for each piece handed over.
    if (!cache.valid() || cache.completed() || !isLimit(cache.maxBytes()) ||
        m_playerItemCurrentTimeInterval <= 0 || m_videoBitRateInBitsPerSecond <= 0 ||
        m_configuration->maxBufferTimeInterval() <= 0)
        return;
    // The first cap for a download, or a playhead that moved back, restarts the measure.
    if (m_playerItemCachingStartTimeInterval <= 0 ||
        m_playerItemCurrentTimeInterval < m_playerItemCachingStartTimeInterval) {
        m_playerItemCachingStartTimeInterval = m_playerItemCurrentTimeInterval;
        m_loadedContentSizeWithNoBufferUpdate = 0;
    }
    double elapsed = m_playerItemCurrentTimeInterval - m_playerItemCachingStartTimeInterval;
    // Playback that has moved clears the no-progress count, so only bytes taken while playback
    // stands still reach its limit.
    if (elapsed > 0)
        m_loadedContentSizeWithNoBufferUpdate = 0;
    cache.setMaxBytes(static_cast<std::int64_t>((elapsed + m_configuration->maxBufferTimeInterval()) *
                                                m_videoBitRateInBitsPerSecond * 0.125));
}

} // namespace ads
