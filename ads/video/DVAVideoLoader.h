#pragma once

// Turns one video source URL into a player item for the ad's video player, by one of four roads: a
// plain item for an ordinary URL; an asset-loading item that plays from ranged downloads paced by the
// buffer, when the configuration turns on advance buffering control; a "dcache" URL resolved through
// the SDK core's cache; and a file downloaded (or still downloading) into a DVAResourceCache, which the
// platform player reads through this loader under an opaque "dva-stream" URL, waiting where the
// download has not yet arrived. It
// tells its delegate (the player) once that loading started, or once that it failed, on the main
// queue. A loader loads once; cancelling (or its end) fails every read still waiting.
//
// Shared-owned by its player; main thread, but for the platform player's reads, which come on the
// loader's own queue. The waiting reads are locked; the cache's updates are handled on the main loop.

#include "ads/telemetry/DVALoggingHierarchy.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/media/AssetResourceLoader.h"

#include <memory>
#include <optional>
#include <vector>

namespace platform {
class DispatchQueue;
class VideoPlayerItem;
} // namespace platform

namespace ads {

class DVAAssetLoadingPlayer;
class DVAAssetLoadingVideoPlayerItem;
class DVADCacheURLLoader;
class DVAResourceCache;
class DVAVideoConfiguration;
class DVAVideoLoader;

class DVAVideoLoaderDelegate {
public:
    virtual void videoLoaderDidStartedLoadingURL(DVAVideoLoader&, const std::optional<platform::URL>&) = 0;
    virtual void videoLoaderDidFailToLoadURLWithError(DVAVideoLoader&, const std::optional<platform::URL>&,
                                                      const platform::Error&) = 0;

protected:
    ~DVAVideoLoaderDelegate() = default;
};

class DVAVideoLoader final : public platform::AssetResourceLoaderDelegate,
                             public std::enable_shared_from_this<DVAVideoLoader> {
    struct PrivateTag {};

public:
    // The player's playback paces the ranged road; it is held weakly.
    static std::shared_ptr<DVAVideoLoader> create(platform::WeakPtr<DVAAssetLoadingPlayer> player = nullptr);
    DVAVideoLoader(PrivateTag, platform::WeakPtr<DVAAssetLoadingPlayer>);
    ~DVAVideoLoader() override;

    DVAVideoLoaderDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(platform::WeakPtr<DVAVideoLoaderDelegate> delegate) { m_delegate = delegate; }
    bool hasBeenUsed() const { return m_hasBeenUsed; }
    const DVALoggingHierarchyObject& loggingObject() const { return m_loggingObject; }
    // Null until a road has made it.
    const std::shared_ptr<platform::VideoPlayerItem>& playerItem() const { return m_playerItem; }
    // The item behind playerItem() on the advance-control road; null on the others.
    const std::shared_ptr<DVAAssetLoadingVideoPlayerItem>& assetLoadingPlayerItem() const
    {
        return m_assetLoadingPlayerItem;
    }

    // With a cache, plays what it downloads (under advance buffering control, from byte 0, with ranged
    // downloads where it falls short); a second load fails and leaves the first alone.
    void loadURLResourceCacheConfiguration(const std::optional<platform::URL>& url,
                                           std::shared_ptr<DVAResourceCache> resourceCache,
                                           std::shared_ptr<DVAVideoConfiguration> configuration);
    void cancel();

    bool resourceLoaderShouldWaitForLoadingOfRequestedResource(
        platform::AssetResourceLoader&,
        const std::shared_ptr<platform::AssetResourceLoadingRequest>&) override;
    void resourceLoaderDidCancelLoadingRequest(
        platform::AssetResourceLoader&,
        const std::shared_ptr<platform::AssetResourceLoadingRequest>&) override;

private:
    void loadStandardURL(const std::optional<platform::URL>&);
    void loadWithAdvanceControl(const std::optional<platform::URL>&, std::shared_ptr<DVAResourceCache>);
    void loadDCacheURL(const platform::URL&);
    void loadCachedFile(std::shared_ptr<DVAResourceCache>);
    void observeResourceCacheUpdates();
    void resourceCacheDidUpdateCache();
    void failServingWithError(platform::AssetResourceLoadingRequest&, const platform::Error&);
    void notifyVideoLoaderDidStartLoadingURL();
    void notifyVideoLoaderFailedToLoadURLWithError(const std::optional<platform::URL>&,
                                                   const platform::Error&);

    DVALoggingHierarchyObject m_loggingObject;
    std::optional<platform::URL> m_sourceURL;
    std::shared_ptr<DVAVideoConfiguration> m_configuration;
    platform::WeakPtr<DVAAssetLoadingPlayer> m_player;
    std::shared_ptr<DVAAssetLoadingVideoPlayerItem> m_assetLoadingPlayerItem;
    std::unique_ptr<DVADCacheURLLoader> m_dcacheURLLoader;
    bool m_hasBeenUsed{false};
    bool m_hasNotifiedVideoLoadingStarted{false};
    bool m_hasNotifiedVideoLoadingFailed{false};
    std::shared_ptr<platform::URLAsset> m_cachedResourceAsset;
    std::shared_ptr<platform::VideoPlayerItem> m_playerItem;
    std::unique_ptr<platform::ObserverToken> m_resourceCacheObservation;
    platform::WeakPtr<DVAVideoLoaderDelegate> m_delegate;
    const std::shared_ptr<platform::DispatchQueue> m_resourceLoaderQueue;
    mutable platform::Mutex m_mutex;
    std::shared_ptr<DVAResourceCache> m_resourceCache GUARDED_BY(m_mutex);
    std::vector<std::shared_ptr<platform::AssetResourceLoadingRequest>> m_pendingRequests GUARDED_BY(m_mutex);
    // A read that reaches the loader after it was cancelled fails at once instead of waiting for ever.
    bool m_cancelled GUARDED_BY(m_mutex){false};
};

} // namespace ads
