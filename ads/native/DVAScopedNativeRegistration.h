#pragma once

// Test support: keeps every registration registerNative() makes and puts each back when it goes, so a
// test that starts the native library leaves the next test the registrations it found.

#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/loading/DVALoadable.h"

namespace ads {

struct DVAScopedNativeRegistration {
    DVAScopedNeighbourRegistration<DVANativeAdClasses> nativeAdClasses;
};

} // namespace ads
