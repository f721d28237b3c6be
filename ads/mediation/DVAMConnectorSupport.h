#pragma once

// What every kind of connector (banner, interstitial, native, rewarded) does alike with the response
// and its network: ping the network's tracking URLs (the templates go to the click trackers with the
// network's and the response's facts, which fill in the mediation macros), read the network's
// credentials, and list the response's adapter names. Main thread.

#include "ads/telemetry/DVAMediationURLExpander.h"
#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <vector>

namespace ads {

class DVAMAdNetworkConfig;
class DVAMConfig;

// The two lists one after the other; nothing when both are empty.
std::optional<platform::Array> DVAMJoinedTemplates(const std::optional<platform::Array>& first,
                                                   const std::optional<platform::Array>& second);

// `values` brings the event's own facts (refresh, statistics, event type); the network's ID and
// allocation ID and the response's token and ad unit are filled in here.
void DVAMPingNetworkURLs(const DVAMConfig& mediationConfig, const DVAMAdNetworkConfig& networkConfig,
                         const std::optional<platform::Array>& templates,
                         const std::optional<std::string>& defaultTemplate,
                         DVAMediationTrackingValues values);

// The network's credentials without the SDK's location-sharing key, and whether that key allowed it.
struct DVAMNetworkCredentials {
    std::optional<platform::Dictionary> credentials;
    bool isLocationShared{false};
};
DVAMNetworkCredentials DVAMNetworkCredentialsOf(const DVAMAdNetworkConfig& networkConfig);

// Each network's adapter names, in waterfall order; a network that names none gives an empty list.
std::vector<std::vector<std::string>> DVAMAdapterNamesOf(const DVAMConfig& mediationConfig);

} // namespace ads
