#pragma once

// Hands the ads SDK its neighbours before launching ends: the pinger, the request signal, and the
// SDK-core controller whose page lives on the configured ad server (without a usable ad server the
// SDK runs without its core page). Registering only makes small objects; the core page loads when
// the SDK first asks for it. The SDK then starts itself once launching has finished and the first
// frame has been drawn, so the first frame never waits for it. Main thread, once, before
// platform::applicationMain.

#include "ads/foundation/DVANeighbours.h"
#include "app/Configuration.h"

namespace app {

// The registered neighbours with the pinger and, for an http(s) ad server, the core controller.
ads::DVANeighbours adsNeighbours(const Configuration& configuration);
void startAdsSDK(const Configuration& configuration);

} // namespace app
