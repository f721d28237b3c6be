#pragma once

// The SDK's public entry object: the publisher's application volume and mute switch, which ads play
// their sound at and every ad request carries; the SDK-wide switches (crash reporting off, automated
// in-app-purchase reporting off, background ad loading on); and the manager of ad video's audio, which
// the video library gives it. Setting a different volume or mute value posts
// "VEDAderivOvoApplicationVolumeDidChangeNotification" (object: the shared instance). One
// process-wide instance; any thread.

#include "ads/foundation/DVAPublisherAudio.h"
#include "platform/foundation/Mutex.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ads {

// The video library's manager of the audio of ad videos.
class DVAAudioVideoManager;

inline constexpr const char* kVEDAderivOvoApplicationVolumeDidChangeNotification =
    "VEDAderivOvoApplicationVolumeDidChangeNotification";

// Whether major.minor.patch is at least the required version.
bool DVAIsVersionAtLeast(int64_t major, int64_t minor, int64_t patch, int64_t requiredMajor,
                         int64_t requiredMinor, int64_t requiredPatch);

class VEDAderivOvo final : public DVAPublisherAudio {
public:
    static VEDAderivOvo& sharedInstance();
    // Starts the SDK's deferred work and loads the server-side settings of the application.
    static void configureWithApplicationID(const std::string& applicationID);
    // Lets ads load while the application is in the background.
    static void enableBackgroundAdLoading();
    // No crash of the SDK's is reported any more in this process, and ad requests say so.
    static void disableSDKCrashReporting();
    // The purchases the app's ads lead to are no longer reported on their own.
    static void disableAutomatedInAppPurchaseReporting();
    // Hands the shared instance to the foundation, whose device signals send its values.
    static void registerPublisherAudio();

    // Any value is kept; requests send it clamped.
    float applicationVolume() const;
    void setApplicationVolume(float volume);
    float clampedApplicationVolume() const override;
    bool applicationMuted() const override;
    void setApplicationMuted(bool muted);

    // Against this SDK's version, 7.31.0.
    bool isSDKVersionAtLeastMajorMinorPatch(int64_t major, int64_t minor, int64_t patch) const;

    // Null until the video library gives one.
    std::shared_ptr<DVAAudioVideoManager> audioVideoManager() const;
    void setAudioVideoManager(std::shared_ptr<DVAAudioVideoManager> manager);

private:
    mutable platform::Mutex m_mutex;
    float m_applicationVolume GUARDED_BY(m_mutex){1.0f};
    bool m_applicationMuted GUARDED_BY(m_mutex){false};
    std::shared_ptr<DVAAudioVideoManager> m_audioVideoManager GUARDED_BY(m_mutex);
};

} // namespace ads
