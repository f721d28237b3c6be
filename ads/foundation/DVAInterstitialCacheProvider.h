#pragma once

// What the additional early activities need of the full-screen formats library's interstitial
// cache: that it exists when the interstitial pool is on. That library implements it and registers it
// at start-up; with none registered, there is no pool. Called on a global queue.

#include "ads/foundation/DVANeighbourRegistration.h"

namespace ads {

class DVAInterstitialCacheProvider {
public:
    virtual ~DVAInterstitialCacheProvider() = default;
    // Makes the cache, once; later calls do nothing.
    virtual void makeSharedInstance() = 0;
};

inline void DVARegisterInterstitialCacheProvider(std::shared_ptr<DVAInterstitialCacheProvider> implementation)
{
    DVANeighbourRegistration<DVAInterstitialCacheProvider>::set(std::move(implementation));
}

inline std::shared_ptr<DVAInterstitialCacheProvider> DVARegisteredInterstitialCacheProvider()
{
    return DVANeighbourRegistration<DVAInterstitialCacheProvider>::get();
}

} // namespace ads
