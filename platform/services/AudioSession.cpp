/*
 * Records the audio session state that the app requests, with every field behind one mutex.
 * Setters for category and mode refuse names outside a fixed set before taking the lock. The
 * volume and route setters update state under the lock, then post their notification after
 * releasing it. postInterruption only posts.
 */
#include "platform/services/AudioSession.h"

#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

namespace platform {

namespace {

// Every refusal uses this one status code, with the refused value in the message.
Error unsupported(const std::string& what)
{
    // The phone OS's "parameter error" ('!para').
    return Error("NSOSStatusErrorDomain", 561017449, "Unsupported audio session value: " + what);
}

// Only these three category names are accepted.
bool isKnownCategory(const std::string& category)
{
    return category == AudioSessionCategoryAmbient || category == AudioSessionCategorySoloAmbient ||
           category == AudioSessionCategoryPlayback;
}

} // namespace

AudioSession& AudioSession::sharedInstance()
{
    static auto* s_session = new AudioSession;
    return *s_session;
}

std::string AudioSession::category() const
{
    MutexLocker lock(m_mutex);
    return m_category;
}

std::string AudioSession::mode() const
{
    MutexLocker lock(m_mutex);
    return m_mode;
}

uint64_t AudioSession::categoryOptions() const
{
    MutexLocker lock(m_mutex);
    return m_categoryOptions;
}

bool AudioSession::isOtherAudioPlaying() const
{
    MutexLocker lock(m_mutex);
    return m_isOtherAudioPlaying;
}

bool AudioSession::secondaryAudioShouldBeSilencedHint() const
{
    // No separate state: it reads the same flag under the same lock.
    return isOtherAudioPlaying();
}

bool AudioSession::isActive() const
{
    MutexLocker lock(m_mutex);
    return m_isActive;
}

float AudioSession::outputVolume() const
{
    MutexLocker lock(m_mutex);
    return m_outputVolume;
}

std::vector<std::string> AudioSession::currentRouteOutputPortTypes() const
{
    MutexLocker lock(m_mutex);
    return m_routePortTypes;
}

ErrorOr<void> AudioSession::setCategoryWithOptions(std::string category, uint64_t options)
{
    // Checked before the lock, so a refused name leaves the category and options unchanged.
    if (!isKnownCategory(category))
        return unsupported(category);
    MutexLocker lock(m_mutex);
    m_category = std::move(category);
    m_categoryOptions = options;
    return {};
}

ErrorOr<void> AudioSession::setMode(std::string mode)
{
    if (mode != AudioSessionModeDefault)
        return unsupported(mode);
    MutexLocker lock(m_mutex);
    m_mode = std::move(mode);
    return {};
}

void AudioSession::setActiveWithOptions(bool active, AudioSessionSetActiveOptions options)
{
    MutexLocker lock(m_mutex);
    m_isActive = active;
    // Options are kept only on deactivation; activation leaves the last recorded value.
    if (!active)
        m_lastDeactivationOptions = options;
}

AudioSessionSetActiveOptions AudioSession::lastDeactivationOptions() const
{
    MutexLocker lock(m_mutex);
    return m_lastDeactivationOptions;
}

void AudioSession::setOtherAudioPlaying(bool playing)
{
    MutexLocker lock(m_mutex);
    m_isOtherAudioPlaying = playing;
}

void AudioSession::setOutputVolume(float volume)
{
    {
        MutexLocker lock(m_mutex);
        // Example: 1.5 clamps to 1.0. If the volume is already 1.0, nothing changes and nothing is
        // posted.
        volume = std::clamp(volume, 0.0f, 1.0f);
        if (m_outputVolume == volume)
            return;
        m_outputVolume = volume;
    }
    // Posted after the lock is released, so observers run without it held.
    NotificationCenter::defaultCenter().post(outputVolumeChangeNotification, this);
}

void AudioSession::setCurrentRouteOutputPortTypes(std::vector<std::string> portTypes)
{
    {
        MutexLocker lock(m_mutex);
        m_routePortTypes = std::move(portTypes);
    }
    // Posted on every call, even when the new list equals the old one.
    NotificationCenter::defaultCenter().post(routeChangeNotification, this);
}

void AudioSession::postInterruption(bool began)
{
    // The type key carries 1 when an interruption begins and 0 when it ends.
    NotificationCenter::defaultCenter().post(
        interruptionNotification, this, Dictionary{{"AVAudioSessionInterruptionTypeKey", began ? 1 : 0}});
}

} // namespace platform
