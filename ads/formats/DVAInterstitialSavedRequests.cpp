/*
 * Converts the saved interstitial request list to JSON and back. Writing keeps the first
 * kMaxRequests entries in the given order and returns an empty string if serialization fails.
 * Reading accepts only the exact shape that writing produces, and a single malformed entry rejects
 * the whole list.
 */
#include "ads/formats/DVAInterstitialSavedRequests.h"

#include "ads/foundation/DVAJSON.h"

namespace ads {

namespace {

constexpr int64_t kVersion = 1;

std::optional<DVAInterstitialSavedRequest> requestFromValue(const platform::Value& value)
{
    const auto* entry = value.asDictionary();
    // Exactly three keys are allowed, so an entry with extra or missing keys is refused. So is an
    // empty ad unit ID, or a key or parameters value that is not a dictionary.
    if (!entry || entry->size() != 3)
        return std::nullopt;
    const std::string* adUnitID = entry->getString("ad_unit_id");
    const platform::Value* key = entry->get("key");
    const platform::Value* parameters = entry->get("parameters");
    if (!adUnitID || adUnitID->empty() || !key || !key->isDictionary() || !parameters ||
        !parameters->isDictionary())
        return std::nullopt;
    return DVAInterstitialSavedRequest{{*adUnitID, *key->asDictionary()}, *parameters->asDictionary()};
}

} // namespace

std::string
DVAInterstitialSavedRequests::JSONFromRequests(const std::vector<DVAInterstitialSavedRequest>& requests)
{
    platform::Array list;
    for (const auto& request : requests) {
        if (list.size() == kMaxRequests)
            break;
        list.push_back(platform::Dictionary{{"ad_unit_id", request.key.adUnitID},
                                            {"key", request.key.fields},
                                            {"parameters", dva_JSONSafeDictionary(request.parameters)}});
    }
    auto json = DVAJSONStringFromObject(platform::Dictionary{{"version", kVersion}, {"requests", list}},
                                        platform::JsonStyle::Compact);
    return json.isError() ? std::string() : json.releaseValue();
}

std::optional<std::vector<DVAInterstitialSavedRequest>>
DVAInterstitialSavedRequests::requestsFromJSON(std::string_view text)
{
    // The length cap is checked before decoding, so oversized text is never parsed.
    if (text.size() > kMaxTextLength)
        return std::nullopt;
    auto decoded = dva_decodedJSONObject(text);
    if (decoded.isError() || !decoded->isDictionary())
        return std::nullopt;
    const auto& document = *decoded->asDictionary();
    const platform::Value* version = document.get("version");
    const platform::Value* list = document.get("requests");
    // The document may hold only version and requests, and the version must equal kVersion. A list
    // longer than kMaxRequests is refused, not truncated.
    if (document.size() != 2 || !version || version->asInteger() != kVersion || !list || !list->isArray() ||
        list->asArray()->size() > kMaxRequests)
        return std::nullopt;
    std::vector<DVAInterstitialSavedRequest> requests;
    for (const auto& value : *list->asArray()) {
        auto request = requestFromValue(value);
        if (!request)
            return std::nullopt;
        requests.push_back(std::move(*request));
    }
    return requests;
}

} // namespace ads
