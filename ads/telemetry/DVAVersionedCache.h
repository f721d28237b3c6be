#pragma once

// DVAVersionedCache keeps one downloaded file per cache ID together with the version it was downloaded
// for, across launches: the event-logging script is kept in one and downloaded again only when the
// configured version changes. The bytes of the current version are held in memory, so a download may
// be at most kDVAVersionedCacheMaximumBytes long. Each version has its own file in the SDK's cache
// folder; the record of the current one ({"url", "version"}) lives in the SDK's settings under
// "/doruva/ads/versioned-cache:<hashed ID>". Only a successful update changes the record, and only then
// is the previous version's file deleted.
//
// Shared-owned; any thread may call it. Its fields are guarded by its lock; the resource cache's notices
// arrive on the main thread. Completions always run on the main queue, never before the call returns.

#include "ads/telemetry/DVAResourceCache.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ads {

inline constexpr std::int64_t kDVAVersionedCacheMaximumBytes = 4 * 1024 * 1024;

class DVAVersionedCache : public std::enable_shared_from_this<DVAVersionedCache>,
                          public DVAResourceCacheDelegate {
    struct PrivateTag {};

public:
    using Completion = std::function<void(const std::optional<platform::Error>&)>;

    // Loads the stored version when its record names a readable file of the cache folder.
    static std::shared_ptr<DVAVersionedCache> create(std::string_view cacheID);
    DVAVersionedCache(PrivateTag, std::string_view cacheID);
    ~DVAVersionedCache() override;

    // Downloads the URL as the given version unless that version is held (code 11, "Cache version hasn't
    // changed.") or an update runs (code 11, "A cache update is already on progress."; the running one
    // goes on). The completion may be null.
    void updateWithURLVersionCompletionBlock(const platform::URL&, const std::string& version, Completion);

    std::optional<platform::Data> cacheData() const;
    std::optional<std::string> version() const;
    // The lower-case hexadecimal hash of the ID given.
    const std::string& cacheID() const { return m_cacheID; }
    const std::string& userDefaultsKey() const { return m_userDefaultsKey; }

    void resourceCacheDidSucceedCaching(DVAResourceCache&) override;
    void resourceCacheDidFailCachingWithError(DVAResourceCache&, const platform::Error&) override;

private:
    // Hands back what the running update leaves: its completion and its download, to cancel.
    std::pair<Completion, std::shared_ptr<DVAResourceCache>> resetState() REQUIRES(m_mutex);
    // Ends the running update (when `from` is its download) and tells its caller.
    void resetStateAndNotifyCompletionBlockWithError(const DVAResourceCache& from,
                                                     std::optional<platform::Error>);
    static void cancelInProgressCache(const std::shared_ptr<DVAResourceCache>&);
    static void executeCompletionBlockOnMainThreadWithError(Completion, std::optional<platform::Error>);

    const std::string m_cacheID;
    const std::string m_userDefaultsKey;
    mutable platform::Mutex m_mutex;
    std::optional<std::filesystem::path> m_cacheURL GUARDED_BY(m_mutex);
    std::optional<std::string> m_version GUARDED_BY(m_mutex);
    std::optional<platform::Data> m_cacheData GUARDED_BY(m_mutex);
    std::shared_ptr<DVAResourceCache> m_resourceCache GUARDED_BY(m_mutex);
    std::optional<std::string> m_newVersion GUARDED_BY(m_mutex);
    Completion m_completionBlock GUARDED_BY(m_mutex);
    bool m_loading GUARDED_BY(m_mutex){false};
};

} // namespace ads
