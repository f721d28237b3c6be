#pragma once

// The player item of a video loaded under advance buffering control. Its asset has an opaque "video"
// URL, so the platform player asks this object for every byte, and it answers from ranged downloads
// its DVAVideoAssetLoader makes. It paces them by the buffer ahead of the playhead: loading goes on
// while less than the configured minimum is buffered and stops (dropping the running download) once
// the maximum is, a download is capped at what the measured bit rate needs for that maximum, and a
// read the held bytes cannot serve opens a new range request where the player wants to read. A
// download that fails (a connection cut mid-stream, one that has brought nothing for too long) is
// replaced by a new one from where the read stands; after the configured number of bad downloads, reads
// fail.
//
// Shared-owned by the video loader. The buffer rule and the timer run on the main thread; reads are
// served on the item's own queue, which alone touches the downloads.

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/media/AssetResourceLoader.h"
#include "platform/media/VideoPlayer.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace platform {
class Timer;
class VideoPlayerItem;
} // namespace platform

namespace ads {

class DVAResourceCache;
class DVAVideoAssetLoader;
class DVAVideoConfiguration;

// What the item asks of the ad's player that plays it.
class DVAAssetLoadingPlayer {
public:
    virtual const std::shared_ptr<platform::VideoPlayer>& player() const = 0;
    virtual bool hasPostedCanPlayThrough() const = 0;

protected:
    ~DVAAssetLoadingPlayer() = default;
};

class DVAAssetLoadingVideoPlayerItem final
    : public platform::AssetResourceLoaderDelegate,
      public std::enable_shared_from_this<DVAAssetLoadingVideoPlayerItem> {
    struct PrivateTag {};

public:
    // Main thread.
    static std::shared_ptr<DVAAssetLoadingVideoPlayerItem>
    create(const std::optional<platform::URL>& videoURL, std::unique_ptr<DVAVideoAssetLoader>,
           std::shared_ptr<DVAVideoConfiguration>);
    DVAAssetLoadingVideoPlayerItem(PrivateTag, const std::optional<platform::URL>& videoURL,
                                   std::unique_ptr<DVAVideoAssetLoader>,
                                   std::shared_ptr<DVAVideoConfiguration>);
    ~DVAAssetLoadingVideoPlayerItem() override;

    const std::optional<platform::URL>& videoURL() const { return m_videoURL; }
    const std::shared_ptr<platform::VideoPlayerItem>& playerItem() const { return m_playerItem; }
    // Main thread. The player's playback progress drives the buffer rule.
    void setPlayer(platform::WeakPtr<DVAAssetLoadingPlayer>);
    // Main thread: whether bytes may be fetched now.
    bool loadingEnabled() const { return m_loadingEnabled; }

    bool resourceLoaderShouldWaitForLoadingOfRequestedResource(
        platform::AssetResourceLoader&,
        const std::shared_ptr<platform::AssetResourceLoadingRequest>&) override;
    void resourceLoaderDidCancelLoadingRequest(
        platform::AssetResourceLoader&,
        const std::shared_ptr<platform::AssetResourceLoadingRequest>&) override;

private:
    // What runs a loading pass: the refresh timer, or news (a new read, playback's progress, new loaded
    // ranges), which alone ends a hold on the bytes.
    enum class LoadingPass { Refresh, Update };
    // Main thread (from elsewhere it hops there).
    void loadPlayerItemData(LoadingPass = LoadingPass::Update);
    void handlePlayerItemUpdates();
    void startRefreshTimer();
    void stopRefreshTimer();
    void removeProgressObserver();

    void processLoadingRequest() REQUIRES(*m_lockQueue);
    bool prepareForLoadingByteOffset(std::int64_t position) REQUIRES(*m_lockQueue);
    // Once the downloads found bad reach `attempts` (unless -1), reads of that kind fail with this.
    std::optional<platform::Error> tooManyBadAttempts(std::int64_t attempts) const REQUIRES(*m_lockQueue);
    // Finished or waiting for more of the download; the reason when the read fails.
    platform::ErrorOr<platform::AssetResourceServing>
    loadContentRequest(platform::AssetResourceLoadingRequest&) REQUIRES(*m_lockQueue);
    platform::ErrorOr<platform::AssetResourceServing> loadDataRequest(platform::AssetResourceLoadingRequest&,
                                                                      std::int64_t position)
        REQUIRES(*m_lockQueue);
    void capDownload() REQUIRES(*m_lockQueue);
    void releaseResourceCache() REQUIRES(*m_lockQueue);
    void finishLoadingRequest(const std::optional<platform::Error>&) REQUIRES(*m_lockQueue);

    const std::optional<platform::URL> m_videoURL;
    const std::shared_ptr<DVAVideoConfiguration> m_configuration;
    const std::shared_ptr<platform::DispatchQueue> m_lockQueue;
    std::shared_ptr<platform::URLAsset> m_asset;
    std::shared_ptr<platform::VideoPlayerItem> m_playerItem;

    // Main thread.
    platform::WeakPtr<DVAAssetLoadingPlayer> m_player;
    // The observer belongs to the player that made it, whatever player comes after.
    std::weak_ptr<platform::VideoPlayer> m_observedPlayer;
    platform::VideoPlayer::TimeObserver m_playbackProgressObserver;
    std::unique_ptr<platform::ObserverToken> m_loadedTimeRangesObservation;
    std::shared_ptr<platform::Timer> m_refreshTimer;
    bool m_loadingEnabled{true};

    std::unique_ptr<DVAVideoAssetLoader> m_assetLoader GUARDED_BY(*m_lockQueue);
    std::shared_ptr<platform::AssetResourceLoadingRequest> m_loadingRequest GUARDED_BY(*m_lockQueue);
    std::shared_ptr<DVAResourceCache> m_resourceCache GUARDED_BY(*m_lockQueue);
    std::int64_t m_resourceCacheStartingByteOffset GUARDED_BY(*m_lockQueue){0};
    float m_videoBitRateInBitsPerSecond GUARDED_BY(*m_lockQueue){0};
    double m_playerItemCachingStartTimeInterval GUARDED_BY(*m_lockQueue){0};
    double m_playerItemCurrentTimeInterval GUARDED_BY(*m_lockQueue){0};
    std::int64_t m_loadedContentSizeWithNoBufferUpdate GUARDED_BY(*m_lockQueue){0};
    // Set when those bytes passed their limit, until news comes: a refresh pass already queued then would
    // hand over more and start the refresh again.
    bool m_holdingUntilPlaybackMoves GUARDED_BY(*m_lockQueue){false};
    std::int64_t m_numberOfFailedResourceCache GUARDED_BY(*m_lockQueue){0};
};

} // namespace ads
