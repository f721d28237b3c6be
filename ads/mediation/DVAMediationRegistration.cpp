/*
 * Wires the mediation library into the lower layers by handing each registration point a small
 * object that forwards to the mediation code. URL expansion goes to DVAMUtilities, adapter lookup
 * to the process-wide adapter registry, and the slot and rewarded-video makers to DVAMAdManager
 * and DVAMRewardBasedVideoAdWaterfall. registerMediation() also sets the event server and
 * registers the built-in adapter classes.
 */
#include "ads/mediation/DVAMediationRegistration.h"

#include "ads/mediation/DVAMAdManager.h"
#include "ads/mediation/DVAMAdURLAdapter.h"
#include "ads/mediation/DVAMAdapterCustomEvents.h"
#include "ads/mediation/DVAMAdapterDoruvaZuZidAds.h"
#include "ads/mediation/DVAMAdapterHTML.h"
#include "ads/mediation/DVAMAdapterRegistry.h"
#include "ads/mediation/DVAMEventTemplates.h"
#include "ads/mediation/DVAMRewardBasedVideoAdWaterfall.h"
#include "ads/mediation/DVAMUtilities.h"

namespace ads {

namespace {

class MediationURLExpander final : public DVAMediationURLExpander {
public:
    std::optional<platform::URL> mediationURLFrom(const std::string& urlTemplate,
                                                  const DVAMediationTrackingValues& values,
                                                  const std::string& sessionID,
                                                  const std::string& sequenceNumber) override
    {
        return DVAMUtilities::mediationURLFrom(urlTemplate, values, sessionID, sequenceNumber);
    }
};

// The process's registry, as the foundation's lookup.
class AdapterLookup final : public DVAMAdNetworkAdapterLookup {
public:
    std::set<std::string> availableAdapterNamesInSet(const std::set<std::string>& names) override
    {
        // Answers with the subset of the given names that the registry holds; for example {"A",
        // "Missing"} gives {"A"} when only A is registered.
        return DVAMAdapterRegistry::sharedInstance().availableAdapterNamesInSet(names);
    }
};

class SlotMediationManagerMaker final : public DVASlotMediationManagerMaker {
public:
    std::unique_ptr<DVASlotMediationManager> makeMediationManager(std::weak_ptr<DVASlot> slot) override
    {
        // Each call makes a fresh manager for the slot, which is handed over only as a weak
        // reference.
        return std::make_unique<DVAMAdManager>(std::move(slot));
    }
};

class RewardBasedVideoAdMediationMaker final : public DVARewardBasedVideoAdMediationMaker {
public:
    std::unique_ptr<DVARewardBasedVideoAdMediation>
    makeMediation(DVARewardBasedVideoAdMediationHost& host) override
    {
        // Each call makes one new waterfall, bound to the given host.
        return std::make_unique<DVAMRewardBasedVideoAdWaterfall>(host);
    }
};

} // namespace

void registerMediation(const std::optional<DVAAdServer>& adServer)
{
    DVARegisterMediationURLExpander(std::make_shared<MediationURLExpander>());
    DVARegisterMAdNetworkAdapterLookup(std::make_shared<AdapterLookup>());
    DVARegisterSlotMediationManagerMaker(std::make_shared<SlotMediationManagerMaker>());
    DVARegisterRewardBasedVideoAdMediationMaker(std::make_shared<RewardBasedVideoAdMediationMaker>());
    // Without an ad server, the event server is set to nothing rather than left as it was.
    DVAMEventTemplates::setEventServer(adServer ? std::optional(adServer->baseURL()) : std::nullopt);
    // The SDK's own adapters.
    auto& adapters = DVAMAdapterRegistry::sharedInstance();
    // Each of the four built-in adapter classes is moved into a shared const copy before it is
    // registered.
    for (auto adapterClass : {DVAMAdapterCustomEvents::adapterClass(), DVAMAdapterHTML::adapterClass(),
                              DVAMAdURLAdapter::adapterClass(), DVAMAdapterDoruvaZuZidAds::adapterClass()})
        adapters.registerAdapterClass(std::make_shared<const DVAMAdapterClass>(std::move(adapterClass)));
}

} // namespace ads
