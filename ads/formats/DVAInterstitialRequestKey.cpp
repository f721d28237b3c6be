/*
 * Decides which interstitial pool a request belongs to and builds that pool's key. forRequest
 * turns away an empty ad unit, a request that is not cacheable and an excluded ad unit. It then
 * checks the request's parameters against the allowed-pattern setting, and only after that copies
 * the schema's fields into the key. The schema and the field-to-parameter table come from settings
 * when those have the right type, and from the defaults here otherwise. Every setting is read
 * again on each call.
 */
#include "ads/formats/DVAInterstitialRequestKey.h"

#include "ads/foundation/DVAJSON.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAValueHelpers.h"
#include "ads/loading/DVARequest.h"

#include <string_view>
#include <vector>

namespace ads {

namespace {

constexpr const char* kExclusionsSetting = "dvas:interstitial_ad_pool:ad_unit_exclusions";
constexpr const char* kSchemaSetting = "dvas:interstitial_ad_pool:schema";
constexpr const char* kFieldNamesSetting = "dvas:interstitial_ad_pool:field_names";
constexpr const char* kAllowedPatternsSetting = "dvas:interstitial_ad_pool:allowed_schema_patterns";

// Used when the schema setting is missing or is not a list. Each entry is looked up in the
// field-name table.
platform::Array defaultSchema()
{
    return {"customTargeting", "extras", "networkType"};
}

// Schema field → request parameter; a null parameter never takes a value.
platform::Dictionary defaultFieldNames()
{
    return {{"birthday", "cust_age"},
            {"categoryExclusions", "category_exclusions"},
            {"contentUrl", "url"},
            {"customTargeting", "custom_targeting"},
            {"extras", "extras"},
            {"gender", "cust_gender"},
            {"isTestDevice", "adtest"},
            {"keywords", "kw"},
            {"location", "uule"},
            {"manualImpressionsEnabled", "d_imp_hdr"},
            {"networkExtras", platform::Value()},
            {"networkType", "net_last"},
            {"publisherProvidedId", "ppid"},
            {"requestAgent", "request_agent"},
            {"requestPackage", platform::Value()},
            {"searchAdRequestParcel", platform::Value()},
            {"tagForChildDirectedTreatment", "tag_for_child_directed_treatment"}};
}

// True only when the exclusions setting is a string that compiles and matches the ad unit ID. A
// missing or non-string setting excludes nothing.
bool isExcluded(const std::string& adUnitID)
{
    auto exclusions = DVASettingsObject(kExclusionsSetting);
    const std::string* pattern = exclusions ? exclusions->asString() : nullptr;
    if (!pattern)
        return false;
    // A pattern that does not compile excludes nothing.
    auto expression = DVARegularExpressionWithPattern(*pattern);
    return expression && expression->hasMatch(adUnitID);
}

// Gives pattern matching a text for any value: a string as it is, a number by its string value,
// and anything else by its description.
std::string textOf(const platform::Value& value)
{
    if (const auto* text = value.asString())
        return *text;
    if (value.isNumber())
        return value.stringValue();
    return value.description();
}

// Whether the value at the dotted path passes the pattern: missing values and values that are not
// text at the end of the path pass; every element of a list must pass.
bool valuePasses(const platform::Value& value, const std::vector<std::string>& path, std::size_t depth,
                 const platform::RegularExpression& expression)
{
    // A list uses up no path component: each element is tested at the same depth. So the path
    // "a.b" reaches b inside every dictionary of a list stored under a.
    if (const auto* list = value.asArray()) {
        for (const auto& element : *list)
            if (!valuePasses(element, path, depth, expression))
                return false;
        return true;
    }
    // Past the last component, whatever value is here is converted by textOf and matched.
    if (depth == path.size())
        return expression.hasMatch(textOf(value));
    const auto* dictionary = value.asDictionary();
    if (!dictionary)
        return true;
    const platform::Value* next = dictionary->get(path[depth]);
    return !next || valuePasses(*next, path, depth + 1, expression);
}

// Splits on every dot and keeps empty pieces: "a.b" gives ["a", "b"], "a." gives ["a", ""] and ""
// gives [""]. For the last piece the count is npos - start, which substr clamps to the rest of the
// text.
std::vector<std::string> splitPath(std::string_view path)
{
    std::vector<std::string> components;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = path.find('.', start);
        components.emplace_back(path.substr(start, dot - start));
        if (dot == std::string_view::npos)
            return components;
        start = dot + 1;
    }
}

// Each setting entry maps a dotted path to a pattern, and the first path whose values fail refuses
// the request. A missing setting, or one that is not a dictionary, allows everything.
bool passesAllowedPatterns(const platform::Dictionary& parameters)
{
    auto patterns = DVASettingsObject(kAllowedPatternsSetting);
    const platform::Dictionary* table = patterns ? patterns->asDictionary() : nullptr;
    if (!table)
        return true;
    platform::Value safe(dva_JSONSafeDictionary(parameters));
    for (const auto& [path, pattern] : *table) {
        const std::string* text = pattern.asString();
        // A pattern that is not a string, or that does not compile, is skipped rather than counted
        // as a refusal.
        auto expression = text ? DVARegularExpressionWithPattern(*text) : std::nullopt;
        if (expression && !valuePasses(safe, splitPath(path), 0, *expression))
            return false;
    }
    return true;
}

} // namespace

// Serializes [adUnitID, fields] compactly. If serialization fails, the bare ad unit ID is returned
// instead.
std::string DVAInterstitialRequestKey::text() const
{
    auto json = DVAJSONStringFromObject(platform::Value(platform::Array{adUnitID, fields}),
                                        platform::JsonStyle::Compact);
    return json.isError() ? adUnitID : json.releaseValue();
}

std::optional<DVAInterstitialRequestKey> DVAInterstitialRequestKey::forRequest(const DVARequest& request,
                                                                               const std::string& adUnitID)
{
    if (adUnitID.empty())
        return std::nullopt;
    auto copy = request.copy();
    if (!copy->cacheable() || isExcluded(adUnitID))
        return std::nullopt;
    auto schemaSetting = DVASettingsObject(kSchemaSetting);
    platform::Array schema =
        schemaSetting && schemaSetting->isArray() ? *schemaSetting->asArray() : defaultSchema();
    auto fieldNamesSetting = DVASettingsObject(kFieldNamesSetting);
    platform::Dictionary fieldNames = fieldNamesSetting && fieldNamesSetting->isDictionary()
                                          ? *fieldNamesSetting->asDictionary()
                                          : defaultFieldNames();
    platform::Dictionary parameters = copy->threadSafeParameters();
    if (!passesAllowedPatterns(parameters))
        return std::nullopt;

    DVAInterstitialRequestKey key{adUnitID, {}};
    // Values are stored under the schema's field name, not under the parameter name. With the
    // defaults, "networkType" reads parameter "net_last" and stores it as "networkType". A field
    // missing from the table is read under its own name. A field mapped to null or to a non-string
    // is skipped, and a parameter the request lacks adds no entry.
    for (const auto& field : schema) {
        const std::string* fieldName = field.asString();
        if (!fieldName)
            continue;
        const platform::Value* parameterName = fieldNames.get(*fieldName);
        const std::string* name = parameterName ? parameterName->asString() : fieldName;
        if (!name)
            continue;
        if (const platform::Value* value = parameters.get(*name))
            key.fields.set(*fieldName, DVAJSONSafeObject(*value));
    }
    return key;
}

} // namespace ads
