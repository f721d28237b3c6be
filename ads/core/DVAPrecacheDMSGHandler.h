#pragma once

// Downloads a media file an ad's page names ahead of time into a file of the process's own folder in
// the SDK's "Precache" cache folder, and tells the page its progress with "onPrecacheEvent"
// ({"bytesLoaded", "totalBytes", "event", "src", "cachedSrc", "content_type"}; "precacheProgress",
// "precacheComplete" or "precacheCanceled"). The page may then play the file by its "cachedSrc" URL.
// Pages that ask for the same file at once share one download (DVAPrecacheDownload.h): a page that joins
// hears where it stands. The file is deleted when the last page that holds it aborts or lets go of it.
// Only http(s) sources are downloaded. What ended processes left in the folder is deleted the first
// time a handler is made in a process; the files of another process running at once are left alone.
//
// One per ad view, shared-owned by it (the download holds it weakly as its delegate); it adopts the ad
// view of its first message, weakly. Main thread only.

#include "ads/core/DVADMSGAdView.h"
#include "ads/core/DVAPrecacheDownload.h"
#include "ads/telemetry/DVAResourceCache.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ads {

class DVAVideoConfiguration;

class DVAPrecacheDMSGHandler final : public DVAResourceCacheDelegate,
                                     public std::enable_shared_from_this<DVAPrecacheDMSGHandler> {
    struct PrivateTag {};

public:
    static constexpr const char* kPrecacheFolderName = DVAPrecacheDownload::kFolderName;

    static std::shared_ptr<DVAPrecacheDMSGHandler> create();
    explicit DVAPrecacheDMSGHandler(PrivateTag) {}
    ~DVAPrecacheDMSGHandler() override;

    // "precache": "src" names the file, "notifyBytes" the one progress threshold (every chunk when 0 or
    // less), "abort" stops and deletes the download.
    void adViewDidReceivePrecacheNotification(DVADMSGAdView*, const platform::Dictionary& parameters);

    // The running or finished download; null before the first and after an abort.
    std::shared_ptr<DVAResourceCache> resourceCache() const
    {
        return m_download ? m_download->cache() : nullptr;
    }

    void resourceCacheDidReceiveResponse(DVAResourceCache&) override;
    void resourceCacheDidReceiveData(DVAResourceCache&) override;
    void resourceCacheDidSucceedCaching(DVAResourceCache&) override;
    void resourceCacheDidFailCachingWithError(DVAResourceCache&, const platform::Error&) override;

private:
    void preload();
    void abort();
    std::int64_t lastBytesAfterCleanUp();
    void dispatchPrecacheEvent(std::int64_t bytesLoaded, std::int64_t totalBytes, const char* event);
    void dispatchEventOfCache(DVAResourceCache&, const char* event);
    bool isCurrentCache(const DVAResourceCache& cache) const
    {
        return m_download && &cache == m_download->cache().get();
    }

    platform::WeakPtr<DVADMSGAdView> m_adView;
    std::optional<platform::URL> m_sourceURL;
    bool m_hasStartedPreloading{false};
    std::shared_ptr<DVAVideoConfiguration> m_videoConfiguration;
    std::int64_t m_byteThresholdToNotify{0};
    bool m_hasNotifiedAtByteThreshold{false};
    std::shared_ptr<DVAPrecacheDownload> m_download;
};

} // namespace ads
