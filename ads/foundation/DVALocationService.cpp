/*
 * Keeps the most recent device location, wrapped as a DVALocation, behind a private queue. The
 * location manager and the enable flags are touched only on the main thread, and the public
 * setters hop there. Updates start only when the feature is on, the publisher allows it, the
 * system grants access and location services are on; anything else stops updates and clears the
 * stored location. Each update request yields at most one fix, since updates stop after the first
 * delivery.
 */
#include "ads/foundation/DVALocationService.h"

#include "ads/foundation/DVAThreading.h"

namespace ads {

DVALocationService& DVALocationService::sharedInstance()
{
    // The shared pointer is never deleted, so the instance outlives static destruction.
    static auto* s_instance = new std::shared_ptr<DVALocationService>(create());
    return **s_instance;
}

std::shared_ptr<DVALocationService> DVALocationService::create()
{
    // Instances must be owned by a shared_ptr, because startUpdatingLocation and disable call
    // shared_from_this.
    return std::make_shared<DVALocationService>(PrivateTag{});
}

DVALocationService::DVALocationService(PrivateTag)
    : m_locationDataQueue(DVACreateDispatchQueueWithQoS(DVAQueueLabel("location-service")))
{
}

DVALocationService::~DVALocationService()
{
    // Waits until blocks already queued on the data queue have run.
    m_locationDataQueue->sync([] {});
}

std::optional<DVALocation> DVALocationService::location() const
{
    std::optional<DVALocation> location;
    m_locationDataQueue->syncAccess([&] {
        ON_QUEUE(*m_locationDataQueue);
        location = m_location;
    });
    return location;
}

void DVALocationService::updateLocation()
{
    // The weak capture means a queued request neither keeps the service alive nor runs after it is
    // gone.
    DVARunOnMainThread([weakSelf = weak_from_this()] {
        if (auto self = weakSelf.lock())
            self->startUpdatingLocation();
    });
}

void DVALocationService::setFeatureEnabled(bool enabled)
{
    DVARunOnMainThread([weakSelf = weak_from_this(), enabled] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        self->m_featureEnabled = enabled;
        // Turning the feature back on starts nothing; a later updateLocation is needed.
        if (!enabled)
            self->disable();
    });
}

void DVALocationService::setPublisherAuthorized(bool authorized)
{
    DVARunOnMainThread([weakSelf = weak_from_this(), authorized] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        self->m_publisherAuthorized = authorized;
        if (!authorized)
            self->disable();
    });
}

namespace {

bool isAuthorized(platform::AuthorizationStatus status)
{
    return status == platform::AuthorizationStatus::AuthorizedAlways ||
           status == platform::AuthorizationStatus::AuthorizedWhenInUse;
}

} // namespace

void DVALocationService::startUpdatingLocation()
{
    // The manager is made lazily on the main thread, with this service as its delegate.
    if (!m_locationManager) {
        m_locationManager = std::make_unique<platform::LocationManager>();
        m_locationManager->setDelegate(
            std::static_pointer_cast<platform::LocationManagerDelegate>(shared_from_this()));
    }
    if (m_featureEnabled && isAuthorized(platform::LocationManager::authorizationStatus()) &&
        m_publisherAuthorized && platform::LocationManager::locationServicesEnabled()) {
        m_locationManager->startUpdatingLocation();
        return;
    }
    disable();
}

void DVALocationService::disable()
{
    if (m_locationManager)
        m_locationManager->stopUpdatingLocation();
    // The stored location is cleared asynchronously, so a location() call right after this may
    // still return the old value.
    m_locationDataQueue->asyncAccess([self = shared_from_this()] {
        ON_QUEUE(*self->m_locationDataQueue);
        self->m_location.reset();
    });
}

void DVALocationService::locationManagerDidUpdateLocations(platform::LocationManager& manager,
                                                           const std::vector<platform::LocationFix>& fixes)
{
    if (!fixes.empty()) {
        // Takes the last fix in the list and stops updates, so each start yields one location.
        const auto& fix = fixes.back();
        auto location = DVALocation::initWithLatitudeLongitudeAccuracy(fix.latitude, fix.longitude,
                                                                       fix.horizontalAccuracy);
        m_locationDataQueue->asyncAccess([self = shared_from_this(), location] {
            ON_QUEUE(*self->m_locationDataQueue);
            self->m_location = location;
        });
    }
    manager.stopUpdatingLocation();
}

void DVALocationService::locationManagerDidFailWithError(platform::LocationManager& manager,
                                                         const platform::Error&)
{
    manager.stopUpdatingLocation();
}

void DVALocationService::locationManagerDidChangeAuthorizationStatus(platform::LocationManager&,
                                                                     platform::AuthorizationStatus status)
{
    // Gaining authorization does not restart updates; losing it clears the location.
    if (isAuthorized(status))
        return;
    DVARunOnMainThread([weakSelf = weak_from_this()] {
        if (auto self = weakSelf.lock())
            self->disable();
    });
}

} // namespace ads
