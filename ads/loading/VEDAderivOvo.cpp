/*
 * Implements the process-wide publisher audio object. Volume and mute sit behind one mutex, and a
 * setter that changes a value posts the volume-changed notification after it releases the lock,
 * with the shared instance as the notification's object. The static switches forward to the
 * application, the crash reporter and the registered purchase reporter. The version check compares
 * fixed constants through DVAIsVersionAtLeast.
 */
#include "ads/loading/VEDAderivOvo.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAInAppPurchaseReporting.h"
#include "ads/telemetry/DVACrashReporter.h"
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>
#include <cmath>

namespace ads {

namespace {

// The version inside the SDK version text "zeva-sdk-i-v7.31.0".
constexpr int64_t kSDKMajorVersion = 7;
constexpr int64_t kSDKMinorVersion = 31;
constexpr int64_t kSDKPatchVersion = 0;

void postApplicationVolumeDidChange()
{
    platform::NotificationCenter::defaultCenter().post(kVEDAderivOvoApplicationVolumeDidChangeNotification,
                                                       &VEDAderivOvo::sharedInstance());
}

} // namespace

// Compares from major down, and the first field that differs decides. Patch decides only when
// major and minor match, and it counts equality as enough. Example: 7.31.0 against 7.30.9 stops at
// minor (31 > 30, true), while against 7.31.1 it reaches patch (0 >= 1, false).
bool DVAIsVersionAtLeast(int64_t major, int64_t minor, int64_t patch, int64_t requiredMajor,
                         int64_t requiredMinor, int64_t requiredPatch)
{
    if (major != requiredMajor)
        return major > requiredMajor;
    if (minor != requiredMinor)
        return minor > requiredMinor;
    return patch >= requiredPatch;
}

// The heap-held shared_ptr is never deleted, so the instance survives static destruction. The
// function-local static makes the first call's construction happen once even when several threads
// race to it.
VEDAderivOvo& VEDAderivOvo::sharedInstance()
{
    // Shared with the foundation's registration; never destroyed.
    static auto* s_instance = new std::shared_ptr<VEDAderivOvo>(std::make_shared<VEDAderivOvo>());
    return **s_instance;
}

// Uses shared_ptr's aliasing constructor with an empty owner, so every copy the registry keeps
// points at the instance but none of them can delete it.
void VEDAderivOvo::registerPublisherAudio()
{
    // The instance lives for the process: the registration holds it without owning it.
    DVARegisterPublisherAudio(
        std::shared_ptr<DVAPublisherAudio>(std::shared_ptr<DVAPublisherAudio>(), &sharedInstance()));
}

// The early activities run before the server-side configuration load for the given ID.
void VEDAderivOvo::configureWithApplicationID(const std::string& applicationID)
{
    auto& application = DVAApplication::sharedInstance();
    application.runAdditionalEarlyActivities();
    application.loadServerSideConfigurationForPublisherApplicationID(applicationID);
}

void VEDAderivOvo::enableBackgroundAdLoading()
{
    DVAApplication::sharedInstance().enableBackgroundAdLoading();
}

void VEDAderivOvo::disableSDKCrashReporting()
{
    DVACrashReporter::setReportingEnabled(false);
}

void VEDAderivOvo::disableAutomatedInAppPurchaseReporting()
{
    // Nothing happens when no purchase reporter is registered, so this can be called before or
    // after registration.
    if (auto purchases = DVARegisteredInAppPurchaseReporting())
        purchases->disableReporting();
}

std::shared_ptr<DVAAudioVideoManager> VEDAderivOvo::audioVideoManager() const
{
    // Returns a copy of the shared_ptr taken under the lock, so the caller keeps a valid reference
    // even if another thread replaces the manager right after.
    platform::MutexLocker lock(m_mutex);
    return m_audioVideoManager;
}

void VEDAderivOvo::setAudioVideoManager(std::shared_ptr<DVAAudioVideoManager> manager)
{
    platform::MutexLocker lock(m_mutex);
    m_audioVideoManager = std::move(manager);
}

bool VEDAderivOvo::isSDKVersionAtLeastMajorMinorPatch(int64_t major, int64_t minor, int64_t patch) const
{
    return DVAIsVersionAtLeast(kSDKMajorVersion, kSDKMinorVersion, kSDKPatchVersion, major, minor, patch);
}

float VEDAderivOvo::applicationVolume() const
{
    platform::MutexLocker lock(m_mutex);
    return m_applicationVolume;
}

void VEDAderivOvo::setApplicationVolume(float volume)
{
    {
        platform::MutexLocker lock(m_mutex);
        // An equal value returns early without posting, so repeating a value causes no
        // notification. A NaN never compares equal, so setting NaN again passes this check each
        // time.
        if (m_applicationVolume == volume)
            return;
        m_applicationVolume = volume;
    }
    // Posted outside the locked scope, so an observer that reads the volume or mute back does not
    // run while this setter still holds the mutex.
    postApplicationVolumeDidChange();
}

float VEDAderivOvo::clampedApplicationVolume() const
{
    // Examples: 1.5 becomes 1.0, -2.0 becomes 0.0, and 0.25 stays 0.25.
    float volume = applicationVolume();
    // A value that is no number at all plays nothing louder than full volume.
    return std::isnan(volume) ? 1.0f : std::clamp(volume, 0.0f, 1.0f);
}

bool VEDAderivOvo::applicationMuted() const
{
    platform::MutexLocker lock(m_mutex);
    return m_applicationMuted;
}

void VEDAderivOvo::setApplicationMuted(bool muted)
{
    {
        platform::MutexLocker lock(m_mutex);
        // Uses the same early return as the volume setter, so only an actual flip of the switch
        // posts.
        if (m_applicationMuted == muted)
            return;
        m_applicationMuted = muted;
    }
    postApplicationVolumeDidChange();
}

} // namespace ads
