/*
 * Fills a mediation tracking URL template: it builds one name-to-value table from the tracking
 * values, the SDK version and the session, lets the shared placeholder replacer expand it in
 * place, then parses the text, giving nothing when it is empty or fails to parse.
 */
#include "ads/mediation/DVAMUtilities.h"

#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVATemplates.h"
#include "ads/foundation/DVAValueHelpers.h"
#include "ads/loading/DVARequest.h"

#include <map>

namespace ads {

std::optional<platform::URL> DVAMUtilities::mediationURLFrom(const std::string& urlTemplate,
                                                             const DVAMediationTrackingValues& values,
                                                             const std::string& sessionID,
                                                             const std::string& sequenceNumber)
{
    std::map<std::string, std::string, std::less<>> macros{
        {"gw_adlocid", values.appKey},
        {"gw_qdata", values.qData},
        {"gw_sdkver", DVARequest::sdkVersion()},
        {"gw_sessid", sessionID},
        {"gw_seqnum", sequenceNumber},
        {"gw_devid", ""},
        {"gw_adnetrefresh", DVAStringFromBool(values.refresh)},
        {"gw_adnetstatus", values.fillStatus.value_or("")},
    };
    // Optional values join only when present, so otherwise their macros stay in the text; their
    // names are not in the table above, so emplace adds each one.
    auto addIfPresent = [&](const char* name, const std::optional<std::string>& value) {
        if (value)
            macros.emplace(name, *value);
    };
    addIfPresent("gw_adnetid", values.networkID);
    addIfPresent("gw_allocid", values.allocationID);
    // The setting is read on every call.
    if (!DVASettingsBool("dva:disable_unused_macro_expansion", false)) {
        addIfPresent("gw_aec", values.exitCodes);
        addIfPresent("gw_adt", values.durations);
    }

    std::string text = urlTemplate;
    DVAReplaceTemplatePlaceholders(text, macros);
    if (text.empty())
        return std::nullopt;
    auto url = platform::URL::parse(text);
    if (url.isError())
        return std::nullopt;
    return url.releaseValue();
}

} // namespace ads
