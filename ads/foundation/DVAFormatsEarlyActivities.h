#pragma once

// What the additional early activities need of the full-screen formats library: the interstitial
// cache made when the interstitial pool is on, and the process-wide rewarded video ad. That library
// implements it and registers it at start-up; with none registered, there is no pool and no rewarded
// video ad to make.

#include "ads/foundation/DVANeighbourRegistration.h"

namespace ads {

class DVAFormatsEarlyActivities {
public:
    virtual ~DVAFormatsEarlyActivities() = default;
    // Makes the cache, once; later calls do nothing. Called on a global queue.
    virtual void makeInterstitialCache() = 0;
    // Makes the rewarded video ad, once; later calls do nothing. Called on the main thread.
    virtual void makeRewardBasedVideoAd() = 0;
};

inline void DVARegisterFormatsEarlyActivities(std::shared_ptr<DVAFormatsEarlyActivities> implementation)
{
    DVANeighbourRegistration<DVAFormatsEarlyActivities>::set(std::move(implementation));
}

inline std::shared_ptr<DVAFormatsEarlyActivities> DVARegisteredFormatsEarlyActivities()
{
    return DVANeighbourRegistration<DVAFormatsEarlyActivities>::get();
}

} // namespace ads
