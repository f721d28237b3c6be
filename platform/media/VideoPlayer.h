#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/MediaTime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Plays one player item at a time: its rate (0 paused, 1 playing), volume and mute, seeking with
// tolerances, time observers, and the state of the player and its current item, each observable.
// Every callback (property observers, time observers, seek completions, the item's notifications) is
// delivered on the main loop.
//
// VideoPlayer::create() makes the GStreamer player; tests install a FakeVideoPlayer instead
// (platform/media/FakeVideoPlayer.h). This class holds what every player shares (state, observers,
// clamping of what callers ask); an engine implements the protected hooks and reports back through the
// protected setters.
//
// Shared by whoever shows or drives it (the ad's player, its view); main thread only.

namespace platform {

class VideoPlayerItem;

enum class VideoPlayerStatus { Unknown = 0, ReadyToPlay = 1, Failed = 2 };

// Whether time moves: paused (rate 0), waiting for data at a rate above 0, or playing.
enum class VideoPlayerTimeControlStatus { Paused = 0, WaitingToPlayAtSpecifiedRate = 1, Playing = 2 };

class VideoPlayer : public std::enable_shared_from_this<VideoPlayer> {
public:
    using Factory = std::function<std::shared_ptr<VideoPlayer>()>;

    static std::shared_ptr<VideoPlayer> create();
    // Players made afterwards come from `factory`; an empty one restores the GStreamer player.
    static void setFactoryForTesting(Factory factory);

    virtual ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    // Ready once the engine runs; Failed when it cannot (the player then never plays).
    VideoPlayerStatus status() const { return m_status; }
    const std::optional<Error>& error() const { return m_error; }

    // 0 is paused; any rate above 0 plays (the GStreamer player plays faster or slower with the pitch
    // kept). A negative or non-finite rate is ignored. The rate drops to 0 by itself at the item's end,
    // and on a stall unless the player waits to minimise stalls.
    float rate() const { return m_rate; }
    void setRate(float rate);
    void play() { setRate(1); }
    void pause() { setRate(0); }
    VideoPlayerTimeControlStatus timeControlStatus() const { return m_timeControlStatus; }

    // On a stall, whether to keep the rate and wait for data (true, the default) or to drop the rate
    // to 0 and leave resuming to the caller.
    bool automaticallyWaitsToMinimizeStalling() const { return m_automaticallyWaitsToMinimizeStalling; }
    void setAutomaticallyWaitsToMinimizeStalling(bool);

    // Clamped to [0, 1]; a non-finite volume is ignored.
    float volume() const { return m_volume; }
    void setVolume(float volume);
    bool isMuted() const { return m_muted; }
    void setMuted(bool muted);

    const std::shared_ptr<VideoPlayerItem>& currentItem() const { return m_currentItem; }
    // Null takes the item out; the player then shows and plays nothing. The rate is kept.
    void replaceCurrentItemWithPlayerItem(std::shared_ptr<VideoPlayerItem>);

    // The current item's time; invalid without an item.
    MediaTime currentTime() const;

    // Moves playback to `time`, within the tolerances: finite ones seek exactly; positive infinity lets
    // the engine go to the nearest key frame. Clamped to [0, duration] once the duration is known; a time
    // that is not numeric is ignored. The completion says whether the seek finished (false when a later
    // seek or a new item overtook it, or there was nothing to seek); it runs on the main loop.
    void seekToTime(MediaTime time, MediaTime toleranceBefore, MediaTime toleranceAfter,
                    std::function<void(bool finished)> completion = {});
    void seekToTime(MediaTime time, std::function<void(bool finished)> completion = {})
    {
        seekToTime(time, MediaTime::positiveInfinity(), MediaTime::positiveInfinity(), std::move(completion));
    }

    // The token of a time observer; remove it from the player that made it (any other player ignores it).
    struct TimeObserver {
        std::uint64_t identifier{0};
        explicit operator bool() const { return identifier != 0; }
        bool operator==(const TimeObserver&) const = default;
    };
    // Called with the current time each time playback time crosses a multiple of `interval`, and when
    // time jumps (a seek) or playback starts or stops. An interval that is not numeric and above 0
    // adds nothing (the answer is empty).
    TimeObserver addPeriodicTimeObserverForInterval(MediaTime interval,
                                                    std::function<void(MediaTime)> callback);
    // Called when playback passes one of the times (not when a seek jumps over it).
    TimeObserver addBoundaryTimeObserverForTimes(std::vector<MediaTime> times,
                                                 std::function<void()> callback);
    void removeTimeObserver(TimeObserver);

    enum class Property {
        Status,
        Rate,
        TimeControlStatus,
        CurrentItem,
        // The current item's properties, followed across item changes (each is also announced when the
        // current item is replaced).
        CurrentItemStatus,
        CurrentItemDuration,
        CurrentItemLoadedTimeRanges,
        CurrentItemPlaybackLikelyToKeepUp,
        CurrentItemPlaybackBufferFull,
        CurrentItemPlaybackBufferEmpty,
    };
    // Called after each change of the property, for as long as the token lives.
    [[nodiscard]] std::unique_ptr<ObserverToken> observe(Property, std::function<void()> callback);

protected:
    VideoPlayer();

    // Engine hooks, called after the state changed.
    virtual void rateDidChange() = 0;
    // volume × (muted ? 0 : 1) × the item's audio-mix volume.
    virtual void effectiveVolumeDidChange(float effectiveVolume) = 0;
    virtual void currentItemDidChange(const std::shared_ptr<VideoPlayerItem>& previousItem) = 0;
    // Seeks the current item to a clamped, numeric time; the engine calls seekDidFinish() for it.
    virtual void seekCurrentItem(std::uint64_t seekIdentifier, MediaTime time, MediaTime toleranceBefore,
                                 MediaTime toleranceAfter) = 0;

    // Reports of the engine.
    void setStatus(VideoPlayerStatus, std::optional<Error> = std::nullopt);
    // Playback stopped by itself (the end, a stall without waiting).
    void setRateFromEngine(float rate);
    void setTimeControlStatus(VideoPlayerTimeControlStatus);
    // Playback time moved on (periodic and boundary observers) or jumped (periodic observers only);
    // also stores it as the current item's time.
    void timeDidAdvance(MediaTime now);
    void timeDidJump(MediaTime now);
    // Ends the seek; one overtaken by a later seek ends with false whatever is passed.
    void seekDidFinish(std::uint64_t seekIdentifier, bool finished);
    float effectiveVolume() const;

private:
    struct TimeObservers;

    // The GStreamer player (GStreamerVideoPlayer.cpp).
    static std::shared_ptr<VideoPlayer> createEnginePlayer();

    // Whether the engine must be told (a caller asked) or is the one telling.
    enum class RateChange { Asked, ByEngine };
    void changeRate(float rate, RateChange);
    void didChange(Property);
    bool isTimeObserverLive(std::uint64_t identifier) const;
    void observeCurrentItem();
    void cancelPendingSeeks();

    VideoPlayerStatus m_status{VideoPlayerStatus::Unknown};
    std::optional<Error> m_error;
    float m_rate{0};
    VideoPlayerTimeControlStatus m_timeControlStatus{VideoPlayerTimeControlStatus::Paused};
    bool m_automaticallyWaitsToMinimizeStalling{true};
    float m_volume{1};
    bool m_muted{false};
    std::shared_ptr<VideoPlayerItem> m_currentItem;
    std::vector<std::unique_ptr<ObserverToken>> m_currentItemObservations;
    std::unique_ptr<TimeObservers> m_timeObservers;
    struct PendingSeek {
        std::uint64_t identifier;
        std::function<void(bool)> completion;
    };
    std::vector<PendingSeek> m_pendingSeeks;
    std::uint64_t m_nextSeekIdentifier{1};
    NotificationCenter m_observers;
};

} // namespace platform
