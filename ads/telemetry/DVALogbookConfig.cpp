/*
 * Reads the event log's settings dictionary afresh and turns it into a DVALogbookConfig, keeping
 * each field's default when its entry is missing, of the wrong type or out of range. Two local
 * helpers pull a string or a parsed URL out of the dictionary and give nothing instead of failing.
 */
#include "ads/telemetry/DVALogbookConfig.h"

#include "ads/foundation/DVASettings.h"

#include <algorithm>
#include <cmath>

namespace ads {
namespace {

// Nothing when the key is missing or its value is not a string; a number under the key is not
// turned into text.
std::optional<std::string> text(const platform::Dictionary& dictionary, std::string_view key)
{
    const auto* value = dictionary.get(key);
    if (!value || !value->isString())
        return std::nullopt;
    return *value->asString();
}

std::optional<platform::URL> url(const platform::Dictionary& dictionary, std::string_view key)
{
    auto string = text(dictionary, key);
    if (!string)
        return std::nullopt;
    // A string that does not parse gives nothing, the same as a missing key, so a bad "base_url"
    // leaves the field empty.
    auto parsed = platform::URL::parse(*string);
    if (parsed.isError())
        return std::nullopt;
    return parsed.releaseValue();
}

} // namespace

std::optional<DVALogbookConfig> DVALogbookConfig::current()
{
    auto setting = DVASettingsObject(kDVALogbookConfigSettingName);
    if (!setting || !setting->isDictionary())
        return std::nullopt;
    const auto& dictionary = *setting->asDictionary();

    DVALogbookConfig config;
    config.enabled = dictionary.valueForKey("enabled").boolValue();
    config.useJSCore = dictionary.valueForKey("use_js_core").boolValue();
    if (const auto* interval = dictionary.get("beacon_interval_in_sec")) {
        double seconds = interval->doubleValue();
        // A zero or negative interval would have the beacon fire without pause.
        if (std::isfinite(seconds) && seconds > 0)
            config.beaconInterval = seconds;
    }
    config.version = text(dictionary, "version");
    config.scriptURL = url(dictionary, "script_url");
    config.baseURL = url(dictionary, "base_url");
    if (const auto* size = dictionary.get("max_buffer_size")) {
        auto records = size->integerValue();
        // Sizes at or below zero keep the default of 100; a size of 1 << 40 ends as 10000.
        if (records > 0)
            config.maxBufferedCommandSize = std::min(records, kLargestMaxBufferedCommandSize);
    }
    // Unlike "version", a missing or non-string "js_config" becomes an empty string rather than
    // nothing.
    config.JSConfig = text(dictionary, "js_config").value_or("");
    config.scriptSHA256 = text(dictionary, "script_sha256");
    return config;
}

} // namespace ads
