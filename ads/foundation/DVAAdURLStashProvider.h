#pragma once

// What the early activities need of the display library's ad-URL stash: that the process-wide
// stash exists before any ad view loads. The display library implements it and registers it at
// start-up; with none registered, there is no stash to make. Called on the main thread.

#include "ads/foundation/DVANeighbourRegistration.h"

namespace ads {

class DVAAdURLStashProvider {
public:
    virtual ~DVAAdURLStashProvider() = default;
    // Makes the stash, once; later calls do nothing.
    virtual void makeSharedInstance() = 0;
};

inline void DVARegisterAdURLStashProvider(std::shared_ptr<DVAAdURLStashProvider> implementation)
{
    DVANeighbourRegistration<DVAAdURLStashProvider>::set(std::move(implementation));
}

inline std::shared_ptr<DVAAdURLStashProvider> DVARegisteredAdURLStashProvider()
{
    return DVANeighbourRegistration<DVAAdURLStashProvider>::get();
}

} // namespace ads
