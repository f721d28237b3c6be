#pragma once

// Registers with the libraries below everything the mediation library implements for them: the
// expansion of mediation tracking URLs the click trackers use, the answer to which adapters the
// application has, every slot's mediation waterfall and the rewarded video ad's. The ad server's
// event endpoint becomes the home of the built-in tracking templates. Called once by the SDK's start-up, on
// the main thread. Tests that call it hold a DVAScopedMediationRegistration, which must name every interface
// registered here.

#include "ads/foundation/DVAAdServer.h"

#include <optional>

namespace ads {

void registerMediation(const std::optional<DVAAdServer>& adServer);

} // namespace ads
