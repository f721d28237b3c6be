#pragma once

// The app's shared audio session, shaped as the phone OS's: a category with options, a mode,
// activation, output volume, the current output route, and interruption and route-change
// notifications. On a desktop the session only records what the app asks for (GStreamer plays
// whatever the category); other apps' audio is not visible, so isOtherAudioPlaying() is false unless
// set for tests. Route ports carry generic types only, never the user's device names.
//
// One shared session; every method may be called from any thread.

#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/Mutex.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

inline constexpr const char* AudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
inline constexpr const char* AudioSessionCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
inline constexpr const char* AudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";
inline constexpr const char* AudioSessionModeDefault = "AVAudioSessionModeDefault";
inline constexpr const char* AudioSessionPortBuiltInSpeaker = "Speaker";
inline constexpr const char* AudioSessionPortHeadphones = "Headphones";

enum AudioSessionCategoryOptions : uint64_t {
    AudioSessionCategoryOptionNone = 0,
    AudioSessionCategoryOptionMixWithOthers = 1,
};

enum class AudioSessionSetActiveOptions { None, NotifyOthersOnDeactivation };

class AudioSession {
public:
    static constexpr const char* interruptionNotification = "AVAudioSessionInterruptionNotification";
    static constexpr const char* routeChangeNotification = "AVAudioSessionRouteChangeNotification";
    // Posted (object: the session) when the output volume changes.
    static constexpr const char* outputVolumeChangeNotification =
        "AVAudioSessionOutputVolumeDidChangeNotification";

    static AudioSession& sharedInstance();

    std::string category() const;
    std::string mode() const;
    uint64_t categoryOptions() const;
    bool isOtherAudioPlaying() const;
    // Whether another app's audio asks ours to fall silent; here the same as isOtherAudioPlaying().
    bool secondaryAudioShouldBeSilencedHint() const;
    bool isActive() const;
    // 0 to 1.
    float outputVolume() const;
    // Port types of the current output route.
    std::vector<std::string> currentRouteOutputPortTypes() const;

    // Unknown category or mode names are refused, as the phone OS refuses them.
    ErrorOr<void> setCategoryWithOptions(std::string category, uint64_t options);
    ErrorOr<void> setMode(std::string mode);
    // Nothing on the desktop outranks the app's session, so activation always succeeds.
    void setActiveWithOptions(bool active, AudioSessionSetActiveOptions options);
    AudioSessionSetActiveOptions lastDeactivationOptions() const;

    // For tests and the tour: what a phone would learn from its hardware and other apps.
    void setOtherAudioPlaying(bool playing);
    // Posts outputVolumeChangeNotification when the volume changes.
    void setOutputVolume(float volume);
    // Posts routeChangeNotification.
    void setCurrentRouteOutputPortTypes(std::vector<std::string> portTypes);
    // Posts interruptionNotification with "AVAudioSessionInterruptionTypeKey" 1 (began) or 0 (ended).
    void postInterruption(bool began);

private:
    mutable Mutex m_mutex;
    std::string m_category GUARDED_BY(m_mutex){AudioSessionCategorySoloAmbient};
    std::string m_mode GUARDED_BY(m_mutex){AudioSessionModeDefault};
    uint64_t m_categoryOptions GUARDED_BY(m_mutex){AudioSessionCategoryOptionNone};
    bool m_isActive GUARDED_BY(m_mutex){false};
    bool m_isOtherAudioPlaying GUARDED_BY(m_mutex){false};
    float m_outputVolume GUARDED_BY(m_mutex){1.0f};
    std::vector<std::string> m_routePortTypes GUARDED_BY(m_mutex){AudioSessionPortBuiltInSpeaker};
    AudioSessionSetActiveOptions m_lastDeactivationOptions GUARDED_BY(m_mutex){
        AudioSessionSetActiveOptions::None};
};

} // namespace platform
