#pragma once

// What the early activities need of the display library's ad-resource URL protocol: that it is
// registered with the platform's URL loading before any ad view loads. The display library
// implements it and registers it at start-up; with none registered, nothing is intercepted. Called
// on the main thread.

#include "ads/foundation/DVANeighbourRegistration.h"

namespace ads {

class DVAURLProtocolRegistrar {
public:
    virtual ~DVAURLProtocolRegistrar() = default;
    // Registers the protocol, once per process; later calls do nothing.
    virtual void registerURLProtocol() = 0;
};

inline void DVARegisterURLProtocolRegistrar(std::shared_ptr<DVAURLProtocolRegistrar> implementation)
{
    DVANeighbourRegistration<DVAURLProtocolRegistrar>::set(std::move(implementation));
}

inline std::shared_ptr<DVAURLProtocolRegistrar> DVARegisteredURLProtocolRegistrar()
{
    return DVANeighbourRegistration<DVAURLProtocolRegistrar>::get();
}

} // namespace ads
