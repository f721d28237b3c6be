#pragma once

// What the early activities need of the display library before any ad view loads: the process-wide
// ad-URL stash made, then the ad-resource URL protocol registered with the platform's URL loading.
// The display library implements it and registers it at start-up; with none registered, there is no
// stash and nothing is intercepted. Called on the main thread.

#include "ads/foundation/DVANeighbourRegistration.h"

namespace ads {

class DVADisplayEarlyActivities {
public:
    virtual ~DVADisplayEarlyActivities() = default;
    // Makes the stash, once; later calls do nothing.
    virtual void makeAdURLStash() = 0;
    // Registers the protocol, once per process; later calls do nothing.
    virtual void registerURLProtocol() = 0;
};

inline void DVARegisterDisplayEarlyActivities(std::shared_ptr<DVADisplayEarlyActivities> implementation)
{
    DVANeighbourRegistration<DVADisplayEarlyActivities>::set(std::move(implementation));
}

inline std::shared_ptr<DVADisplayEarlyActivities> DVARegisteredDisplayEarlyActivities()
{
    return DVANeighbourRegistration<DVADisplayEarlyActivities>::get();
}

} // namespace ads
