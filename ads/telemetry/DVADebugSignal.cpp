/*
 * Builds the debug-signal URL from settings and sends it. A URL is produced only when the
 * configured URL is a non-empty string, debug mode is on, debug data is present, and the URL
 * parses as http or https.
 */
#include "ads/telemetry/DVADebugSignal.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/telemetry/DVAPinger.h"

namespace ads {

std::optional<platform::URL> DVADebugSignalURL(const std::optional<std::string>& adSlotPath,
                                               const std::string& debugData)
{
    auto urlString = DVASettingsObject("debug_signal_data_url");
    // A missing, non-string or empty setting yields no URL.
    if (!urlString || !urlString->isString() || urlString->stringValue().empty())
        return std::nullopt;
    if (!DVAApplication::sharedInstance().debugModeEnabled() || debugData.empty())
        return std::nullopt;
    auto url = platform::URL::parse(urlString->stringValue());
    if (url.isError() || !DVAURLIsHTTPOrHTTPS(*url))
        return std::nullopt;

    platform::Dictionary parameters;
    // An identifier never travels in clear text.
    auto linkedDeviceId = DVASettingsObject("debug_device_identifier");
    // The device identifier is added only for https URLs and only when it is a string.
    if (linkedDeviceId && linkedDeviceId->isString() && DVAURLHasScheme(*url, "https"))
        parameters.set("linkedDeviceId", *linkedDeviceId);
    if (adSlotPath)
        parameters.set("adSlotPath", *adSlotPath);
    parameters.set("debugData", debugData);
    // The parameters are appended as the URL's query.
    return DVAURLByAppendingQueryParameters(*url, parameters);
}

void DVASendDebugSignal(const std::optional<std::string>& adSlotPath, const std::string& debugData)
{
    if (auto url = DVADebugSignalURL(adSlotPath, debugData))
        DVAPinger::sharedInstance()->pingURLString(url->absoluteString(), nullptr, nullptr);
}

} // namespace ads
