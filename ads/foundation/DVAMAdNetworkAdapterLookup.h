#pragma once

// Which mediation adapters exist, as the application's adapter names ask it. The mediation library
// implements it and registers it at start-up; with none registered, no adapter is available.
// Any thread.

#include "ads/foundation/DVANeighbourRegistration.h"

#include <set>
#include <string>

namespace ads {

class DVAMAdNetworkAdapterLookup {
public:
    virtual ~DVAMAdNetworkAdapterLookup() = default;
    // The names whose adapter class exists and is usable.
    virtual std::set<std::string> availableAdapterNamesInSet(const std::set<std::string>& names) = 0;
};

inline void DVARegisterMAdNetworkAdapterLookup(std::shared_ptr<DVAMAdNetworkAdapterLookup> lookup)
{
    DVANeighbourRegistration<DVAMAdNetworkAdapterLookup>::set(std::move(lookup));
}

inline std::shared_ptr<DVAMAdNetworkAdapterLookup> DVARegisteredMAdNetworkAdapterLookup()
{
    return DVANeighbourRegistration<DVAMAdNetworkAdapterLookup>::get();
}

} // namespace ads
