#pragma once

// Location, as the phone OS's location manager offers it. A desktop has no positioning hardware,
// so the position is configuration: unset by default (updates then fail with "location unknown"),
// or a fixed position set by tests and the tour. Authorisation starts as "not determined", so
// nothing is located until someone authorises it.
//
// A manager belongs to the main thread and calls its delegate there, on a later turn of the main
// loop. The process-wide settings (authorisation, services enabled, fixed position) may be changed
// from any thread; a change of authorisation is told to every live manager's delegate.

#include "platform/foundation/Error.h"
#include "platform/runloop/Cancellable.h"

#include <memory>
#include <optional>
#include <vector>

namespace platform {

enum class AuthorizationStatus {
    NotDetermined = 0,
    Restricted = 1,
    Denied = 2,
    AuthorizedAlways = 3,
    AuthorizedWhenInUse = 4
};

struct LocationFix {
    double latitude{0};
    double longitude{0};
    double horizontalAccuracy{0};
    double timestamp{0};
};

class LocationManager;

class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    virtual void locationManagerDidUpdateLocations(LocationManager&, const std::vector<LocationFix>&) {}
    virtual void locationManagerDidFailWithError(LocationManager&, const Error&) {}
    virtual void locationManagerDidChangeAuthorizationStatus(LocationManager&, AuthorizationStatus) {}
};

class LocationManager {
public:
    static constexpr const char* errorDomain = "kCLErrorDomain";
    static constexpr int64_t errorLocationUnknown = 0;

    static AuthorizationStatus authorizationStatus();
    static bool locationServicesEnabled();
    static void setAuthorizationStatus(AuthorizationStatus status);
    static void setLocationServicesEnabled(bool enabled);
    // The position every update reports; nothing makes updates fail.
    static void setFixedLocation(std::optional<LocationFix> fix);

    LocationManager();
    ~LocationManager();

    LocationManager(const LocationManager&) = delete;
    LocationManager& operator=(const LocationManager&) = delete;

    void setDelegate(std::weak_ptr<LocationManagerDelegate> delegate) { m_delegate = std::move(delegate); }
    // Reports once on the next turn of the main loop (a fixed position, or "location unknown").
    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdatingLocation() const { return m_isUpdating; }

private:
    std::weak_ptr<LocationManagerDelegate> m_delegate;
    bool m_isUpdating{false};
    Cancellable m_pendingReport;
};

} // namespace platform
