#pragma once

// Test support: what the SDK-core library registers when the SDK starts without an ad server (the
// click tracking and the makers of the ad views' base dmsg handlers), for as long as it lives; then
// every registration goes back to what it was. Make it before the ad-view delegates that should start
// with the base handlers. Main thread only.

#include "ads/core/DVACoreRegistration.h"
#include "ads/foundation/DVANeighbourRegistration.h"

namespace ads {

class DVAScopedCoreRegistration {
public:
    DVAScopedCoreRegistration() { registerCore(std::nullopt, {}); }

private:
    DVAScopedRegistrations m_registrations;
};

} // namespace ads
