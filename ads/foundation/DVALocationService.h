#pragma once

// The process-wide wrapper of the platform's location manager: asks for a single fix only when the
// server's feature switch, the publisher's switch and the user's authorisation all allow it, and
// keeps the last fix. Clearing a switch or losing authorisation forgets it.
//
// The manager and the switches belong to the main thread (every entry point hops there); the last
// location lives on the "location-service" serial queue, so location() may be read on any thread.

#include "ads/foundation/DVALocation.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/services/LocationManager.h"

#include <memory>
#include <optional>

namespace ads {

class DVALocationService : public platform::LocationManagerDelegate,
                           public std::enable_shared_from_this<DVALocationService> {
    struct PrivateTag {};

public:
    static DVALocationService& sharedInstance();
    static std::shared_ptr<DVALocationService> create();
    explicit DVALocationService(PrivateTag);
    ~DVALocationService() override;

    std::optional<DVALocation> location() const;
    void updateLocation();
    void setFeatureEnabled(bool enabled);
    void setPublisherAuthorized(bool authorized);

    void locationManagerDidUpdateLocations(platform::LocationManager&,
                                           const std::vector<platform::LocationFix>&) override;
    // The last fix stays: a failed update is no reason to forget where the device was.
    void locationManagerDidFailWithError(platform::LocationManager&, const platform::Error&) override;
    // Losing authorisation stops the service and forgets the last fix.
    void locationManagerDidChangeAuthorizationStatus(platform::LocationManager&,
                                                     platform::AuthorizationStatus) override;

private:
    void startUpdatingLocation();
    void disable();

    std::unique_ptr<platform::LocationManager> m_locationManager;
    const std::shared_ptr<platform::DispatchQueue> m_locationDataQueue;
    std::optional<DVALocation> m_location GUARDED_BY(*m_locationDataQueue);
    // Main thread.
    bool m_featureEnabled{false};
    bool m_publisherAuthorized{false};
};

} // namespace ads
