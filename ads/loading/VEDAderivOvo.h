#pragma once

// The SDK's public entry object: the publisher's application volume and mute switch, which ads play
// their sound at and every ad request carries. Setting a different value posts
// "VEDAderivOvoApplicationVolumeDidChangeNotification" (object: the shared instance). One
// process-wide instance; any thread.

#include "ads/foundation/DVAPublisherAudio.h"
#include "platform/foundation/Mutex.h"

#include <memory>

namespace ads {

inline constexpr const char* kVEDAderivOvoApplicationVolumeDidChangeNotification =
    "VEDAderivOvoApplicationVolumeDidChangeNotification";

class VEDAderivOvo final : public DVAPublisherAudio {
public:
    static VEDAderivOvo& sharedInstance();
    // Hands the shared instance to the foundation, whose device signals send its values.
    static void registerPublisherAudio();

    // Any value is kept; requests send it clamped.
    float applicationVolume() const;
    void setApplicationVolume(float volume);
    float clampedApplicationVolume() const override;
    bool applicationMuted() const override;
    void setApplicationMuted(bool muted);

private:
    mutable platform::Mutex m_mutex;
    float m_applicationVolume GUARDED_BY(m_mutex){1.0f};
    bool m_applicationMuted GUARDED_BY(m_mutex){false};
};

} // namespace ads
