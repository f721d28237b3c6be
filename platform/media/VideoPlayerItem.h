#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/Geometry.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/MediaTime.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One piece of media to play, as a player sees it: its asset and what playing it has shown so far
// (status, duration, loaded ranges, buffer state, tracks, the current time), the video outputs that
// want its frames and its audio-mix volume. A player fills the state in while the item is its current
// item, and the item keeps it (its current time too) when it leaves the player, so that putting it
// back resumes where it was.
//
// Co-owned by whoever holds it (a player, a loader, a view). Main thread only, except where a method
// says otherwise; every observer and notification is delivered on the main thread.

namespace platform {

class URL;
class URLAsset;
class VideoOutput;

enum class VideoPlayerItemStatus { Unknown = 0, ReadyToPlay = 1, Failed = 2 };

// A video track: its size as stored, and the transform that turns it upright (a quarter turn for
// video shot in portrait), in the way AffineTransform applies to points.
struct VideoTrack {
    Size naturalSize;
    AffineTransform preferredTransform;
    // Bits a second, as the container or the stream states it; 0 when neither does.
    float estimatedDataRate{0};
    bool operator==(const VideoTrack&) const = default;
};

class VideoPlayerItem {
    struct PrivateTag {};

public:
    // Posted on NotificationCenter::defaultCenter() with the item as the object.
    static constexpr const char* didPlayToEndTimeNotification = "VideoPlayerItemDidPlayToEndTimeNotification";
    static constexpr const char* failedToPlayToEndTimeNotification =
        "VideoPlayerItemFailedToPlayToEndTimeNotification";

    static std::shared_ptr<VideoPlayerItem> create(std::shared_ptr<URLAsset>);
    static std::shared_ptr<VideoPlayerItem> createWithURL(const URL&);

    VideoPlayerItem(PrivateTag, std::shared_ptr<URLAsset>);
    VideoPlayerItem(const VideoPlayerItem&) = delete;
    VideoPlayerItem& operator=(const VideoPlayerItem&) = delete;

    const std::shared_ptr<URLAsset>& asset() const { return m_asset; }

    VideoPlayerItemStatus status() const { return m_status; }
    // Why the item failed; none unless the status is Failed.
    const std::optional<Error>& error() const { return m_error; }
    // Invalid until known; indefinite for a stream without an end.
    MediaTime duration() const { return m_duration; }
    // Where playback stands (or stood when the item left its player).
    MediaTime currentTime() const { return m_currentTime; }
    // Spans of the timeline held ready for playback, earliest first.
    const std::vector<MediaTimeRange>& loadedTimeRanges() const { return m_loadedTimeRanges; }
    bool isPlaybackLikelyToKeepUp() const { return m_playbackLikelyToKeepUp; }
    bool isPlaybackBufferFull() const { return m_playbackBufferFull; }
    bool isPlaybackBufferEmpty() const { return m_playbackBufferEmpty; }
    // Empty until the media is opened.
    const std::vector<VideoTrack>& videoTracks() const { return m_videoTracks; }

    // A volume the item's sound is multiplied by, on top of the player's; none is full volume.
    // Clamped to [0, 1]; a non-finite value is ignored.
    std::optional<float> audioMixVolume() const { return m_audioMixVolume; }
    void setAudioMixVolume(std::optional<float>);

    // Outputs receive the item's frames while it plays (or is paused on a frame).
    void addOutput(std::shared_ptr<VideoOutput>);
    void removeOutput(const std::shared_ptr<VideoOutput>&);
    // A copy, so a player may read it on its streaming thread. Any thread.
    std::vector<std::shared_ptr<VideoOutput>> outputs() const;

    enum class Property {
        Status,
        Duration,
        LoadedTimeRanges,
        PlaybackLikelyToKeepUp,
        PlaybackBufferFull,
        PlaybackBufferEmpty,
        VideoTracks,
        AudioMixVolume,
        Outputs,
    };
    // Called after each change of the property, for as long as the token lives.
    [[nodiscard]] std::unique_ptr<ObserverToken> observe(Property, std::function<void()> callback);

    // Set by the player that plays the item (and by tests, through the fake player). Each does nothing
    // when the value is unchanged, else notifies the property's observers.
    void setStatus(VideoPlayerItemStatus, std::optional<Error> = std::nullopt);
    void setDuration(MediaTime);
    void setLoadedTimeRanges(std::vector<MediaTimeRange>);
    void setPlaybackLikelyToKeepUp(bool);
    void setPlaybackBufferFull(bool);
    void setPlaybackBufferEmpty(bool);
    void setVideoTracks(std::vector<VideoTrack>);
    // Not observable (as with time, observers use the player's time observers).
    void setCurrentTime(MediaTime time) { m_currentTime = time; }
    void postDidPlayToEndTime();
    // The notification's user info holds the error's description under "error".
    void postFailedToPlayToEndTime(const Error&);

private:
    void didChange(Property);

    const std::shared_ptr<URLAsset> m_asset;
    VideoPlayerItemStatus m_status{VideoPlayerItemStatus::Unknown};
    std::optional<Error> m_error;
    MediaTime m_duration;
    MediaTime m_currentTime{MediaTime::zero()};
    std::vector<MediaTimeRange> m_loadedTimeRanges;
    bool m_playbackLikelyToKeepUp{false};
    bool m_playbackBufferFull{false};
    bool m_playbackBufferEmpty{true};
    std::vector<VideoTrack> m_videoTracks;
    std::optional<float> m_audioMixVolume;
    mutable Mutex m_outputsMutex;
    std::vector<std::shared_ptr<VideoOutput>> m_outputs GUARDED_BY(m_outputsMutex);
    // Property observers: one notification name per property, on a center of the item's own.
    NotificationCenter m_observers;
};

} // namespace platform
