#pragma once

#include "platform/media/VideoPlayer.h"

#include <memory>
#include <vector>

// A player with no engine, for tests of what drives a player (test support: platform_media_testsupport).
// It records what it was asked and lets the test play the engine's part: time passing, seeks finishing,
// stalls, the end, status changes. Item state is set on the item itself (VideoPlayerItem's setters).
// Main thread only.

namespace platform {

class FakeVideoPlayer : public VideoPlayer {
public:
    static std::shared_ptr<FakeVideoPlayer> create();

    struct SeekRequest {
        std::uint64_t identifier;
        MediaTime time;
        MediaTime toleranceBefore;
        MediaTime toleranceAfter;
    };
    // Seeks asked of the engine (after clamping) and not yet finished, oldest first.
    const std::vector<SeekRequest>& pendingSeeks() const { return m_pendingSeeks; }
    // Every seek asked of the engine.
    const std::vector<SeekRequest>& seeks() const { return m_seeks; }
    // What the engine would play at: volume × mute × the item's mix.
    float appliedVolume() const { return m_appliedVolume; }
    // How many times the current item was replaced.
    int itemChangeCount() const { return m_itemChangeCount; }

    // Playback reaches `time` (observers fire as for real playback). Does nothing without an item.
    void advanceTimeTo(MediaTime time);
    // Finishes every pending seek: time jumps to the last one's target.
    void finishPendingSeeks();
    // The engine runs dry: the rate drops to 0 unless the player waits to minimise stalls, in which case
    // it waits at its rate.
    void stall();
    // Data came back after a stall the player waited through.
    void resumeAfterStall();
    // The item plays to its end: time reaches the duration, the rate drops to 0 and the item posts its
    // did-play-to-end notification.
    void playToEnd();

    using VideoPlayer::setStatus;

protected:
    void rateDidChange() override;
    void effectiveVolumeDidChange(float effectiveVolume) override;
    void currentItemDidChange(const std::shared_ptr<VideoPlayerItem>& previousItem) override;
    void seekCurrentItem(std::uint64_t seekIdentifier, MediaTime time, MediaTime toleranceBefore,
                         MediaTime toleranceAfter) override;

private:
    FakeVideoPlayer() = default;

    std::vector<SeekRequest> m_pendingSeeks;
    std::vector<SeekRequest> m_seeks;
    float m_appliedVolume{1};
    int m_itemChangeCount{0};
    bool m_stalled{false};
};

// Installs a factory that makes FakeVideoPlayers for as long as it lives, and keeps every player made.
class ScopedFakeVideoPlayerFactory {
public:
    ScopedFakeVideoPlayerFactory();
    ~ScopedFakeVideoPlayerFactory();
    ScopedFakeVideoPlayerFactory(const ScopedFakeVideoPlayerFactory&) = delete;
    ScopedFakeVideoPlayerFactory& operator=(const ScopedFakeVideoPlayerFactory&) = delete;

    // Weak, so a player the code under test drops does die.
    std::vector<std::shared_ptr<FakeVideoPlayer>> livePlayers() const;
    int madeCount() const { return static_cast<int>(m_made->size()); }

private:
    std::shared_ptr<std::vector<std::weak_ptr<FakeVideoPlayer>>> m_made;
};

} // namespace platform
