/*
 * Shared helpers that every connector calls with the mediation response and one network's config.
 * They join two template lists, fill the network's and the response's facts into the tracking
 * values before handing the templates to the click-tracker collection, split the location-sharing
 * flag off the network's credentials, and gather adapter names per network. None of them keeps
 * state; each reads only its arguments.
 */
#include "ads/mediation/DVAMConnectorSupport.h"

#include "ads/mediation/DVAMConfig.h"
#include "ads/telemetry/DVAClickTrackerCollection.h"

namespace ads {

namespace {

constexpr const char* kShareLocationKey = "gwhirl_share_location";

} // namespace

std::optional<platform::Array> DVAMJoinedTemplates(const std::optional<platform::Array>& first,
                                                   const std::optional<platform::Array>& second)
{
    // A missing first list counts as empty: first [a] and second [b, c] give [a, b, c]. Two
    // missing or empty lists give nullopt rather than an empty array.
    platform::Array joined = first.value_or(platform::Array());
    if (second)
        joined.insert(joined.end(), second->begin(), second->end());
    return joined.empty() ? std::nullopt : std::optional(std::move(joined));
}

void DVAMPingNetworkURLs(const DVAMConfig& mediationConfig, const DVAMAdNetworkConfig& networkConfig,
                         const std::optional<platform::Array>& templates,
                         const std::optional<std::string>& defaultTemplate, DVAMediationTrackingValues values)
{
    // `values` is a by-value parameter, so these four fields overwrite what the caller set only in
    // this copy; a missing qdata becomes the empty string.
    values.networkID = networkConfig.networkID();
    values.allocationID = networkConfig.allocationID();
    values.qData = mediationConfig.qdata().value_or("");
    values.appKey = mediationConfig.appKey();
    // The collection ties click and impression URLs to the analytics bridge's event once they are
    // expanded, so the templates go to it as the server gave them.
    DVAClickTrackerCollection::sharedInstance().trackMediationURLsFromTemplates(templates, defaultTemplate,
                                                                                values);
}

DVAMNetworkCredentials DVAMNetworkCredentialsOf(const DVAMAdNetworkConfig& networkConfig)
{
    DVAMNetworkCredentials result;
    const auto& credentials = networkConfig.credentials();
    // Without credentials the result has no dictionary and location sharing stays false.
    if (!credentials)
        return result;
    const platform::Value* share = credentials->get(kShareLocationKey);
    // Only the string "1" counts as shared; a missing key, a non-string value or any other string
    // leaves it false.
    result.isLocationShared = share && share->asString() && *share->asString() == "1";
    result.credentials = *credentials;
    result.credentials->remove(kShareLocationKey);
    return result;
}

std::vector<std::vector<std::string>> DVAMAdapterNamesOf(const DVAMConfig& mediationConfig)
{
    std::vector<std::vector<std::string>> names;
    // Each network adds one entry, even one naming no adapters, so entry i lines up with network i
    // of the response.
    for (const auto& network : mediationConfig.adNetworkConfigs())
        names.push_back(network->adapterList().value_or(std::vector<std::string>()));
    return names;
}

} // namespace ads
