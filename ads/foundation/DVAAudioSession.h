#pragma once

// Arbitrates the app's shared audio session while ads play sound: saves the app's category, mode
// and options once before an ad changes them, restores them afterwards, and hands the audio back to
// another app the ad interrupted. The publisher can take the session out of the SDK's hands
// (disable), and then nothing is changed.
//
// One process-wide instance; every method may be called from any thread. The flags and saved
// values live on the "audio-session" serial queue; the platform session is changed on the calling
// thread.

#include "platform/dispatch/DispatchQueue.h"
#include "platform/services/AudioSession.h"

#include <memory>
#include <string>

namespace ads {

class DVAAudioSession : public std::enable_shared_from_this<DVAAudioSession> {
    struct PrivateTag {};

public:
    static DVAAudioSession& sharedInstance();
    static std::shared_ptr<DVAAudioSession> create(platform::AudioSession& session);
    DVAAudioSession(PrivateTag, platform::AudioSession& session);
    ~DVAAudioSession();

    void enable();
    void disable();
    void setMixableUserInitiated(bool mixable, bool userInitiated);
    void restoreState();
    void resumeBackgroundAppAudioIfInterrupted();

private:
    platform::AudioSession& m_session;
    const std::shared_ptr<platform::DispatchQueue> m_lockQueue;
    bool m_audioSessionStateSaved GUARDED_BY(*m_lockQueue){false};
    std::string m_savedAudioSessionCategory GUARDED_BY(*m_lockQueue);
    std::string m_savedAudioSessionMode GUARDED_BY(*m_lockQueue);
    uint64_t m_savedAudioSessionCategoryOption GUARDED_BY(*m_lockQueue){0};
    bool m_enabled GUARDED_BY(*m_lockQueue){true};
    bool m_wasOtherAppAudioInterrupted GUARDED_BY(*m_lockQueue){false};
};

} // namespace ads
