#include "platform/services/LocationManager.h"

#include "platform/runloop/Clock.h"
#include "platform/runloop/RunLoop.h"

#include <mutex>
#include <set>

namespace platform {

namespace {

struct LocationSettings {
    std::mutex mutex;
    AuthorizationStatus status{AuthorizationStatus::NotDetermined};
    bool isEnabled{true};
    std::optional<LocationFix> fixedLocation;
};

LocationSettings& settings()
{
    static auto* s_settings = new LocationSettings;
    return *s_settings;
}

// The managers alive now; main thread only, like the managers themselves.
std::set<LocationManager*>& liveManagers()
{
    static auto* s_managers = new std::set<LocationManager*>;
    return *s_managers;
}

} // namespace

AuthorizationStatus LocationManager::authorizationStatus()
{
    std::lock_guard lock(settings().mutex);
    return settings().status;
}

bool LocationManager::locationServicesEnabled()
{
    std::lock_guard lock(settings().mutex);
    return settings().isEnabled;
}

void LocationManager::setAuthorizationStatus(AuthorizationStatus status)
{
    {
        std::lock_guard lock(settings().mutex);
        if (settings().status == status)
            return;
        settings().status = status;
    }
    RunLoop::main().performAfterDelay(std::chrono::milliseconds(0), [status] {
        // A delegate may destroy managers, its own included, while it hears of the change.
        auto managers = liveManagers();
        for (auto* manager : managers) {
            if (!liveManagers().contains(manager))
                continue;
            if (auto delegate = manager->m_delegate.lock())
                delegate->locationManagerDidChangeAuthorizationStatus(*manager, status);
        }
    });
}

void LocationManager::setLocationServicesEnabled(bool enabled)
{
    std::lock_guard lock(settings().mutex);
    settings().isEnabled = enabled;
}

void LocationManager::setFixedLocation(std::optional<LocationFix> fix)
{
    std::lock_guard lock(settings().mutex);
    settings().fixedLocation = fix;
}

LocationManager::LocationManager()
{
    liveManagers().insert(this);
}

LocationManager::~LocationManager()
{
    liveManagers().erase(this);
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
            std::lock_guard lock(settings().mutex);
            fix = settings().fixedLocation;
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
