#pragma once

// Test support: keeps every registration registerVideo() makes and puts each back when it goes, so a
// test that starts the video library leaves the next test the registrations it found.

#include "ads/display/DVAAdViewVideo.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/loading/VEDAderivOvo.h"

namespace ads {

struct DVAScopedVideoRegistration {
    struct AudioVideoManager {
        std::shared_ptr<DVAAudioVideoManager> saved{VEDAderivOvo::sharedInstance().audioVideoManager()};
        ~AudioVideoManager() { VEDAderivOvo::sharedInstance().setAudioVideoManager(saved); }
    };

    DVAScopedNeighbourRegistration<DVAAdViewVideoMaker> adViewVideoMaker;
    AudioVideoManager audioVideoManager;
};

} // namespace ads
