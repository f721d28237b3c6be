#include "ads/foundation/DVANeighbours.h"

#include <mutex>

namespace ads {

namespace {

struct Registration {
    std::mutex mutex;
    DVANeighbours neighbours;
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

} // namespace ads
