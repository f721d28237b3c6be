#pragma once

// What the SDK-core constants set in the display library's ad-view resource collections: whether a
// change of main document keeps the resources gathered so far ("sb_greedy"). The display library
// implements it and registers it at start-up; with none registered, the constant has nothing to set.
// Any thread.

#include "ads/foundation/DVANeighbourRegistration.h"

namespace ads {

class DVAResourceCollectionSwitch {
public:
    virtual ~DVAResourceCollectionSwitch() = default;
    virtual void setGreedyCollectionEnabled(bool) = 0;
};

inline void DVARegisterResourceCollectionSwitch(std::shared_ptr<DVAResourceCollectionSwitch> implementation)
{
    DVANeighbourRegistration<DVAResourceCollectionSwitch>::set(std::move(implementation));
}

inline std::shared_ptr<DVAResourceCollectionSwitch> DVARegisteredResourceCollectionSwitch()
{
    return DVANeighbourRegistration<DVAResourceCollectionSwitch>::get();
}

} // namespace ads
