#pragma once

// Arbitrates the app's audio session among the ad video players of the process. Each player reports
// when it loads and unloads, starts and pauses video, and starts and stops making sound; the manager
// keeps the sets of playing and sounding players, switches the audio session between mixable, solo
// and playback, and tells the publisher's delegate when ad video or ad audio starts and stops. A later
// sound the user started takes the audio session from earlier automatic sound; nothing takes it from
// a sound the user started. The publisher may manage the audio session itself.
//
// One per process, held by VEDAderivOvo (registerVideo() makes it); the sets hold their players while
// they play or sound. Main thread only.

#include "platform/foundation/WeakPtr.h"

#include <cstdint>
#include <memory>
#include <set>

namespace platform {
class VideoPlayer;
}

namespace ads {

class DVAAudioSession;
class DVAAudioVideoManager;

// The publisher's listener; every method is optional.
class DVAAudioVideoManagerDelegate {
public:
    virtual ~DVAAudioVideoManagerDelegate() = default;
    virtual void audioVideoManagerWillPlayVideo(DVAAudioVideoManager&) {}
    virtual void audioVideoManagerDidPauseAllVideo(DVAAudioVideoManager&) {}
    virtual void audioVideoManagerWillPlayAudio(DVAAudioVideoManager&) {}
    virtual void audioVideoManagerDidStopPlayingAudio(DVAAudioVideoManager&) {}
};

class DVAAudioVideoManager {
    struct PrivateTag {};

public:
    using Player = std::shared_ptr<platform::VideoPlayer>;

    // Null on systems before 7, which have no manager. Works the shared audio session unless told
    // another.
    static std::shared_ptr<DVAAudioVideoManager> create();
    static std::shared_ptr<DVAAudioVideoManager> create(DVAAudioSession& audioSession);
    DVAAudioVideoManager(PrivateTag, DVAAudioSession& audioSession);

    DVAAudioVideoManagerDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(platform::WeakPtr<DVAAudioVideoManagerDelegate> delegate) { m_delegate = delegate; }

    // Whether the publisher manages the audio session; then the manager only restores what it changed.
    bool audioSessionIsApplicationManaged() const { return m_audioSessionIsApplicationManaged; }
    void setAudioSessionIsApplicationManaged(bool managed);

    // Players with a loaded item.
    int64_t numLoadedPlayer() const { return m_numLoadedPlayer; }
    void playerWillLoad(const Player&);
    void playerDidUnload(const Player&);

    void playerWillStartPlayingVideoUserInitiated(const Player&, bool userInitiated);
    void playerDidPauseVideo(const Player&);
    void playerWillStartPlayingSoundUserInitiated(const Player&, bool userInitiated);
    void playerDidStopPlayingSound(const Player&);

private:
    void updateAudioSessionAfterAllVideoStopPlayingSound();
    void tellDelegate(void (DVAAudioVideoManagerDelegate::*event)(DVAAudioVideoManager&));

    DVAAudioSession& m_audioSession;
    std::set<Player> m_playingVideos;
    std::set<Player> m_soundVideos;
    std::set<Player> m_userInitiatedSoundVideos;
    int64_t m_numLoadedPlayer{0};
    bool m_audioSessionIsApplicationManaged{false};
    platform::WeakPtr<DVAAudioVideoManagerDelegate> m_delegate;
};

} // namespace ads
