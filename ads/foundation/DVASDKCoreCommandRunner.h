#pragma once

// What the foundation asks of the SDK-core controller: running a script command in the core page (the
// server-side application settings are requested that way). The SDK-core library implements it and
// registers it at start-up when there is a core page to load; with none registered, nothing is run.
// Any thread.

#include "ads/foundation/DVANeighbourRegistration.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

#include <functional>
#include <optional>
#include <string>

namespace ads {

// Makes the command once the page is ready, from the request ID the command carries; none runs nothing.
using DVASDKCoreCommandBlock = std::function<std::optional<std::string>(const std::string& requestID)>;
// The page's answer, or an empty dictionary and the error that ended the wait (time-out, a refresh of
// the page, no command). Called once.
using DVASDKCoreCommandCompletion =
    std::function<void(const platform::Value& result, const std::optional<platform::Error>& error)>;

class DVASDKCoreCommandRunner {
public:
    virtual ~DVASDKCoreCommandRunner() = default;
    // Once the core script is loaded, runs the text the block returns; the completion (may be null)
    // waits for the page's "result" answer to that request ID.
    virtual void
    executeJavaScriptFromBlockWhenReadyWithCompletionBlock(DVASDKCoreCommandBlock block,
                                                           DVASDKCoreCommandCompletion completion) = 0;
};

inline void DVARegisterSDKCoreCommandRunner(std::shared_ptr<DVASDKCoreCommandRunner> runner)
{
    DVANeighbourRegistration<DVASDKCoreCommandRunner>::set(std::move(runner));
}

inline std::shared_ptr<DVASDKCoreCommandRunner> DVARegisteredSDKCoreCommandRunner()
{
    return DVANeighbourRegistration<DVASDKCoreCommandRunner>::get();
}

} // namespace ads
