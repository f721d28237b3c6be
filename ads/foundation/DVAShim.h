#pragma once

// The optional companion the host may register: it decides when the SDK starts after launching and
// receives the SDK-core constants each time they are delivered. Absent unless registered; everything
// works without it. Registration, lookup and its methods may happen on any thread.

#include "ads/foundation/DVANeighbourRegistration.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace ads {

class DVAShim {
public:
    virtual ~DVAShim() = default;
    // Runs the block for the given implementation, at once or later. Without an override the block
    // runs at once, as when there is no shim.
    virtual void executeForImplementationBlock(int64_t /*implementation*/, std::function<void()> block)
    {
        block();
    }
    // The delivered SDK-core constants. Without an override they are not kept.
    virtual void storeConfiguration(const platform::Dictionary& /*constants*/) {}
    // Parameters of its own for every ad request (sent under "_shim"). Without an override, none.
    virtual std::optional<platform::Dictionary> requestParameters() { return std::nullopt; }
};

inline void DVARegisterShim(std::shared_ptr<DVAShim> shim)
{
    DVANeighbourRegistration<DVAShim>::set(std::move(shim));
}

inline std::shared_ptr<DVAShim> DVARegisteredShim()
{
    return DVANeighbourRegistration<DVAShim>::get();
}

} // namespace ads
