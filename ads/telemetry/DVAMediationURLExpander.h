#pragma once

// What the click trackers need of mediation: a mediation tracking URL template expanded with the
// event's values (the template's mediation macros replaced). The mediation library implements it and
// registers it at start-up; with none registered, mediation tracking URLs are not sent. Any thread.

#include "ads/foundation/DVANeighbourRegistration.h"
#include "platform/foundation/URL.h"

#include <memory>
#include <optional>
#include <string>

namespace ads {

// The values of one mediation event that go into its tracking URLs. A value that is absent leaves its
// macro in the URL as the template has it.
struct DVAMediationTrackingValues {
    std::optional<std::string> networkID;
    std::optional<std::string> allocationID;
    // The response's token; "" when it has none.
    std::string qData;
    // The ad unit; the templates call it the ad location ID.
    std::string appKey;
    bool refresh{false};
    std::optional<std::string> durations;
    std::optional<std::string> exitCodes;
    std::optional<std::string> fillStatus;
    // "_ac" for a click, "_ai" for an impression, "" for other events.
    std::string eventType;
};

class DVAMediationURLExpander {
public:
    virtual ~DVAMediationURLExpander() = default;
    // Nothing when the expanded text is empty or no URL.
    virtual std::optional<platform::URL> mediationURLFrom(const std::string& urlTemplate,
                                                          const DVAMediationTrackingValues& values,
                                                          const std::string& sessionID,
                                                          const std::string& sequenceNumber) = 0;
};

inline void DVARegisterMediationURLExpander(std::shared_ptr<DVAMediationURLExpander> expander)
{
    DVANeighbourRegistration<DVAMediationURLExpander>::set(std::move(expander));
}

inline std::shared_ptr<DVAMediationURLExpander> DVARegisteredMediationURLExpander()
{
    return DVANeighbourRegistration<DVAMediationURLExpander>::get();
}

} // namespace ads
