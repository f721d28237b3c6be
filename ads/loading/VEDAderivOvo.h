#pragma once

// The SDK's public entry object: the publisher's application volume and mute switch, which ads play
// their sound at and every ad request carries. Setting a different value posts
// "VEDAderivOvoApplicationVolumeDidChangeNotification" (object: the shared instance). One
// process-wide instance; any thread.

#include "ads/foundation/DVAPublisherAudio.h"
#include "platform/foundation/Mutex.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ads {

inline constexpr const char* kVEDAderivOvoApplicationVolumeDidChangeNotification =
    "VEDAderivOvoApplicationVolumeDidChangeNotification";

// Whether major.minor.patch is at least the required version.
bool DVAIsVersionAtLeast(int64_t major, int64_t minor, int64_t patch, int64_t requiredMajor, int64_t requiredMinor,
                         int64_t requiredPatch);

class VEDAderivOvo final : public DVAPublisherAudio {
public:
    static VEDAderivOvo& sharedInstance();
    // Starts the SDK's deferred work and loads the server-side settings of the application.
    static void configureWithApplicationID(const std::string& applicationID);
    // Lets ads load while the application is in the background.
    static void enableBackgroundAdLoading();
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

private:
    mutable platform::Mutex m_mutex;
    float m_applicationVolume GUARDED_BY(m_mutex){1.0f};
    bool m_applicationMuted GUARDED_BY(m_mutex){false};
};

} // namespace ads
