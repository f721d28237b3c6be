#include "ads/mediation/DVAMediationRegistration.h"

#include "ads/mediation/DVAMAdapterRegistry.h"
#include "ads/mediation/DVAMEventTemplates.h"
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
        return DVAMAdapterRegistry::sharedInstance().availableAdapterNamesInSet(names);
    }
};

} // namespace

void registerMediation(const std::optional<DVAAdServer>& adServer)
{
    DVARegisterMediationURLExpander(std::make_shared<MediationURLExpander>());
    DVARegisterMAdNetworkAdapterLookup(std::make_shared<AdapterLookup>());
    DVAMEventTemplates::setEventServer(adServer ? std::optional(adServer->baseURL()) : std::nullopt);
}

} // namespace ads
