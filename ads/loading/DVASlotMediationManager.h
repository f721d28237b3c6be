#pragma once

// What the slot needs of the mediation waterfall runner it owns: stopping it when a load is
// cancelled. The mediation library implements a maker and registers it; until then a slot has no
// manager and nothing is mediated.
//
// Registration and lookup may happen on any thread; managers are made and used on the main thread.

#include "ads/foundation/DVANeighbourRegistration.h"

#include <memory>

namespace ads {

class DVASlotMediationManager {
public:
    virtual ~DVASlotMediationManager() = default;
    virtual void cancel() = 0;
};

class DVASlotMediationManagerMaker {
public:
    virtual ~DVASlotMediationManagerMaker() = default;
    virtual std::unique_ptr<DVASlotMediationManager> makeMediationManager() = 0;
};

inline void DVARegisterSlotMediationManagerMaker(std::shared_ptr<DVASlotMediationManagerMaker> maker)
{
    DVANeighbourRegistration<DVASlotMediationManagerMaker>::set(std::move(maker));
}

inline std::shared_ptr<DVASlotMediationManagerMaker> DVARegisteredSlotMediationManagerMaker()
{
    return DVANeighbourRegistration<DVASlotMediationManagerMaker>::get();
}

} // namespace ads
