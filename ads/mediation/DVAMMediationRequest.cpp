/*
 * Builds a fresh request of the SDK from the adapter's mediation request. Test devices,
 * child-directed tag, location and targeting are copied first. The publisher's network extras are
 * then rebuilt with the mediation parameters, and the adapter list is attached last as private
 * mediation extras. Both helpers write into the same request and only read the mediation request.
 */
#include "ads/mediation/DVAMMediationRequest.h"

#include "ads/foundation/DVADevice.h"

namespace ads {

namespace {

void configureNetworkExtras(DVARequest& request, const DVAMediationAdRequestInternal& mediationRequest)
{
    // Extras of any other type count as none. The given extras are copy-constructed into a new
    // object, so the parameters set below go on that object rather than on the one the mediation
    // request holds.
    auto given = std::dynamic_pointer_cast<DVAExtras>(mediationRequest.networkExtras());
    auto extras = std::make_shared<DVAExtras>(given ? *given : DVAExtras());
    platform::Dictionary parameters = extras->additionalParameters();
    if (const platform::Value* url = parameters.get("_mediationRequestUrl"))
        parameters.set("_requestUrl", *url);
    if (auto credentials = mediationRequest.credentials())
        if (const platform::Value* handle = credentials->get("mad_hac"))
            parameters.set("mad_hac", *handle);
    parameters.set("gw", "1");
    // Only string values are copied. Because they are set after the fixed keys, a string extra
    // replaces "_requestUrl", "mad_hac" or "gw", but it is itself replaced by "_ad" and
    // "_testmode" below.
    for (const auto& [key, value] : mediationRequest.extras().value_or(platform::Dictionary()))
        if (value.isString())
            parameters.set(key, value);
    if (auto inlineAd = mediationRequest.inlineAd())
        parameters.set("_ad", *inlineAd);
    if (mediationRequest.testMode())
        parameters.set("_testmode", 1);
    // `parameters` is a local dictionary, so it must be set back on the extras before registering
    // or the changes are lost.
    extras->setAdditionalParameters(std::move(parameters));
    request.registerAdNetworkExtras(std::move(extras));
}

void addAdapterList(DVARequest& request, const DVAMediationAdRequestInternal& mediationRequest)
{
    auto current = mediationRequest.currentAdapterName();
    // With no current adapter name no private mediation extras are set at all, even if adapter
    // names exist.
    if (!current)
        return;
    platform::Array lists;
    for (const auto& names : mediationRequest.adapterNames())
        lists.push_back(platform::Array(names.begin(), names.end()));
    request.setPrivateMediationExtras(platform::Dictionary{{"man", lists}, {"mcan", *current}});
}

} // namespace

std::unique_ptr<DVARequest>
DVARequestWithMediationAdRequest(const DVAMediationAdRequestInternal& mediationRequest)
{
    auto request = std::make_unique<DVARequest>();
    if (mediationRequest.testMode())
        request->setTestDevices({"Simulator", "Simulator", DVADevice::sharedInstance().deviceIdentifier()});
    if (auto childDirected = mediationRequest.childDirectedTreatment())
        request->tagForChildDirectedTreatment(*childDirected);
    if (mediationRequest.userHasLocation())
        request->setLocationWithLatitudeLongitudeAccuracy(mediationRequest.userLatitude(),
                                                          mediationRequest.userLongitude(),
                                                          mediationRequest.userLocationAccuracyInMeters());
    else if (auto description = mediationRequest.userLocationDescription())
        request->setLocationWithDescription(*description);
    // These are passed even when absent (nullopt or 0), so the request receives exactly what the
    // mediation request answers.
    request->setKeywords(mediationRequest.userKeywords());
    request->setGender(mediationRequest.userGender());
    request->setBirthday(mediationRequest.userBirthday());
    request->setRequestAgent(mediationRequest.userRequestAgent());
    configureNetworkExtras(*request, mediationRequest);
    addAdapterList(*request, mediationRequest);
    return request;
}

} // namespace ads
