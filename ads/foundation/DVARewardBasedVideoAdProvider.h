#pragma once

// What the additional early activities need of the full-screen formats library's rewarded video ad:
// that the process-wide one exists. That library implements it and registers it at start-up; with
// none registered, there is none to make. Called on the main thread.

#include "ads/foundation/DVANeighbourRegistration.h"

namespace ads {

class DVARewardBasedVideoAdProvider {
public:
    virtual ~DVARewardBasedVideoAdProvider() = default;
    // Makes the rewarded video ad, once; later calls do nothing.
    virtual void makeSharedInstance() = 0;
};

inline void
DVARegisterRewardBasedVideoAdProvider(std::shared_ptr<DVARewardBasedVideoAdProvider> implementation)
{
    DVANeighbourRegistration<DVARewardBasedVideoAdProvider>::set(std::move(implementation));
}

inline std::shared_ptr<DVARewardBasedVideoAdProvider> DVARegisteredRewardBasedVideoAdProvider()
{
    return DVANeighbourRegistration<DVARewardBasedVideoAdProvider>::get();
}

} // namespace ads
