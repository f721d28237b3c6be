/*
 * Implements the shared audio-session arbiter. Instances are made only through create, so they are
 * always held by a shared_ptr, which enable and disable need for shared_from_this. The mutating
 * methods read the platform session first, then update the guarded flags and saved values in one
 * block on the lock queue, and only then change the platform session outside that block, on the
 * caller's thread.
 */
#include "ads/foundation/DVAAudioSession.h"

#include "ads/foundation/DVAThreading.h"

namespace ads {

DVAAudioSession& DVAAudioSession::sharedInstance()
{
    // A leaked shared_ptr keeps the instance alive for the whole process and lets shared_from_this
    // work on it.
    static auto* s_instance =
        new std::shared_ptr<DVAAudioSession>(create(platform::AudioSession::sharedInstance()));
    return **s_instance;
}

std::shared_ptr<DVAAudioSession> DVAAudioSession::create(platform::AudioSession& session)
{
    return std::make_shared<DVAAudioSession>(PrivateTag{}, session);
}

DVAAudioSession::DVAAudioSession(PrivateTag, platform::AudioSession& session)
    : m_session(session), m_lockQueue(DVACreateDispatchQueueWithQoS(
                              DVAQueueLabel("audio-session"), platform::QualityOfService::UserInitiated))
{
}

DVAAudioSession::~DVAAudioSession()
{
    // Waits for blocks already queued on the serial queue before the members are destroyed.
    m_lockQueue->sync([] {});
}

void DVAAudioSession::enable()
{
    // The captured shared_ptr keeps the object alive until the block has run.
    m_lockQueue->async([self = shared_from_this()] {
        ON_QUEUE(*self->m_lockQueue);
        self->m_enabled = true;
    });
}

void DVAAudioSession::disable()
{
    m_lockQueue->async([self = shared_from_this()] {
        ON_QUEUE(*self->m_lockQueue);
        self->m_enabled = false;
        // Also forgets the saved state and the interrupt flag, so later restoreState and resume
        // calls do nothing until a new save.
        self->m_audioSessionStateSaved = false;
        self->m_wasOtherAppAudioInterrupted = false;
    });
}

void DVAAudioSession::setMixableUserInitiated(bool mixable, bool userInitiated)
{
    // The platform state is read before the queue block, which then touches only the guarded
    // fields.
    std::string category = m_session.category();
    std::string mode = m_session.mode();
    uint64_t options = m_session.categoryOptions();
    bool isOtherAudioPlaying = m_session.isOtherAudioPlaying();
    bool enabled = false;
    m_lockQueue->sync([&] {
        ON_QUEUE(*m_lockQueue);
        enabled = m_enabled;
        if (!enabled)
            return;
        // Only non-mixable play records whether another app's audio was playing; a mixable call
        // leaves the earlier flag as it was.
        if (!mixable)
            m_wasOtherAppAudioInterrupted = isOtherAudioPlaying;
        // Saves only once per cycle. If the app used Playback, the first call saves Playback and
        // sets Ambient; a second call sees Ambient but keeps Playback saved.
        if (m_audioSessionStateSaved)
            return;
        m_savedAudioSessionCategory = category;
        m_savedAudioSessionMode = mode;
        m_savedAudioSessionCategoryOption = options;
        m_audioSessionStateSaved = true;
    });
    if (!enabled)
        return;
    // Mixable selects Ambient, non-mixable user-initiated selects Playback, and anything else
    // selects SoloAmbient.
    const char* newCategory = mixable         ? platform::AudioSessionCategoryAmbient
                              : userInitiated ? platform::AudioSessionCategoryPlayback
                                              : platform::AudioSessionCategorySoloAmbient;
    // The session refuses only names it does not know, and these are its own.
    MUST(m_session.setCategoryWithOptions(newCategory, mixable
                                                           ? platform::AudioSessionCategoryOptionMixWithOthers
                                                           : platform::AudioSessionCategoryOptionNone));
    MUST(m_session.setMode(platform::AudioSessionModeDefault));
    m_session.setActiveWithOptions(true, platform::AudioSessionSetActiveOptions::None);
}

void DVAAudioSession::restoreState()
{
    bool enabled = false;
    bool wasSaved = false;
    std::string category;
    std::string mode;
    uint64_t options = 0;
    m_lockQueue->sync([&] {
        ON_QUEUE(*m_lockQueue);
        enabled = m_enabled;
        wasSaved = m_audioSessionStateSaved;
        category = m_savedAudioSessionCategory;
        mode = m_savedAudioSessionMode;
        options = m_savedAudioSessionCategoryOption;
        // Clears the saved flag and the interrupt flag even when the session is disabled or
        // nothing was saved.
        m_wasOtherAppAudioInterrupted = false;
        m_audioSessionStateSaved = false;
    });
    if (!enabled || !wasSaved)
        return;
    // Saved from the session itself, which holds only names it knows.
    MUST(m_session.setCategoryWithOptions(category, options));
    MUST(m_session.setMode(mode));
}

void DVAAudioSession::resumeBackgroundAppAudioIfInterrupted()
{
    bool shouldResume = false;
    m_lockQueue->sync([&] {
        ON_QUEUE(*m_lockQueue);
        // One-shot: the flag is cleared whether or not audio is handed back.
        shouldResume = m_enabled && m_wasOtherAppAudioInterrupted;
        m_wasOtherAppAudioInterrupted = false;
    });
    if (!shouldResume)
        return;
    MUST(m_session.setCategoryWithOptions(platform::AudioSessionCategoryAmbient,
                                          platform::AudioSessionCategoryOptionNone));
    MUST(m_session.setMode(platform::AudioSessionModeDefault));
    // Deactivates with notification, so the interrupted app is told it can resume.
    m_session.setActiveWithOptions(false, platform::AudioSessionSetActiveOptions::NotifyOthersOnDeactivation);
}

} // namespace ads
