#include "ads/foundation/DVANeighbours.h"

#include <mutex>

namespace ads {

namespace {

struct Registration {
    std::mutex mutex;
    DVANeighbours neighbours;
    std::shared_ptr<DVAShim> shim;
};

Registration& registration()
{
    static auto* s_registration = new Registration;
    return *s_registration;
}

} // namespace

void DVARegisterNeighbours(DVANeighbours neighbours)
{
    std::lock_guard lock(registration().mutex);
    registration().neighbours = std::move(neighbours);
}

DVANeighbours DVARegisteredNeighbours()
{
    std::lock_guard lock(registration().mutex);
    return registration().neighbours;
}

void DVARegisterShim(std::shared_ptr<DVAShim> shim)
{
    std::lock_guard lock(registration().mutex);
    registration().shim = std::move(shim);
}

std::shared_ptr<DVAShim> DVARegisteredShim()
{
    std::lock_guard lock(registration().mutex);
    return registration().shim;
}

} // namespace ads
