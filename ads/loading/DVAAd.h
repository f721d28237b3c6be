#pragma once

// One ad response: the creative (HTML with its base URL, or a URL to fetch it from), its size, the
// tracking URLs pinged on impression and click, and the flags that steer rendering. The fetcher fills
// an empty ad from response headers; the SDK core's answer and debug extras make one from an ad JSON
// dictionary, where every field is type-checked and a field of the wrong type is ignored. The slot
// owns the ad while it is shown. Not locked: main thread only.

#include "ads/core/DVAAdReward.h"
#include "ads/foundation/DVAOrientation.h"
#include "ads/foundation/DVAStatisticDictionary.h"
#include "ads/loading/DVAAdMediationDelegate.h"
#include "ads/loading/DVAAdResponseType.h"
#include "ads/loading/DVASafeBrowsingReporter.h"
#include "platform/foundation/Geometry.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/WeakPtr.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ads {

// Caps on what a response may make an ad keep.
inline constexpr std::size_t kDVAAdMaxCreativeLength = 4 * 1024 * 1024;
inline constexpr std::size_t kDVAAdMaxURLsPerSet = 100;
inline constexpr std::size_t kDVAAdMaxRedirects = 20;

class DVAAd {
public:
    // A set of tracking URLs: duplicates collapse, order is not kept.
    using URLSet = std::map<std::string, platform::URL>;

    DVAAd();
    virtual ~DVAAd() = default;
    DVAAd(const DVAAd&) = delete;
    DVAAd& operator=(const DVAAd&) = delete;

    static std::unique_ptr<DVAAd> initWithDictionary(const platform::Dictionary& dictionary);

    // The ad's own statistics (fetch, load and click times, click counts); they report to the
    // application's statistics, which send them with a later request.
    const std::shared_ptr<DVAStatisticDictionary>& statistics() const { return m_statistics; }

    const std::optional<std::string>& adHTML() const { return m_adHTML; }
    void setAdHTML(std::optional<std::string> html) { m_adHTML = std::move(html); }
    const std::optional<platform::URL>& adBaseURL() const { return m_adBaseURL; }
    void setAdBaseURL(std::optional<platform::URL> url) { m_adBaseURL = std::move(url); }
    const std::optional<platform::URL>& adURL() const { return m_adURL; }
    void setAdURL(std::optional<platform::URL> url) { m_adURL = std::move(url); }
    const platform::Value& originalRequest() const { return m_originalRequest; }
    void setOriginalRequest(platform::Value request) { m_originalRequest = std::move(request); }
    const platform::Array& redirects() const { return m_redirects; }
    // Appended by the fetcher as it follows them; beyond the cap they are not kept.
    void addRedirect(platform::Value redirect);
    const std::optional<platform::Dictionary>& responseHeaders() const { return m_responseHeaders; }
    void setResponseHeaders(std::optional<platform::Dictionary> headers)
    {
        m_responseHeaders = std::move(headers);
    }
    const std::optional<platform::Dictionary>& viewabilityConfigurations() const
    {
        return m_viewabilityConfigurations;
    }
    void setViewabilityConfigurations(std::optional<platform::Dictionary> configurations)
    {
        m_viewabilityConfigurations = std::move(configurations);
    }
    int64_t impressionDefinition() const { return m_impressionDefinition; }
    void setImpressionDefinition(int64_t definition) { m_impressionDefinition = definition; }
    DVAAdResponseType responseType() const { return m_responseType; }
    void setResponseType(DVAAdResponseType type) { m_responseType = type; }
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled) { m_scrollEnabled = enabled; }
    platform::Size size() const { return m_size; }
    void setSize(platform::Size size) { m_size = size; }
    bool isFluid() const { return m_fluid; }
    void setFluid(bool fluid) { m_fluid = fluid; }
    // Seconds; the server's refresh rate.
    double reloadInterval() const { return m_reloadInterval; }
    void setReloadInterval(double seconds) { m_reloadInterval = seconds; }
    uint32_t supportedOrientations() const { return m_supportedOrientations; }
    void setSupportedOrientations(uint32_t mask) { m_supportedOrientations = mask; }
    const std::optional<std::string>& debugDialogString() const { return m_debugDialogString; }
    void setDebugDialogString(std::optional<std::string> text) { m_debugDialogString = std::move(text); }
    const std::optional<std::string>& customAdSizeString() const { return m_customAdSizeString; }
    void setCustomAdSizeString(std::optional<std::string> text) { m_customAdSizeString = std::move(text); }
    double croppedContentThreshold() const { return m_croppedContentThreshold; }
    void setCroppedContentThreshold(double threshold) { m_croppedContentThreshold = threshold; }
    bool hasAdNetworkJavaScript() const { return m_hasAdNetworkJavaScript; }
    const std::optional<platform::URL>& adNetworkPassbackURL() const { return m_adNetworkPassbackURL; }
    const std::optional<std::string>& DWSQueryID() const { return m_DWSQueryID; }
    void setDWSQueryID(std::optional<std::string> queryID) { m_DWSQueryID = std::move(queryID); }
    const std::optional<std::string>& debugSignalInformation() const { return m_debugSignalInformation; }
    void setDebugSignalInformation(std::optional<std::string> text)
    {
        m_debugSignalInformation = std::move(text);
    }
    // The server's request for a report of what the ad loads; none when it asked for none.
    const std::shared_ptr<const DVASafeBrowsingReporter>& safeBrowsingReporter() const
    {
        return m_safeBrowsingReporter;
    }
    void setSafeBrowsingReporter(std::shared_ptr<const DVASafeBrowsingReporter> reporter)
    {
        m_safeBrowsingReporter = std::move(reporter);
    }
    const std::optional<std::string>& adUnitID() const { return m_adUnitID; }
    void setAdUnitID(std::optional<std::string> adUnitID) { m_adUnitID = std::move(adUnitID); }
    const std::optional<DVAAdReward>& reward() const { return m_reward; }
    void setReward(std::optional<DVAAdReward> reward) { m_reward = std::move(reward); }
    bool customCloseBlocked() const { return m_customCloseBlocked; }
    void setCustomCloseBlocked(bool blocked) { m_customCloseBlocked = blocked; }
    bool closableAreaDisabled() const { return m_closableAreaDisabled; }
    void setClosableAreaDisabled(bool disabled) { m_closableAreaDisabled = disabled; }
    const std::optional<bool>& renderTestAdLabel() const { return m_renderTestAdLabel; }
    void setRenderTestAdLabel(std::optional<bool> render) { m_renderTestAdLabel = render; }
    bool isSelfMediated() const { return m_isSelfMediated; }
    void setIsSelfMediated(bool selfMediated) { m_isSelfMediated = selfMediated; }
    // Upper-case UUID text.
    const std::optional<std::string>& requestIdentifier() const { return m_requestIdentifier; }
    void setRequestIdentifier(std::optional<std::string> identifier)
    {
        m_requestIdentifier = std::move(identifier);
    }
    // The owner the mediation waterfall asks for connectors while it mediates this ad; held weakly.
    DVAAdMediationDelegate* mediationDelegate() const { return m_mediationDelegate.get(); }
    void setMediationDelegate(platform::WeakPtr<DVAAdMediationDelegate> delegate)
    {
        m_mediationDelegate = delegate;
    }

    const URLSet& clickURLs() const { return m_clickURLs; }
    const URLSet& impressionURLs() const { return m_impressionURLs; }
    const URLSet& downloadedImpressionURLs() const { return m_downloadedImpressionURLs; }
    const URLSet& manualImpressionURLs() const { return m_manualImpressionURLs; }
    // Only web URLs are kept, up to the cap of a set.
    void addClickURLsFromArray(const std::vector<platform::URL>& urls);
    void addImpressionURLsFromArray(const std::vector<platform::URL>& urls);
    void addDownloadedImpressionURLsFromArray(const std::vector<platform::URL>& urls);
    void addManualImpressionURLsFromArray(const std::vector<platform::URL>& urls);

    // Clicks ping the same URLs every time; the impression sets empty as they are pinged, so each
    // impression counts once.
    // Click and impression URLs are tied to the analytics library's ad event id when it is there.
    void pingClickURLs();
    void pingImpressionURLs();
    void pingDownloadedImpressionURLs();
    void pingManualImpressionURLs();
    // Only the first call sends.
    void pingDebugSignal();

protected:
    // Subclasses read their own fields after the base's.
    virtual void readDictionary(const platform::Dictionary& dictionary);

    template<typename Ad>
    static std::unique_ptr<Ad> makeFromDictionary(const platform::Dictionary& dictionary)
    {
        auto ad = std::make_unique<Ad>();
        static_cast<DVAAd&>(*ad).readDictionary(dictionary);
        return ad;
    }

private:
    void readCreative(const platform::Dictionary& dictionary);
    void readTrackingURLs(const platform::Dictionary& dictionary);

    std::shared_ptr<DVAStatisticDictionary> m_statistics;
    std::optional<std::string> m_adHTML;
    std::optional<platform::URL> m_adBaseURL;
    std::optional<platform::URL> m_adURL;
    platform::Value m_originalRequest;
    platform::Array m_redirects;
    std::optional<platform::Dictionary> m_responseHeaders;
    std::optional<platform::Dictionary> m_viewabilityConfigurations;
    int64_t m_impressionDefinition{0};
    DVAAdResponseType m_responseType{DVAAdResponseType::Failure};
    bool m_scrollEnabled{true};
    platform::Size m_size{};
    bool m_fluid{false};
    double m_reloadInterval{0};
    uint32_t m_supportedOrientations{kDVAOrientationMaskAny};
    std::optional<std::string> m_debugDialogString;
    std::optional<std::string> m_customAdSizeString;
    double m_croppedContentThreshold{10000.0};
    bool m_hasAdNetworkJavaScript{false};
    std::optional<platform::URL> m_adNetworkPassbackURL;
    std::optional<std::string> m_DWSQueryID;
    std::optional<std::string> m_debugSignalInformation;
    std::shared_ptr<const DVASafeBrowsingReporter> m_safeBrowsingReporter;
    std::optional<std::string> m_adUnitID;
    std::optional<DVAAdReward> m_reward;
    bool m_customCloseBlocked{false};
    bool m_closableAreaDisabled{false};
    std::optional<bool> m_renderTestAdLabel;
    bool m_isSelfMediated{false};
    std::optional<std::string> m_requestIdentifier;
    platform::WeakPtr<DVAAdMediationDelegate> m_mediationDelegate;
    URLSet m_clickURLs;
    URLSet m_impressionURLs;
    URLSet m_downloadedImpressionURLs;
    URLSet m_manualImpressionURLs;
    bool m_debugSignalSent{false};
};

// An ad carried in a dictionary as an object, as a request's "_ad" extra holds the ad a slot is to
// render instead of fetching one.
inline constexpr const char* kDVAAdValueTypeName = "DVAAd";

inline platform::Value DVAAdValue(std::shared_ptr<DVAAd> ad)
{
    return platform::Value(platform::ObjectReference{std::move(ad), kDVAAdValueTypeName});
}

// Null when the value carries no ad object.
inline std::shared_ptr<DVAAd> DVAAdFromValue(const platform::Value& value)
{
    return value.objectOfType<DVAAd>(kDVAAdValueTypeName);
}

} // namespace ads
