#pragma once

// What a requester needs of the SDK-core controller: building an ad URL. The controller implements
// it and registers itself; until one is registered, a requester's ad URL cannot be built and the
// requester hears `failedJavaScriptFile` at once, as when the core page fails to load.
//
// Registration and lookup may happen on any thread; buildAdURL is called on the main thread.

#include "ads/core/DVASDKCoreControllerDelegate.h"
#include "ads/foundation/DVANeighbourRegistration.h"

#include <memory>

namespace ads {

class DVASDKCoreAdURLBuilder {
public:
    virtual ~DVASDKCoreAdURLBuilder() = default;
    // Queues the requester; it is answered later, exactly once, on the main thread.
    virtual void buildAdURL(std::weak_ptr<DVASDKCoreControllerDelegate> requester) = 0;
};

inline void DVARegisterSDKCoreAdURLBuilder(std::shared_ptr<DVASDKCoreAdURLBuilder> builder)
{
    DVANeighbourRegistration<DVASDKCoreAdURLBuilder>::set(std::move(builder));
}

inline std::shared_ptr<DVASDKCoreAdURLBuilder> DVARegisteredSDKCoreAdURLBuilder()
{
    return DVANeighbourRegistration<DVASDKCoreAdURLBuilder>::get();
}

} // namespace ads
