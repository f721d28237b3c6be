#pragma once

// The request signal as the foundation's foreground ping asks for it. The requests library
// implements it and registers it at start-up; with none registered, the ping carries no signal.
// Registration on any thread; the signal is asked for on the main thread only.

#include "ads/foundation/DVANeighbourRegistration.h"
#include "platform/foundation/Value.h"

#include <optional>

namespace ads {

class DVARequestSignalProvider {
public:
    virtual ~DVARequestSignalProvider() = default;
    // A one-entry dictionary {name: value}, or nothing.
    virtual std::optional<platform::Dictionary> requestSignalDictionary() = 0;
};

inline void DVARegisterRequestSignalProvider(std::shared_ptr<DVARequestSignalProvider> provider)
{
    DVANeighbourRegistration<DVARequestSignalProvider>::set(std::move(provider));
}

inline std::shared_ptr<DVARequestSignalProvider> DVARegisteredRequestSignalProvider()
{
    return DVANeighbourRegistration<DVARequestSignalProvider>::get();
}

} // namespace ads
