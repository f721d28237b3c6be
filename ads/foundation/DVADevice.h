#pragma once

// Facts about the device for ad requests and layout decisions: the operating-system version and its
// comparisons, the model, the screen and key-window sizes in each orientation, the screen density,
// the interface orientation, the audio route and volume, the book stores and services the device
// can open, and the advertising identifier with the limit-ad-tracking choice or a pseudonymous
// identifier instead. Some facts are read once at start-up (static parameters), others before each
// request (dynamic parameters); parameters() assembles them into what every ad request carries.
// No advertising identifier leaves the device while tracking is limited, and audio routes are
// reported by port type as generic codes only.
//
// One process-wide instance; any thread, except where a method says main thread. Values written
// after creation live on the "device" serial queue.

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Geometry.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperatingSystemVersion.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/WeakPtr.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {
class Slider;
class View;
} // namespace platform

namespace ads {

// Bits of DVADevice::bookstores().
enum DVABookstore : uint32_t {
    DVABookstorePlatform = 1,
    DVABookstoreReaderApp = 2,
};

// The app's name for requests: its version and a point when it has one, then "iphone." and the
// bundle identifier ("2.1.iphone.x.y").
std::string DVAAppName(std::string_view version, std::string_view bundleIdentifier);

class DVADevice : public std::enable_shared_from_this<DVADevice> {
    struct PrivateTag {};

public:
    static DVADevice& sharedInstance();
    static std::shared_ptr<DVADevice> create();
    explicit DVADevice(PrivateTag);
    ~DVADevice();

    // Start-up (main thread, once each; a call elsewhere does nothing and leaves the guard unset).
    void cacheStaticParameters();
    void cacheAdditionalStaticParameters();
    bool hasCachedStaticParameters() const { return m_hasCachedStaticParameters.load(); }
    bool hasCachedAdditionalStaticParameters() const { return m_hasCachedAdditionalStaticParameters.load(); }
    // Before each request (main thread): orientation, book stores, key-window size and audio.
    void updateDynamicParameters();

    bool isOSAtLeastMajorMinorPatch(int major, int minor, int patch) const;
    bool OSIsSupported() const { return isOSAtLeastMajorMinorPatch(6, 0, 0); }
    // "15.0.0".
    std::string systemVersion() const;
    platform::OperatingSystemVersion operatingSystemVersion() const;
    // "DTSDKName" less every "DTPlatformName" in it ("iphoneos15.0" → "15.0").
    std::optional<std::string> baseSDKVersion() const;
    // The platform's model name ("phone", "pad"); empty until the static parameters are cached.
    std::string deviceModel() const;
    // The machine name from uname ("x86_64").
    std::string deviceSubmodel() const;
    // The architecture this binary was built for, as it really is.
    static std::string binaryArchitecture();
    // The first preferred language, lower-cased ("zh-cn"); nothing when there is none.
    std::optional<std::string> locale() const;
    bool isSimulator() const { return false; }
    bool jailbroken() const;
    double mainScreenDensity() const;

    // Each URL string → whether an app can open it. From 9.0 on, a scheme the Info.plist does not list
    // under "LSApplicationQueriesSchemes" answers false without asking. Main thread.
    platform::Dictionary canOpenURLs(const std::vector<std::string>& urlStrings) const;
    bool canText() const { return m_canText.load(); }
    bool canMakePhoneCalls() const { return m_canMakePhoneCalls.load(); }
    // This platform has no store payment queue, so no purchase can be made.
    bool canMakePayments() const { return false; }
    uint32_t bookstores() const;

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

    // Main thread.
    void updateAudio();
    // The session's output volume, or, while the setting "volume_view" is on, what the system volume
    // view's slider shows (the view kept in the placeholder view until the setting goes off). Main thread.
    void updateAudioVolume();
    float audioVolume() const;
    std::vector<std::string> audioRoutePortNames() const;
    bool isOtherAudioPlaying() const { return m_isOtherAudioPlaying.load(); }
    // Whether other audio asks ours to fall silent; nothing until measured (systems from 8.0 only).
    std::optional<bool> shouldSilenceAudio() const;
    // "dud_h", "dud_bis", …; "dud_invalid" for a port of no known type.
    static std::string audioPortCode(std::string_view portType);

    // The status-bar orientation and the main window's orientations, read on the main thread and
    // kept for other threads; the device follows status-bar orientation changes by itself.
    void updateOrientation();
    // Refreshes the orientation on the main thread (off it, answers from the last one kept).
    bool orientationLandscape();
    uint32_t mainWindowSupportedInterfaceOrientations() const;

    // The main screen in portrait form (width the short side) and landscape form, origin zero.
    platform::Rect standardizedPortraitScreenBounds() const;
    platform::Rect standardizedLandscapeScreenBounds() const;
    platform::Rect standardizedOrientedScreenBounds();
    // The main screen's application frame (less the status bar) in the interface orientation kept
    // by the refresh it runs first. Main thread.
    platform::Rect standardizedOrientedApplicationFrame();
    // The main window's size as last measured, and that size in portrait form.
    platform::Size standardizedOrientedKeyWindowSize() const;
    platform::Size standardizedPortraitKeyWindowSize();

    // The request parameters. Refreshes nothing: dynamic values are those of the last
    // updateDynamicParameters().
    platform::Dictionary parameters();

private:
    // Read once on the main thread at start-up, then only read.
    struct StaticParameters {
        platform::Dictionary infoPlist;
        std::string deviceModel;
        bool userInterfaceIdiomIsPhone{true};
        double mainScreenDensity{0};
        platform::Rect portraitBounds;
        platform::Rect landscapeBounds;
        uint32_t supportedInterfaceOrientationsForKeyWindow{0};
    };

    void observeOrientationChanges();
    void updateBookstores();
    void updateOrientedKeyWindowSize();
    // Shared and never changed once cached, so a read copies no dictionary; empty facts before then.
    std::shared_ptr<const StaticParameters> staticParameters() const;
    // Whether a value for the lock queue differs from the one last handed to it, noting it if so
    // (main thread). A screen at rest, sampled twice a second for Viewability, so posts no task.
    template<typename T> static bool isNewValue(std::optional<T>& lastHanded, const T& value)
    {
        if (lastHanded == value)
            return false;
        lastHanded = value;
        return true;
    }

    const std::shared_ptr<platform::DispatchQueue> m_lockQueue;
    std::shared_ptr<const StaticParameters> m_staticParameters GUARDED_BY(*m_lockQueue);
    float m_audioVolume GUARDED_BY(*m_lockQueue){1.0f};
    std::vector<std::string> m_audioRoutePortNames GUARDED_BY(*m_lockQueue);
    std::optional<std::string> m_pseudonymousIdentifier GUARDED_BY(*m_lockQueue);
    int64_t m_statusBarOrientation GUARDED_BY(*m_lockQueue){0};
    uint32_t m_mainWindowSupportedInterfaceOrientations GUARDED_BY(*m_lockQueue){0};
    uint32_t m_bookstores GUARDED_BY(*m_lockQueue){0};
    platform::Size m_standardizedOrientedKeyWindowSize GUARDED_BY(*m_lockQueue);
    std::optional<bool> m_shouldSilenceAudio GUARDED_BY(*m_lockQueue);

    std::atomic<bool> m_hasCachedStaticParameters{false};
    std::atomic<bool> m_hasCachedAdditionalStaticParameters{false};
    std::atomic<bool> m_isOtherAudioPlaying{false};
    std::atomic<bool> m_canText{false};
    std::atomic<bool> m_canMakePhoneCalls{false};
    std::unique_ptr<platform::ObserverToken> m_orientationChangeObserver;
    // The values last handed to the lock queue, which only the main thread writes: there, they are
    // what the queue keeps once its writes have run, so the main thread reads them without a wait.
    std::shared_ptr<const StaticParameters> m_handedStaticParameters;
    std::optional<std::pair<int64_t, uint32_t>> m_handedOrientation;
    std::optional<uint32_t> m_handedBookstores;
    std::optional<platform::Size> m_handedKeyWindowSize;
    std::optional<float> m_handedAudioVolume;
    std::optional<std::vector<std::string>> m_handedAudioRoutePortNames;
    std::optional<bool> m_handedShouldSilenceAudio;
    // Main thread; owned by the placeholder view.
    platform::WeakPtr<platform::View> m_volumeView;
    platform::WeakPtr<platform::Slider> m_volumeSlider;
};

} // namespace ads
