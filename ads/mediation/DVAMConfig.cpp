/*
 * Builds a DVAMConfig from a decoded mediation response. The constructor takes the time limits
 * from the settings store, then parseConfig reads the response-wide settings, the token, the
 * capped list of network entries and the default sizes, handing each entry to DVAMAdNetworkConfig.
 * A value of the wrong type leaves its default; only a missing or non-list "ad_networks" or a
 * failing entry turns the whole response into an error.
 */
#include "ads/mediation/DVAMConfig.h"

#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAValueHelpers.h"
#include "ads/mediation/DVAMValueReading.h"

#include <cmath>

namespace ads {

namespace {

// Refresh intervals of this many seconds or more count as no refresh.
constexpr double kRefreshIntervalLimit = 30000.0;

// A value that is text (a number is taken as its text), as the size keys and the token are kept.
std::optional<std::string> textFor(const platform::Dictionary& dictionary, std::string_view key)
{
    return DVAMIdentifierText(dictionary.get(key));
}

} // namespace

// The settings give the time limits when they hold a positive number, otherwise 10 s each: a
// setting of "6" gives 6, one of -1 gives 10. A positive "ad_network_timeout_millis" in the
// response later replaces both.
DVAMConfig::DVAMConfig(PrivateTag, std::string appKey)
    : m_adNetworkTimeout(DVASettingsPositiveDouble("default_ad_network_timeout", kDefaultAdNetworkTimeout)),
      m_finalAdNetworkTimeout(
          DVASettingsPositiveDouble("default_final_ad_network_timeout", kDefaultAdNetworkTimeout)),
      m_appKey(std::move(appKey))
{
}

platform::ErrorOr<std::shared_ptr<DVAMConfig>>
DVAMConfig::initWithAppKeyConfigDict(std::string appKey, const platform::Dictionary& configDict)
{
    auto config = std::make_shared<DVAMConfig>(PrivateTag{}, std::move(appKey));
    // On failure the half-built config is dropped and the caller only sees the error.
    if (auto error = config->parseConfig(configDict))
        return *error;
    return config;
}

std::optional<platform::Error> DVAMConfig::parseConfig(const platform::Dictionary& configDict)
{
    if (const platform::Value* settings = configDict.get("settings"); settings && settings->isDictionary())
        parseSettingsConfig(*settings->asDictionary());
    m_qdata = textFor(configDict, "qdata");

    const platform::Value* networks = configDict.get("ad_networks");
    if (!networks || !networks->isArray())
        return DVARequestErrorWithDefaultDescription(kDVAErrorMediationDataError);
    for (const auto& entry : *networks->asArray()) {
        const platform::Dictionary* dictionary = entry.asDictionary();
        if (!dictionary)
            continue;
        // The cap is checked before the entry is parsed, so entries past the hundredth are never
        // read and cannot fail the response; skipped non-dictionary entries do not count toward
        // it.
        if (m_adNetworkConfigs.size() == kDVAMMaxAdNetworkConfigs)
            break;
        auto networkConfig = DVAMAdNetworkConfig::initWithDictionary(*dictionary);
        // One entry without a usable network ID fails the whole response, even after earlier
        // entries were read.
        if (networkConfig.isError())
            return networkConfig.releaseError();
        // An entry that lists no adapters at all has nothing to say.
        if (const auto& error = (*networkConfig)->adapterListError();
            error && !error->localizedDescription().empty())
            DVALogger::sharedInstance().logPublicMessage(error->localizedDescription());
        m_adNetworkConfigs.push_back(networkConfig.releaseValue());
    }

    // Reached only when every entry parsed, since an error returns above.
    m_defaultAdSize = textFor(configDict, "default_ad_sz");
    m_defaultSlotSize = textFor(configDict, "default_slot_sz");
    return std::nullopt;
}

void DVAMConfig::parseSettingsConfig(const platform::Dictionary& settings)
{
    if (auto refresh = DVAMDoubleValue(settings.get("refresh")))
        setRefreshInterval(*refresh);
    // A time limit that is zero, negative or not finite would end every network at once: the defaults stay.
    if (auto timeout = DVAMDoubleValue(settings.get("ad_network_timeout_millis"));
        timeout && std::isfinite(*timeout) && *timeout > 0) {
        // Milliseconds to seconds, for both limits alike: 2500 gives 2.5 s, "750" gives 0.75 s.
        m_adNetworkTimeout = *timeout / 1000.0;
        m_finalAdNetworkTimeout = *timeout / 1000.0;
    }
    // Kept only from 0 up to the default 8, so 9 or -1 leave 8 while "3" gives 3.
    if (auto animation = DVAMIntegerValue(settings.get("ad_transition_anim"));
        animation && *animation >= 0 && *animation <= kDefaultBannerAnimationType)
        m_bannerAnimationType = *animation;
    // Each list is absent when its key is not a list, as a single URL string is.
    m_impressionURLs = DVAMTrackingURLsFor(settings, "imp_urls");
    m_downloadedImpressionURLs = DVAMTrackingURLsFor(settings, "downloaded_imp_urls");
    m_clickURLs = DVAMTrackingURLsFor(settings, "click_urls");
    m_noFillURLs = DVAMTrackingURLsFor(settings, "nofill_urls");
    m_rewards = DVAMArrayFor(settings, "rewards");
    // Only a true value sets it; false or a missing key leaves 0.
    if (DVAMBoolValue(settings.get("use_displayed_impression")).value_or(false))
        m_impressionDefinition = 1;
    // Left at false unless the key reads as a boolean, which the text "true" does.
    if (auto attribution = DVAMBoolValue(settings.get("allow_pub_rendered_attribution")))
        m_allowPublisherRenderedAttribution = *attribution;
}

void DVAMConfig::setRefreshInterval(double seconds)
{
    // For example 29999.5 is kept, while 30000, -60 or an infinite value become 0.
    m_refreshInterval =
        std::isfinite(seconds) && seconds > 0 && seconds < kRefreshIntervalLimit ? seconds : 0;
}

std::string DVAMConfig::description() const
{
    // Puts each entry on its own indented line; pop_back drops the last comma, so two networks
    // give "(\n    A,\n    B\n)" and none give "()".
    std::string networks = "(";
    for (const auto& network : m_adNetworkConfigs)
        networks += "\n    " + network->description() + ",";
    if (!m_adNetworkConfigs.empty())
        networks.pop_back();
    networks += m_adNetworkConfigs.empty() ? ")" : "\n)";
    std::string settings = DVAFormat("qdata:%@ refresh:%@ transition:%@",
                                     {m_qdata.value_or("(null)"), DVAStringFromDouble(m_refreshInterval),
                                      std::to_string(m_bannerAnimationType)});
    return DVAFormat("%@:\n%@ ad_networks:%@", {"<DVAMConfig>", settings, networks});
}

} // namespace ads
