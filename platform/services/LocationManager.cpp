#include "platform/services/LocationManager.h"

#include "platform/foundation/Mutex.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/RunLoop.h"

namespace platform {

namespace {

struct LocationSettings {
    Mutex mutex;
    AuthorizationStatus status GUARDED_BY(mutex){AuthorizationStatus::NotDetermined};
    bool isEnabled GUARDED_BY(mutex){true};
    std::optional<LocationFix> fixedLocation GUARDED_BY(mutex);
};

LocationSettings& settings()
{
    static auto* s_settings = new LocationSettings;
    return *s_settings;
}

} // namespace

AuthorizationStatus LocationManager::authorizationStatus()
{
    LocationSettings& current = settings();
    MutexLocker lock(current.mutex);
    return current.status;
}

bool LocationManager::locationServicesEnabled()
{
    LocationSettings& current = settings();
    MutexLocker lock(current.mutex);
    return current.isEnabled;
}

void LocationManager::setAuthorizationStatus(AuthorizationStatus status)
{
    LocationSettings& current = settings();
    MutexLocker lock(current.mutex);
    current.status = status;
}

void LocationManager::setLocationServicesEnabled(bool enabled)
{
    LocationSettings& current = settings();
    MutexLocker lock(current.mutex);
    current.isEnabled = enabled;
}

void LocationManager::setFixedLocation(std::optional<LocationFix> fix)
{
    LocationSettings& current = settings();
    MutexLocker lock(current.mutex);
    current.fixedLocation = fix;
}

LocationManager::~LocationManager()
{
    m_pendingReport.cancel();
}

void LocationManager::startUpdatingLocation()
{
    m_isUpdating = true;
    m_pendingReport.cancel();
    // The report captures the delegate weakly and this manager by address; the manager cancels it
    // when it stops or dies, so it never runs for a manager that is gone.
    m_pendingReport = RunLoop::main().performAfterDelay(std::chrono::milliseconds(0), [this] {
        if (!m_isUpdating)
            return;
        auto delegate = m_delegate.lock();
        if (!delegate)
            return;
        std::optional<LocationFix> fix;
        {
            LocationSettings& current = settings();
            MutexLocker lock(current.mutex);
            fix = current.fixedLocation;
        }
        if (!fix) {
            delegate->locationManagerDidFailWithError(
                *this, Error(errorDomain, errorLocationUnknown, "The location is unknown."));
            return;
        }
        fix->timestamp = Clock::current().wallTimeSeconds();
        delegate->locationManagerDidUpdateLocations(*this, {*fix});
    });
}

void LocationManager::stopUpdatingLocation()
{
    m_isUpdating = false;
    m_pendingReport.cancel();
}

} // namespace platform
