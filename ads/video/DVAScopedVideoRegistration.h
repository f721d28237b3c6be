#pragma once

// Test support: keeps every registration registerVideo() makes and puts each back when it goes, so a
// test that starts the video library leaves the next test the registrations it found.

#include "ads/display/DVAAdViewVideo.h"
#include "ads/foundation/DVANeighbourRegistration.h"

namespace ads {

struct DVAScopedVideoRegistration {
    DVAScopedNeighbourRegistration<DVAAdViewVideoMaker> adViewVideoMaker;
};

} // namespace ads
