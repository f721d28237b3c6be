#pragma once

// What runs the logging script: it takes arrays of command dictionaries (event records and beacons)
// and hands them to the script in the order given. Implementations say which threads may call them.

#include "platform/foundation/Value.h"

namespace ads {

class DVALogbookCommandExecuting {
public:
    virtual ~DVALogbookCommandExecuting() = default;
    // Whether commands reach the script now.
    virtual bool isLoaded() const = 0;
    virtual void asynchronouslyExecuteCommands(const platform::Array& commands) = 0;
};

} // namespace ads
