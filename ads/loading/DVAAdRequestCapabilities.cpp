/*
 * Fills an ad request's parameters with this SDK's capability flags, the analytics identifiers and
 * the measurement library's version, adding each one only when its source exists.
 */
#include "ads/loading/DVAAdRequestCapabilities.h"

#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAValueHelpers.h"
#include "ads/telemetry/DVAAdVerification.h"
#include "ads/telemetry/DVAAnalytics.h"

namespace ads {

void DVAAddAdRequestCapabilityParameters(platform::Dictionary& parameters)
{
    // The setting counts as off when missing, so "sai" is set on every request.
    parameters.set("sai", DVAStringFromBool(DVASettingsBool("dvas:sai:enabled", false)));
    if (auto* analytics = DVAAnalytics::sharedInstance()) {
        DVAAddAnalyticsRequestParameters(parameters);
        // The request counts as an analytics event of its own, tied to the id it carries.
        if (const auto* adEventID = parameters.get("fbs_aeid"); adEventID && adEventID->asString())
            analytics->logEventWithNameAdEventIDParameters("_aq", *adEventID->asString(), std::nullopt);
    }
    // "extra_caps" is left out when that setting is missing.
    DVASetObjectForKeyIfNotNil(parameters, "extra_caps", DVASettingsObject("dvas:sdk_core_constants:caps"));
    if (auto* verification = DVAAdVerification::sharedInstance())
        parameters.set("omid_v", verification->OMIDVersion());
}

} // namespace ads
