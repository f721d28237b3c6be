#pragma once

// Gives the asset-loading player item a resource cache that holds (or will soon hold) the video's bytes
// from a wanted offset on: the cache the video loader was given, when it already reaches there; else the
// last ranged download, when it does; else a new ranged download ("Range: bytes=<offset>-") into a file
// of its own under the cache folder's "VideoAsset" (in a folder of this process's), deleted with its
// cache. Every download is capped (the
// configuration's size, and never more than any resource cache keeps), and one that brings no byte for
// too long is ended as failed. It counts what its downloads brought and reports that to the ad's event
// log when it goes.
//
// Owned by the asset-loading item and called on the item's queue only (any one thread at a time).

#include "ads/telemetry/DVALoggingHierarchy.h"
#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/URL.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace ads {

class DVALogbookLogger;
class DVAResourceCache;
class DVAVideoConfiguration;

class DVAVideoAssetLoader {
public:
    // A "dcache" URL loads its inner "url". `mainResourceCache` holds the video from byte 0, or is null.
    DVAVideoAssetLoader(const std::optional<platform::URL>& videoURL,
                        std::shared_ptr<DVAResourceCache> mainResourceCache,
                        std::shared_ptr<DVAVideoConfiguration>);
    ~DVAVideoAssetLoader();
    DVAVideoAssetLoader(const DVAVideoAssetLoader&) = delete;
    DVAVideoAssetLoader& operator=(const DVAVideoAssetLoader&) = delete;

    const std::optional<platform::URL>& sourceURL() const { return m_sourceURL; }
    const DVALoggingHierarchyObject& loggingObject() const { return m_loggingObject; }
    // Takes the logger of the hierarchy this loader was linked into.
    void resetEventLogger();

    struct ServingCache {
        std::shared_ptr<DVAResourceCache> cache;
        // The byte of the video at which the cache's file begins.
        std::int64_t startingByteOffset{0};
    };
    // A cache that can serve `loadingByteOffset` within the configuration's download wait, or a new
    // download from there.
    platform::ErrorOr<ServingCache> getResourceCacheForLoadingByteOffset(std::int64_t loadingByteOffset);
    // Stops the cache's download, unless it is the one the loader was given.
    void finishedUsingResourceCache(const std::shared_ptr<DVAResourceCache>&);
    // Ends the running ranged download with an error (which makes it a bad one) once it has brought no
    // byte for the configuration's longest download wait, and never less than kShortestDownloadStall.
    void endStalledDownload();
    static constexpr double kShortestDownloadStall = 5;

    // The folder this process's ranged downloads go to; the first time any loader asks, what ended
    // processes left there goes.
    static platform::ErrorOr<std::filesystem::path> videoAssetDirectory();

private:
    void takeStatistics(const DVAResourceCache&);

    DVALoggingHierarchyObject m_loggingObject;
    const std::optional<platform::URL> m_sourceURL;
    const std::shared_ptr<DVAResourceCache> m_mainResourceCache;
    const std::shared_ptr<DVAVideoConfiguration> m_configuration;
    std::uint64_t m_downloadedBytes{0};
    std::uint64_t m_videoSizeInBytes{0};
    std::optional<std::string> m_contentType;
    std::shared_ptr<DVAResourceCache> m_resourceCache;
    std::int64_t m_resourceCacheStartingByteOffset{0};
    // What the ranged download held when it last brought bytes, and when that was (monotonic ms).
    std::int64_t m_progressBytes{0};
    std::int64_t m_progressMilliseconds{0};
    std::shared_ptr<DVALogbookLogger> m_logger;
};

} // namespace ads
