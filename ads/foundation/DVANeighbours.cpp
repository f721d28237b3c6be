/*
 * Keeps the registered neighbours and shim in one never-destroyed record guarded by a single
 * mutex. Each register call replaces its field, and each lookup returns a copy taken under the
 * lock, so callers use their own shared pointers after it is released.
 */
#include "ads/foundation/DVANeighbours.h"

#include "platform/foundation/Mutex.h"

namespace ads {

namespace {

struct Registration {
    platform::Mutex mutex;
    DVANeighbours neighbours GUARDED_BY(mutex);
    std::shared_ptr<DVAShim> shim GUARDED_BY(mutex);
};

Registration& registration()
{
    static auto* s_registration = new Registration;
    return *s_registration;
}

} // namespace

void DVARegisterNeighbours(DVANeighbours neighbours)
{
    Registration& current = registration();
    platform::MutexLocker lock(current.mutex);
    current.neighbours = std::move(neighbours);
}

DVANeighbours DVARegisteredNeighbours()
{
    Registration& current = registration();
    platform::MutexLocker lock(current.mutex);
    // The whole set is copied, the request signal function included.
    return current.neighbours;
}

void DVARegisterShim(std::shared_ptr<DVAShim> shim)
{
    Registration& current = registration();
    platform::MutexLocker lock(current.mutex);
    // A null shim clears the registration.
    current.shim = std::move(shim);
}

std::shared_ptr<DVAShim> DVARegisteredShim()
{
    Registration& current = registration();
    platform::MutexLocker lock(current.mutex);
    return current.shim;
}

} // namespace ads
