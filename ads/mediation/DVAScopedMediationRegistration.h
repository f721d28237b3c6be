#pragma once

// Test support: keeps every registration registerMediation() makes and puts each back when it goes,
// so a test that starts the mediation library leaves the next test the registrations it found. Holds
// one restorer per interface registerMediation() registers.

#include "ads/formats/DVARewardBasedVideoAdMediation.h"
#include "ads/foundation/DVAMAdNetworkAdapterLookup.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/loading/DVASlotMediationManager.h"
#include "ads/mediation/DVAMEventTemplates.h"
#include "ads/telemetry/DVAMediationURLExpander.h"

#include <optional>
#include <string>

namespace ads {

struct DVAScopedMediationRegistration {
    struct EventServer {
        std::optional<std::string> saved{DVAMEventTemplates::eventServer()};
        ~EventServer() { DVAMEventTemplates::setEventServer(saved); }
    };

    DVAScopedNeighbourRegistration<DVAMediationURLExpander> mediationURLExpander;
    DVAScopedNeighbourRegistration<DVAMAdNetworkAdapterLookup> adapterLookup;
    DVAScopedNeighbourRegistration<DVASlotMediationManagerMaker> slotMediationManagerMaker;
    DVAScopedNeighbourRegistration<DVARewardBasedVideoAdMediationMaker> rewardBasedVideoAdMediationMaker;
    EventServer eventServer;
};

} // namespace ads
