/*
 * Reads one ad-network entry of a mediation response into a DVAMAdNetworkConfig and picks the
 * adapter class that will serve it. initWithDictionary() checks the "id", copies the optional
 * sections and the tracking URL lists (each cut to kDVAMMaxTrackingURLs), then calls
 * readAdapterClass(). readAdapterClass() matches the listed names against DVAMAdapterRegistry and
 * records an adapter-list error instead of failing the read. The chosen class is the only state
 * that can change later, when resolveAdNetworkClassForCustomEventWithError() swaps it, so every
 * read and write of it holds m_adapterClassMutex.
 */
#include "ads/mediation/DVAMAdNetworkConfig.h"

#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVASettings.h"
#include "ads/mediation/DVAMAdapterCustomEvents.h"
#include "ads/mediation/DVAMValueReading.h"

#include "platform/foundation/StringUtilities.h"

#include <cmath>

namespace ads {

namespace {

// Nothing when DVAMArrayFor finds no list under "adapters". Otherwise it keeps the text elements
// in order, so ["A", 3, "B"] gives ["A", "B"], and a list with no text gives an empty vector
// rather than nothing.
std::optional<std::vector<std::string>> adapterNamesFor(const platform::Dictionary& dictionary)
{
    auto list = DVAMArrayFor(dictionary, "adapters");
    if (!list)
        return std::nullopt;
    std::vector<std::string> names;
    for (const auto& name : *list)
        if (const auto* text = name.asString())
            names.push_back(*text);
    return names;
}

// The entry's "disable_closable_area" wins over the inlined ad's own unless that one already disables it.
std::optional<platform::Dictionary> adWithClosableAreaOfEntry(std::optional<platform::Dictionary> ad,
                                                              const platform::Dictionary& entry)
{
    const platform::Value* entryFlag = entry.get("disable_closable_area");
    // DVAMBoolValue giving nothing counts as false here, so an absent or unreadable entry flag
    // leaves the ad untouched.
    if (!DVAMBoolValue(entryFlag).value_or(false))
        return ad;
    if (ad && DVAMBoolValue(ad->get("disable_closable_area")).value_or(false))
        return ad;
    // An entry with no inlined ad still gets a dictionary holding only the flag, so ad() becomes
    // non-empty.
    platform::Dictionary result = ad.value_or(platform::Dictionary());
    // Stores the entry's own value as given, not a normalised bool.
    result.set("disable_closable_area", *entryFlag);
    return result;
}

// Seconds from milliseconds; 0 (no limit of the entry's own) for an absent, non-finite or non-positive
// value.
double timeoutFor(const platform::Dictionary& dictionary)
{
    // For example, 2500 gives 2.5 seconds, while -1, 0, NaN or infinity give 0.
    auto milliseconds = DVAMDoubleValue(dictionary.get("ad_network_timeout_millis"));
    if (!milliseconds || !std::isfinite(*milliseconds) || *milliseconds <= 0)
        return 0;
    return *milliseconds / 1000.0;
}

} // namespace

std::optional<platform::Array> DVAMTrackingURLsFor(const platform::Dictionary& dictionary,
                                                   std::string_view key)
{
    // Cuts rather than rejects: a list of 150 templates keeps its first 100, and a missing list
    // stays nothing.
    auto list = DVAMArrayFor(dictionary, key);
    if (list && list->size() > kDVAMMaxTrackingURLs)
        list->resize(kDVAMMaxTrackingURLs);
    return list;
}

platform::ErrorOr<std::shared_ptr<DVAMAdNetworkConfig>>
DVAMAdNetworkConfig::initWithDictionary(const platform::Dictionary& dictionary)
{
    const platform::Value* identifier = dictionary.get("id");
    // A missing or unreadable "id" is the only way the read fails. Every other field is optional.
    if (!identifier)
        return DVARequestErrorWithDescription(
            kDVAErrorMediationDataError,
            "The ZuZid Mediation response was invalid: An ad network config has no network ID.");
    // Text and numbers only: a bool is a number, as the server's JSON library sees it.
    auto networkID = DVAMIdentifierText(identifier);
    if (!networkID)
        return DVARequestErrorWithDescription(
            kDVAErrorMediationDataError,
            "The ZuZid Mediation response was invalid: An ad network config has an invalid network ID.");

    // PrivateTag can only be named inside the class, so outside code cannot build a config without
    // going through this reader.
    auto config = std::make_shared<DVAMAdNetworkConfig>(PrivateTag{});
    config->m_networkID = std::move(*networkID);
    config->m_credentials = DVAMDictionaryFor(dictionary, "data");
    config->m_extras = DVAMDictionaryFor(dictionary, "extras");
    config->m_ad = adWithClosableAreaOfEntry(DVAMDictionaryFor(dictionary, "ad"), dictionary);
    // Unlike "id", a bool "allocation_id" is dropped instead of being turned into number text.
    if (const platform::Value* allocation = dictionary.get("allocation_id");
        allocation && !allocation->isBool())
        config->m_allocationID = DVAMIdentifierText(allocation);
    config->m_impressionURLs = DVAMTrackingURLsFor(dictionary, "imp_urls");
    config->m_clickURLs = DVAMTrackingURLsFor(dictionary, "clickurl");
    config->m_fillURLs = DVAMTrackingURLsFor(dictionary, "fill_urls");
    config->m_videoStartURLs = DVAMTrackingURLsFor(dictionary, "video_start_urls");
    config->m_rewardedUserURLs = DVAMTrackingURLsFor(dictionary, "video_reward_urls");
    // When the setting is off, the complete URLs replace any list read from "video_reward_urls"
    // just above, rather than being added to it.
    if (auto completeURLs = DVAMTrackingURLsFor(dictionary, "video_complete_urls")) {
        if (DVASettingsBool("dvas:x_seconds_rewarded:enable", false))
            config->m_videoCompleteURLs = std::move(completeURLs);
        else
            config->m_rewardedUserURLs = std::move(completeURLs);
    }
    config->m_adapterList = adapterNamesFor(dictionary);
    if (const auto* responseType = dictionary.getString("response_type"))
        config->m_responseType = *responseType;
    config->m_slotSizes = DVAMArrayFor(dictionary, "slot_sizes");
    config->m_timeout = timeoutFor(dictionary);
    // Must run after m_adapterList is filled on the line before, because it reads that list.
    config->readAdapterClass();
    return config;
}

void DVAMAdNetworkConfig::readAdapterClass()
{
    const std::vector<std::string> names = m_adapterList.value_or(std::vector<std::string>());
    std::vector<std::string> oldAPINames;
    std::shared_ptr<const DVAMAdapterClass> chosen;
    auto& registry = DVAMAdapterRegistry::sharedInstance();
    // Takes the first name that is registered, implements the current API and passes
    // classIsAdapterClass. Unregistered names are skipped silently, and old-API names are gathered
    // for the error. Example: [Old, Missing, Good, Later] picks Good and reports Old. Nothing
    // after Good is looked at.
    for (const auto& name : names) {
        auto adapterClass = registry.adapterClassNamed(name);
        if (!adapterClass)
            continue;
        if (!DVAMAdapterRegistry::classImplementsCurrentAdapterAPI(*adapterClass)) {
            oldAPINames.push_back(name);
            continue;
        }
        if (DVAMAdapterRegistry::classIsAdapterClass(*adapterClass)) {
            chosen = std::move(adapterClass);
            break;
        }
    }
    // Read before the move below empties chosen.
    const bool hasClass = chosen != nullptr;
    {
        // Locks because the custom-event resolution may replace the class while another thread
        // reads it.
        platform::MutexLocker lock(m_adapterClassMutex);
        m_adapterClass = std::move(chosen);
    }

    // Takes precedence over the missing-class error. When a class was found, the error is still
    // set, just without the "no valid adapters" suffix.
    if (!oldAPINames.empty()) {
        std::string format =
            oldAPINames.size() == 1
                ? "Ad network adapter %@ implements an old API. Please update the adapter.%@"
                : "Ad network adapters (%@) implement an old API. Please update the adapters.%@";
        m_adapterListError = DVARequestErrorWithDescription(
            kDVAErrorMediationAdapterError,
            DVAFormat(format, {platform::joined(oldAPINames, ", "),
                               hasClass ? "" : " No valid adapters found for this ad network."}));
        return;
    }
    // With no names listed, this error carries an empty message.
    if (!hasClass)
        m_adapterListError = DVARequestErrorWithDescription(kDVAErrorMediationAdapterError,
                                                            errorMessageForMissingAdapterClasses(names));
}

std::shared_ptr<const DVAMAdapterClass> DVAMAdNetworkConfig::adapterClass() const
{
    // Hands back a copy made under the lock, so the caller keeps the class alive even if a later
    // resolution swaps it.
    platform::MutexLocker lock(m_adapterClassMutex);
    return m_adapterClass;
}

std::optional<std::string> DVAMAdNetworkConfig::adapterClassName() const
{
    auto adapterClass = this->adapterClass();
    return adapterClass ? std::optional(adapterClass->name) : std::nullopt;
}

bool DVAMAdNetworkConfig::resolveAdNetworkClassForCustomEventWithError(
    std::optional<platform::Error>& error) const
{
    platform::MutexLocker lock(m_adapterClassMutex);
    // After one successful swap the class name is no longer the custom-events one, so a repeat
    // call returns false with no error.
    if (!m_adapterClass || m_adapterClass->name != DVAMAdapterCustomEvents::kClassName)
        return false;
    const std::string* className = m_credentials ? m_credentials->getString("class_name") : nullptr;
    // An absent, non-text or empty name keeps the custom-events class in place.
    if (!className || className->empty()) {
        error = DVARequestErrorWithDescription(kDVAErrorMediationAdapterError,
                                               "Custom event adapter class name is empty.");
        return false;
    }
    // Cleared before the lookup so that both failures below leave the entry with no class.
    m_adapterClass = nullptr;
    auto named = DVAMAdapterRegistry::sharedInstance().adapterClassNamed(*className);
    if (!named) {
        error = DVARequestErrorWithDescription(kDVAErrorMediationAdapterError,
                                               errorMessageForMissingAdapterClasses({*className}));
        return false;
    }
    if (!DVAMAdapterRegistry::classIsAdapterClass(*named)) {
        error = DVARequestErrorWithDescription(
            kDVAErrorMediationAdapterError,
            DVAFormat("Class %@ does not conforms to mediation protocols.", {*className}));
        return false;
    }
    m_adapterClass = std::move(named);
    return true;
}

std::optional<std::string> DVAMAdNetworkConfig::publisherID() const
{
    const std::string* publisherID = m_credentials ? m_credentials->getString("pubid") : nullptr;
    return publisherID ? std::optional(*publisherID) : std::nullopt;
}

std::string DVAMAdNetworkConfig::errorMessageForMissingAdapterClasses(const std::vector<std::string>& names)
{
    // Names are joined with "," and no space, unlike the old-API list, which uses ", ".
    if (names.empty())
        return "";
    return DVAFormat(
        "Cannot find an ad network adapter with the name(s): %@. Remember to link all required ad "
        "network adapters and SDKs, and set -ObjC in the 'Other Linker Flags' setting of your "
        "build target.",
        {platform::joined(names, ",")});
}

std::string DVAMAdNetworkConfig::description() const
{
    // Prefers the pubid text, falls back to the credentials' own description, and uses "(null)"
    // when neither exists.
    std::string data;
    if (auto publisher = publisherID())
        data = *publisher;
    else if (m_credentials)
        data = platform::Value(*m_credentials).description();
    else
        data = "(null)";
    return DVAFormat("networkID:%@ adapter:%@ data:%@",
                     {m_networkID, adapterClassName().value_or("(null)"), data});
}

} // namespace ads
