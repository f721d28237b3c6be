#pragma once

// What the slot needs of the mediation waterfall runner it owns: reading a mediation response, running
// the waterfall over it for an ad type, stopping it when a load is cancelled,
// what it knows of the network that filled, and showing that network's interstitial. The manager
// gives a mediated banner's view to the slot's setViewForAdUsingView. The mediation library implements a
// maker and registers it; until then a slot has no manager, and a mediation response fails as one the slot is
// not set up for.
//
// Registration and lookup may happen on any thread; managers are made and used on the main thread.
// A manager holds its slot weakly and tells it how the waterfall ended (valid ad, finished content,
// failure, or a network's own refresh).

#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/loading/DVAAdType.h"
#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/Value.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class ViewController;
}

namespace ads {

class DVAMediationConnector;
class DVASlot;

class DVASlotMediationManager {
public:
    virtual ~DVASlotMediationManager() = default;
    // Reads the mediation response for the ad unit `appKey`, which the next waterfall runs over; an
    // invalid-mediation-response request error keeps the response read before.
    virtual platform::ErrorOr<void> readMediationResponse(const std::string& appKey,
                                                          const platform::Dictionary& response) = 0;
    // Seconds between a mediated banner's refreshes, as the last response read says.
    virtual double refreshInterval() const = 0;
    virtual void mediateForAdType(const DVAAdType& adType) = 0;
    virtual void cancel() = 0;
    // Whether the network shown can switch to the new banner size itself.
    virtual bool changeAdTypeTo(const DVAAdType& adType) = 0;
    // The adapter class of the network that filled; nothing before one did.
    virtual std::optional<std::string> receivedAdapterClassName() const = 0;
    // Takes a network that filled for another slot as this slot's own: it reports here from now on.
    virtual void adoptReceivedConnector(std::shared_ptr<DVAMediationConnector> connector) = 0;
    // The publisher recorded the impression of the network that filled.
    virtual void reportManualImpression() = 0;
    // The network that filled an interstitial shows its ad.
    virtual void presentInterstitialFromRootViewController(platform::ViewController& rootViewController) = 0;
};

class DVASlotMediationManagerMaker {
public:
    virtual ~DVASlotMediationManagerMaker() = default;
    virtual std::unique_ptr<DVASlotMediationManager> makeMediationManager(std::weak_ptr<DVASlot> slot) = 0;
};

inline void DVARegisterSlotMediationManagerMaker(std::shared_ptr<DVASlotMediationManagerMaker> maker)
{
    DVANeighbourRegistration<DVASlotMediationManagerMaker>::set(std::move(maker));
}

inline std::shared_ptr<DVASlotMediationManagerMaker> DVARegisteredSlotMediationManagerMaker()
{
    return DVANeighbourRegistration<DVASlotMediationManagerMaker>::get();
}

} // namespace ads
