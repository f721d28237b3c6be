#pragma once

// The SDK-core controller as the foundation calls it (the server-side application settings are
// requested through the core script). The SDK-core library implements it and registers it at
// start-up when there is a core page to load; with none registered, the settings are not requested.
// Any thread.

#include "ads/foundation/DVANeighbourRegistration.h"

#include <functional>
#include <optional>
#include <string>

namespace ads {

class DVASDKCoreController {
public:
    virtual ~DVASDKCoreController() = default;
    // Once the core script is loaded, runs the text the block returns (nothing when it returns none).
    virtual void
    executeJavaScriptFromBlockWhenReadyWithCompletionBlock(std::function<std::optional<std::string>()> block,
                                                           std::function<void()> completion) = 0;
};

inline void DVARegisterSDKCoreController(std::shared_ptr<DVASDKCoreController> controller)
{
    DVANeighbourRegistration<DVASDKCoreController>::set(std::move(controller));
}

inline std::shared_ptr<DVASDKCoreController> DVARegisteredSDKCoreController()
{
    return DVANeighbourRegistration<DVASDKCoreController>::get();
}

} // namespace ads
