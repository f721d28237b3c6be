#pragma once

// The buffering and loading settings of one ad video, as the page gives them in its video and
// precache messages over the SDK-wide base in the setting "dvas:video_configuration" (the page's
// entries win). Static settings are read once, when the configuration is made; the four buffer
// times are read then and again on each update, where a time the update does not name keeps its
// value. A setting is taken only when its entry is a number or a text; times arrive in milliseconds
// and are kept in seconds. Outside values are kept in range: a time that is negative or not finite is
// ignored, and a negative size or count means no limit (-1).
//
// Shared-owned; any thread may call it (the buffer times are guarded by its lock).

#include "platform/foundation/Mutex.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <memory>

namespace ads {

class DVAVideoConfiguration {
    struct PrivateTag {};

public:
    static std::shared_ptr<DVAVideoConfiguration> init();
    static std::shared_ptr<DVAVideoConfiguration> initWithDictionary(const platform::Dictionary&);
    explicit DVAVideoConfiguration(PrivateTag) {}

    // Whether the platform player's own stall handling stays on: by default only when the page names no
    // "bufferForPlaybackMs".
    bool enableAVPlayerPlaybackBuffering() const { return m_static.enableAVPlayerPlaybackBuffering; }
    bool videoBufferShouldIgnoreCanPlayThrough() const
    {
        return m_static.videoBufferShouldIgnoreCanPlayThrough;
    }
    // Whether the video loads through ranged downloads whose pace follows the buffer times: by default
    // when the page names a minimum or a maximum buffer.
    bool enableAdvanceBufferingControl() const { return m_static.enableAdvanceBufferingControl; }
    // "maxBufferBytes"; -1, no cap, when not given.
    std::int64_t precacheMaxBufferBytes() const { return m_static.precacheMaxBufferBytes; }
    double videoAssetLoaderMaxDownloadWaitTimeInterval() const
    {
        return m_static.videoAssetLoaderMaxDownloadWaitTimeInterval;
    }
    std::int64_t videoAssetLoaderMaxContentSizeInBytes() const
    {
        return m_static.videoAssetLoaderMaxContentSizeInBytes;
    }
    std::int64_t videoAssetMaxLoadableChunkSizeInBytes() const
    {
        return m_static.videoAssetMaxLoadableChunkSizeInBytes;
    }
    double assetLoadingPlayerItemRefreshInterval() const
    {
        return m_static.assetLoadingPlayerItemRefreshInterval;
    }
    std::int64_t assetLoadingPlayerItemNoBufferUpdateMaxContentSize() const
    {
        return m_static.assetLoadingPlayerItemNoBufferUpdateMaxContentSize;
    }
    std::int64_t assetLoadingPlayerItemMaxContentLoadingFailedAttempts() const
    {
        return m_static.assetLoadingPlayerItemMaxContentLoadingFailedAttempts;
    }
    std::int64_t assetLoadingPlayerItemMaxDataLoadingFailedAttempts() const
    {
        return m_static.assetLoadingPlayerItemMaxDataLoadingFailedAttempts;
    }

    // Seconds; 0 when never given.
    struct BufferTimes {
        double minBuffer{0};
        double maxBuffer{0};
        double bufferForPlayback{0};
        double bufferForPlaybackAfterRebuffer{0};
    };
    void updateDynamicConfigurationWithDictionary(const platform::Dictionary&);
    BufferTimes bufferTimes() const;
    double minBufferTimeInterval() const { return bufferTimes().minBuffer; }
    double maxBufferTimeInterval() const { return bufferTimes().maxBuffer; }
    double bufferForPlaybackTimeInterval() const { return bufferTimes().bufferForPlayback; }
    double bufferForPlaybackAfterRebufferTimeInterval() const
    {
        return bufferTimes().bufferForPlaybackAfterRebuffer;
    }

private:
    struct StaticSettings {
        bool enableAVPlayerPlaybackBuffering{true};
        bool videoBufferShouldIgnoreCanPlayThrough{true};
        bool enableAdvanceBufferingControl{false};
        std::int64_t precacheMaxBufferBytes{-1};
        double videoAssetLoaderMaxDownloadWaitTimeInterval{0};
        std::int64_t videoAssetLoaderMaxContentSizeInBytes{-1};
        std::int64_t videoAssetMaxLoadableChunkSizeInBytes{-1};
        double assetLoadingPlayerItemRefreshInterval{0};
        std::int64_t assetLoadingPlayerItemNoBufferUpdateMaxContentSize{-1};
        std::int64_t assetLoadingPlayerItemMaxContentLoadingFailedAttempts{1};
        std::int64_t assetLoadingPlayerItemMaxDataLoadingFailedAttempts{-1};
    };
    static StaticSettings readStaticSettings(const platform::Dictionary& merged);
    void loadDynamicSettings(const platform::Dictionary& merged);

    StaticSettings m_static;
    mutable platform::Mutex m_mutex;
    BufferTimes m_bufferTimes GUARDED_BY(m_mutex);
};

} // namespace ads
