#pragma once

// The parameters every ad request to the SDK core carries about what this SDK can do and which
// analytics app it reports to: "sai", the analytics app's identifiers (the request then counts as an
// analytics event of its own), "extra_caps" and the measurement library's "omid_v". Used by the slot
// and by the rewarded video ad, which asks the core for its ad itself. Main thread.

#include "platform/foundation/Value.h"

namespace ads {

void DVAAddAdRequestCapabilityParameters(platform::Dictionary& parameters);

} // namespace ads
