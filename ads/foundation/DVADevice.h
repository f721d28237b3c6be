#pragma once

// Facts about the device for ad requests: the operating-system version and its comparisons, the
// hardware, the audio route and volume, and the advertising identifier with the limit-ad-tracking
// choice or a pseudonymous identifier instead. No advertising identifier leaves the device while
// tracking is limited, and audio routes are reported by port type as generic codes only.
//
// One process-wide instance; any thread. Values written after creation live on the "device"
// serial queue. FIXME: Screen and key-window sizes and the screen density are still to come.

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
// Declared only: the window layer has its own type of this name, and a file may need both.
struct OperatingSystemVersion;
} // namespace platform

namespace ads {

class DVADevice : public std::enable_shared_from_this<DVADevice> {
    struct PrivateTag {};

public:
    static DVADevice& sharedInstance();
    static std::shared_ptr<DVADevice> create();
    explicit DVADevice(PrivateTag);
    ~DVADevice();

    bool isOSAtLeastMajorMinorPatch(int major, int minor, int patch) const;
    bool OSIsSupported() const { return isOSAtLeastMajorMinorPatch(6, 0, 0); }
    // "15.0.0".
    std::string systemVersion() const;
    platform::OperatingSystemVersion operatingSystemVersion() const;
    // "DTSDKName" less every "DTPlatformName" in it ("iphoneos15.0" → "15.0").
    std::optional<std::string> baseSDKVersion() const;
    // The machine name from uname ("x86_64").
    std::string deviceSubmodel() const;
    // The architecture this binary was built for, as it really is.
    static std::string binaryArchitecture();

    bool limitAdTracking() const;
    std::string limitAdTrackingString() const;
    // The pseudonymous identifier while the debug setting "use_pseudonym" is on; otherwise the
    // advertising identifier (zeros while tracking is limited).
    std::string rawDeviceIdentifier();
    // "" while tracking is limited; else the hex MD5 of the raw identifier.
    std::string deviceIdentifier();
    // A random UUID ending in "10CA1AD1ABE1", kept for the process until cleared.
    std::string pseudonymousIdentifier();
    void clearPseudonymousIdentifier();

    void updateAudio();
    float audioVolume() const;
    std::vector<std::string> audioRoutePortNames() const;
    bool isOtherAudioPlaying() const { return m_isOtherAudioPlaying.load(); }
    // "dud_h", "dud_bis", …; "dud_invalid" for a port of no known type.
    static std::string audioPortCode(std::string_view portType);

    // The status-bar orientation and the main window's orientations, read on the main thread and
    // kept for other threads; the device follows status-bar orientation changes by itself.
    void updateOrientation();
    // Refreshes the orientation on the main thread (off it, answers from the last one kept).
    bool orientationLandscape();
    uint32_t mainWindowSupportedInterfaceOrientations() const;

    // The request parameters this part of the device knows.
    platform::Dictionary parameters();

private:
    void observeOrientationChanges();

    std::shared_ptr<platform::DispatchQueue> m_lockQueue;
    // On m_lockQueue.
    float m_audioVolume{1.0f};
    std::vector<std::string> m_audioRoutePortNames;
    std::optional<std::string> m_pseudonymousIdentifier;
    int64_t m_statusBarOrientation{0};
    uint32_t m_mainWindowSupportedInterfaceOrientations{0};
    std::atomic<bool> m_isOtherAudioPlaying{false};
    std::unique_ptr<platform::ObserverToken> m_orientationChangeObserver;
};

} // namespace ads
