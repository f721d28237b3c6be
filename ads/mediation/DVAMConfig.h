#pragma once

// A mediation response read for one ad request: the settings that hold for the whole response
// (refresh, time limits, tracking URL templates, the impression definition) and the ad networks to
// try, in the order of the waterfall. Read once; afterwards only the setters below change it. Any
// thread, but not at the same time as a setter.

#include "ads/mediation/DVAMAdNetworkConfig.h"
#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/Value.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ads {

// The most ad networks one response may list; later entries are not read. A waterfall tries its
// networks one by one and reports each one's statistics, so the list is bounded.
inline constexpr std::size_t kDVAMMaxAdNetworkConfigs = 100;

class DVAMConfig final {
    struct PrivateTag {};

public:
    static constexpr int64_t kDefaultBannerAnimationType = 8;
    static constexpr double kDefaultAdNetworkTimeout = 10.0;

    // A code-7 error when "ad_networks" is no list or an entry has no usable network ID. Entries that
    // name no usable adapter stay in the list without an adapter class; their message goes to the
    // public log. Each list of tracking URLs keeps its first kDVAMMaxTrackingURLs templates.
    static platform::ErrorOr<std::shared_ptr<DVAMConfig>>
    initWithAppKeyConfigDict(std::string appKey, const platform::Dictionary& configDict);
    DVAMConfig(PrivateTag, std::string appKey);

    const std::vector<std::shared_ptr<const DVAMAdNetworkConfig>>& adNetworkConfigs() const
    {
        return m_adNetworkConfigs;
    }
    bool allowPublisherRenderedAttribution() const { return m_allowPublisherRenderedAttribution; }
    // Seconds; 0 for no refresh.
    double refreshInterval() const { return m_refreshInterval; }
    // 30000 or more, zero, negative or not finite: no refresh.
    void setRefreshInterval(double seconds);
    int64_t bannerAnimationType() const { return m_bannerAnimationType; }
    void setBannerAnimationType(int64_t type) { m_bannerAnimationType = type; }
    // Seconds each network but the last has to answer, and the last one.
    double adNetworkTimeout() const { return m_adNetworkTimeout; }
    double finalAdNetworkTimeout() const { return m_finalAdNetworkTimeout; }
    // 1: the impression counts when the ad is first seen; 0: when it loads.
    int64_t impressionDefinition() const { return m_impressionDefinition; }
    const std::optional<platform::Array>& impressionURLs() const { return m_impressionURLs; }
    void setImpressionURLs(std::optional<platform::Array> URLs) { m_impressionURLs = std::move(URLs); }
    const std::optional<platform::Array>& downloadedImpressionURLs() const
    {
        return m_downloadedImpressionURLs;
    }
    void setDownloadedImpressionURLs(std::optional<platform::Array> URLs)
    {
        m_downloadedImpressionURLs = std::move(URLs);
    }
    const std::optional<platform::Array>& clickURLs() const { return m_clickURLs; }
    void setClickURLs(std::optional<platform::Array> URLs) { m_clickURLs = std::move(URLs); }
    const std::optional<platform::Array>& noFillURLs() const { return m_noFillURLs; }
    void setNoFillURLs(std::optional<platform::Array> URLs) { m_noFillURLs = std::move(URLs); }
    // The server's opaque token, sent back with every tracking URL.
    const std::optional<std::string>& qdata() const { return m_qdata; }
    void setQdata(std::optional<std::string> qdata) { m_qdata = std::move(qdata); }
    // The ad unit the response is for.
    const std::string& appKey() const { return m_appKey; }
    void setAppKey(std::string appKey) { m_appKey = std::move(appKey); }
    const std::optional<platform::Array>& rewards() const { return m_rewards; }
    void setRewards(std::optional<platform::Array> rewards) { m_rewards = std::move(rewards); }
    // Size texts ("320x50").
    const std::optional<std::string>& defaultSlotSize() const { return m_defaultSlotSize; }
    const std::optional<std::string>& defaultAdSize() const { return m_defaultAdSize; }

    // "<DVAMConfig>:\nqdata:… refresh:… transition:… ad_networks:(…)".
    std::string description() const;

private:
    std::optional<platform::Error> parseConfig(const platform::Dictionary& configDict);
    void parseSettingsConfig(const platform::Dictionary& settings);

    std::vector<std::shared_ptr<const DVAMAdNetworkConfig>> m_adNetworkConfigs;
    bool m_allowPublisherRenderedAttribution{false};
    double m_refreshInterval{0};
    int64_t m_bannerAnimationType{kDefaultBannerAnimationType};
    double m_adNetworkTimeout;
    double m_finalAdNetworkTimeout;
    int64_t m_impressionDefinition{0};
    std::optional<platform::Array> m_impressionURLs;
    std::optional<platform::Array> m_downloadedImpressionURLs;
    std::optional<platform::Array> m_clickURLs;
    std::optional<platform::Array> m_noFillURLs;
    std::optional<std::string> m_qdata;
    std::string m_appKey;
    std::optional<platform::Array> m_rewards;
    std::optional<std::string> m_defaultSlotSize;
    std::optional<std::string> m_defaultAdSize;
};

} // namespace ads
