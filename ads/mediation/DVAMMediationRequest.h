#pragma once

// A request of the SDK's own, rebuilt from what a mediation adapter's request says, for an adapter
// that loads the SDK's own formats as one network of another waterfall: test mode, targeting,
// location, the publisher's network extras and the adapters of the waterfall. The request says it is
// mediated ("gw" = "1" in its extras), so a mediation response to it is refused. Main thread.

#include "ads/loading/DVARequest.h"
#include "ads/mediation/DVAMediationAdRequest.h"

#include <memory>

namespace ads {

std::unique_ptr<DVARequest>
DVARequestWithMediationAdRequest(const DVAMediationAdRequestInternal& mediationRequest);

} // namespace ads
