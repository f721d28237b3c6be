#pragma once

// One download of a media file ahead of time, shared by every ad page of the process that asks for the
// same address at once (the app's interstitials preload the same video ad): the file is downloaded and
// kept once, not once per page. A download that failed is no longer shared, so the next ask starts a new
// one; one nobody holds is cancelled and its file deleted.
//
// Its downloads live in files of the process's own folder in the SDK's "Precache" cache folder. It is the
// resource cache's delegate and passes every notice on to each page's handler that holds it.
//
// Shared-owned by the precache handlers that use it; main thread only.

#include "ads/telemetry/DVAResourceCache.h"
#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/URL.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ads {

class DVAPrecacheDownload final : public DVAResourceCacheDelegate,
                                  public std::enable_shared_from_this<DVAPrecacheDownload> {
    struct PrivateTag {};

public:
    static constexpr const char* kFolderName = "Precache";

    // The download of the address already running or done in the process with the same cap, or a new
    // one, started; the listener hears its notices from now on (held weakly). Fails when no file can be
    // made for it.
    static platform::ErrorOr<std::shared_ptr<DVAPrecacheDownload>>
    downloadOf(const platform::URL& source, std::int64_t maxBytes, std::weak_ptr<DVAResourceCacheDelegate>);

    DVAPrecacheDownload(PrivateTag, std::shared_ptr<DVAResourceCache>, std::string key);
    ~DVAPrecacheDownload() override;

    const std::shared_ptr<DVAResourceCache>& cache() const { return m_cache; }
    // What its listeners have heard so far: the response, the end of a download that succeeded.
    bool hasAnsweredResponse() const { return m_hasAnsweredResponse; }
    bool hasSucceeded() const { return m_hasSucceeded; }
    // The listener hears nothing more.
    void removeListener(const DVAResourceCacheDelegate&);
    // Stops the download where it stands; no listener hears of it or of anything after.
    void cancel();

    void resourceCacheDidReceiveResponse(DVAResourceCache&) override;
    void resourceCacheDidReceiveData(DVAResourceCache&) override;
    void resourceCacheDidSucceedCaching(DVAResourceCache&) override;
    void resourceCacheDidFailCachingWithError(DVAResourceCache&, const platform::Error&) override;

private:
    void forEachListener(const std::function<void(DVAResourceCacheDelegate&)>&);
    // No later ask shares it.
    void unshare();

    std::shared_ptr<DVAResourceCache> m_cache;
    std::string m_key;
    std::vector<std::weak_ptr<DVAResourceCacheDelegate>> m_listeners;
    bool m_hasAnsweredResponse{false};
    bool m_hasSucceeded{false};
};

} // namespace ads
