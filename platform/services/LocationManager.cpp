/*
 * Keeps process-wide location settings behind one mutex: authorisation, whether services are
 * enabled, and a fixed position. It also keeps a main-thread set of live managers, so that an
 * authorisation change reaches each manager's delegate. Setting a new status queues one pass over
 * the live managers on the main loop. Starting updates queues a single report that reads the fixed
 * position under the lock, stamps it with the wall clock and hands it to the delegate, or reports
 * an unknown-location error when none is set. Stopping or destroying a manager cancels that queued
 * report.
 */
#include "platform/services/LocationManager.h"

#include "platform/foundation/Mutex.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/RunLoop.h"

#include <set>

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
    // Created once and never destroyed, so the settings stay valid from any thread for the whole
    // process.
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
    {
        LocationSettings& current = settings();
        MutexLocker lock(current.mutex);
        // An unchanged status queues nothing, so delegates hear only real changes.
        if (current.status == status)
            return;
        current.status = status;
    }
    // The notice runs on a later main-loop turn, after the lock is released, and carries the
    // status it was set with.
    RunLoop::main().performAfterDelay(std::chrono::milliseconds(0), [status] {
        // A delegate may destroy managers, its own included, while it hears of the change.
        auto managers = liveManagers();
        for (auto* manager : managers) {
            // The loop walks a copy and skips any manager that a delegate destroyed earlier in
            // this pass, because that manager's address has already left the live set.
            if (!liveManagers().contains(manager))
                continue;
            if (auto delegate = manager->m_delegate.lock())
                delegate->locationManagerDidChangeAuthorizationStatus(*manager, status);
        }
    });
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

LocationManager::LocationManager()
{
    // Registering here is what lets authorisation changes reach this manager; the destructor takes
    // it out again.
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
    // Restarting replaces any report still queued, so one start gives one report.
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
            // The position is copied under the lock, and the lock is released before any delegate
            // is called.
            fix = current.fixedLocation;
        }
        if (!fix) {
            delegate->locationManagerDidFailWithError(
                *this, Error(errorDomain, errorLocationUnknown, "The location is unknown."));
            return;
        }
        // The timestamp is the wall time at delivery, not the time the fix was set.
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
