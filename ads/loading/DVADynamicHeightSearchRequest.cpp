/*
 * Turns the request's option dictionary into the search-ads page URL: setters funnel strings and
 * numbers into the dictionary, the fragment builder merges it with the request signal and fixed
 * keys into sorted "key=value" pairs, and the URL builder puts that after "#" on the custom or
 * default host.
 */
#include "ads/loading/DVADynamicHeightSearchRequest.h"

#include "ads/foundation/DVAURLHelpers.h"
#include "ads/loading/DVARequestSignal.h"

#include <map>

namespace ads {

std::unique_ptr<DVARequest> DVADynamicHeightSearchRequest::copy() const
{
    auto copy = std::make_unique<DVADynamicHeightSearchRequest>();
    copy->m_options = m_options;
    copy->m_requestParameters = m_requestParameters;
    return copy;
}

void DVADynamicHeightSearchRequest::setAdTestEnabled(bool value)
{
    m_options.adTestEnabled = value;
    parameterHelperSetValueForKey(value ? "on" : "off", "adTest");
}

void DVADynamicHeightSearchRequest::setString(std::optional<std::string>& field,
                                              std::optional<std::string> value, std::string_view key)
{
    // The field is set first because the next line moves the string out of value.
    field = value;
    parameterHelperSetValueForKey(value ? platform::Value(std::move(*value)) : platform::Value(), key);
}

void DVADynamicHeightSearchRequest::setAdvancedOptionValueForKey(const platform::Value& value,
                                                                 std::string_view key)
{
    parameterHelperSetValueForKey(value, key);
}

void DVADynamicHeightSearchRequest::parameterHelperSetValueForKey(const platform::Value& value,
                                                                  std::string_view key)
{
    if (value.isString() || value.isNumber())
        m_requestParameters.set(std::string(key), value);
}

std::string
DVADynamicHeightSearchRequest::dynamicHeightAdURLFragmentsWithAdUnitID(std::string_view adUnitID) const
{
    // A std::map keeps keys sorted and lets a later write replace an earlier one, so signal
    // entries override options with the same key, and the three fixed keys override both.
    std::map<std::string, std::string> fragment;
    for (const auto& [key, value] : m_requestParameters) {
        if (key == "customDomain")
            continue;
        // Numbers go through stringValue without escaping.
        fragment[DVAPercentEscapedString(key)] =
            value.isString() ? DVAPercentEscapedString(*value.asString()) : value.stringValue();
    }
    if (auto signal = DVACreateRdiimSignalDictionary()) {
        // Signal keys and values are not escaped here.
        for (const auto& [key, value] : *signal)
            fragment[key] = value.stringValue();
    }
    fragment["pubId"] = DVAPercentEscapedString(adUnitID);
    fragment["SDKVersion"] = DVARequest::sdkVersion();
    fragment["OSType"] = "iOS";
    std::string text;
    // Sorting is by byte, so capitals come first: options query "cars" and number 3 with an empty
    // signal give "OSType=iOS&SDKVersion=…&number=3&pubId=…&query=cars".
    for (const auto& [key, value] : fragment) {
        if (!text.empty())
            text += '&';
        text += key + '=' + value;
    }
    return text;
}

platform::URL
DVADynamicHeightSearchRequest::DSADynamicHeightSearchRequestURLWithAdUnitID(std::string_view adUnitID) const
{
    std::string fragment = dynamicHeightAdURLFragmentsWithAdUnitID(adUnitID);
    auto urlOnHost = [&](std::string_view host) {
        return platform::URL::parse("https://" + std::string(host) + "/" + kPagePath + "#" + fragment);
    };
    const platform::Value* domain = m_requestParameters.get("customDomain");
    // Only a non-empty string is tried as a host; a number stored under customDomain is ignored.
    if (domain && domain->isString() && !domain->asString()->empty()) {
        // A custom domain that forms no URL falls back on the built-in host.
        if (auto url = urlOnHost(*domain->asString()); !url.isError())
            return url.value();
    }
    return urlOnHost(kDefaultHost).releaseValue();
}

} // namespace ads
