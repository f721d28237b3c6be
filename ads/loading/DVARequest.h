#pragma once

// The public ad request: the publisher fills its targeting (test devices, keywords, gender, birthday,
// location, child-directed treatment, content URL, request agent, custom targeting, network extras)
// and hands it to a banner view, interstitial or ad loader; the SDK adds format and configuration
// fields. It turns itself into the parameter dictionary the SDK-core script builds the ad URL from,
// and can be rebuilt from that dictionary. ZARRequest adds publisher-provided IDs and category
// exclusions.
//
// Copyable; copies share their network extras objects. Not locked: the publisher must not change a
// request while a load that uses it runs. threadSafeParameters may run on any thread; parameters
// needs the main thread (elsewhere it waits for the main queue). The first request made in the
// process starts the SDK on the main thread.

#include "ads/foundation/DVALocation.h"
#include "ads/loading/DVAExtras.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ads {

class DVAAd;

class DVARequest {
public:
    static constexpr const char* kClassName = "DVARequest";

    DVARequest();
    DVARequest(const DVARequest&) = default;
    DVARequest& operator=(const DVARequest&) = default;
    virtual ~DVARequest() = default;

    // A request rebuilt from the parameters one made: of the request class they name
    // ("_request_object_properties" / "class"), else a DVARequest. Values of the wrong type are
    // skipped one by one.
    static std::unique_ptr<DVARequest> requestWithParameters(const platform::Dictionary& parameters);

    // "zeva-sdk-i-v7.31.0".
    static std::string sdkVersion();

    // A copy of the same class.
    virtual std::unique_ptr<DVARequest> copy() const;
    virtual std::string className() const { return kClassName; }
    std::string description() const;

    const std::vector<std::string>& testDevices() const { return m_testDevices; }
    void setTestDevices(std::vector<std::string> devices) { m_testDevices = std::move(devices); }
    const std::optional<std::vector<std::string>>& keywords() const { return m_keywords; }
    void setKeywords(std::optional<std::vector<std::string>> keywords) { m_keywords = std::move(keywords); }
    const std::optional<std::string>& contentURL() const { return m_contentURL; }
    void setContentURL(std::optional<std::string> url) { m_contentURL = std::move(url); }
    const std::optional<std::string>& requestAgent() const { return m_requestAgent; }
    void setRequestAgent(std::optional<std::string> agent) { m_requestAgent = std::move(agent); }
    // 0 not given, 1 male, 2 female.
    int64_t gender() const { return m_gender; }
    void setGender(int64_t gender) { m_gender = gender; }
    const std::optional<platform::Date>& birthday() const { return m_birthday; }
    void setBirthday(std::optional<platform::Date> birthday) { m_birthday = birthday; }
    // The Gregorian date of those components, at midnight local time.
    void setBirthdayWithMonthDayYear(int month, int day, int year);
    const std::optional<DVALocation>& location() const { return m_location; }
    void setLocation(std::optional<DVALocation> location) { m_location = std::move(location); }
    void setLocationWithLatitudeLongitudeAccuracy(double latitude, double longitude, double accuracy);
    void setLocationWithDescription(std::string description);
    // Nothing when not tagged.
    const std::optional<bool>& childDirectedTreatment() const { return m_childDirectedTreatment; }
    void tagForChildDirectedTreatment(bool childDirected) { m_childDirectedTreatment = childDirected; }
    const platform::Dictionary& customTargeting() const { return m_customTargeting; }
    void setCustomTargeting(platform::Dictionary targeting) { m_customTargeting = std::move(targeting); }

    // Fields the SDK sets.
    const std::optional<platform::Dictionary>& privateMediationExtras() const
    {
        return m_privateMediationExtras;
    }
    void setPrivateMediationExtras(std::optional<platform::Dictionary> extras)
    {
        m_privateMediationExtras = std::move(extras);
    }
    const std::optional<platform::Array>& formatParameters() const { return m_formatParameters; }
    void setFormatParameters(std::optional<platform::Array> parameters)
    {
        m_formatParameters = std::move(parameters);
    }
    // The version of native responses the request can read; 0 for none (the ad loader asks for its
    // own).
    int64_t responseType() const { return m_responseType; }
    void setResponseType(int64_t type) { m_responseType = type; }
    const std::optional<platform::Dictionary>& adConfigurationParameters() const
    {
        return m_adConfigurationParameters;
    }
    void setAdConfigurationParameters(std::optional<platform::Dictionary> parameters)
    {
        m_adConfigurationParameters = std::move(parameters);
    }
    // "pub" for a publisher's own request; the interstitial cache sets "cache".
    const std::string& origin() const { return m_origin; }
    void setOrigin(std::string origin) { m_origin = std::move(origin); }
    bool autoRefresh() const { return m_autoRefresh; }
    void setAutoRefresh(bool autoRefresh) { m_autoRefresh = autoRefresh; }

    // Replaces an earlier extras object of the same class; null is refused with a public log line.
    void registerAdNetworkExtras(std::shared_ptr<DVAAdNetworkExtras> extras);
    std::shared_ptr<DVAAdNetworkExtras> adNetworkExtrasFor(std::string_view className) const;
    void removeAdNetworkExtrasFor(std::string_view className);
    // The DVAExtras parameters. Extras that hold a true "_useOnce" leave the request with this read,
    // so one-time debug extras reach exactly one load.
    std::optional<platform::Dictionary> networkExtrasAdditionalParameters();
    // A plain request whose one-time extras carry the ad and its response headers: the slot that
    // loads it renders that ad instead of fetching one (how a mediation adapter or a rewarded ad
    // hands a slot an ad it already has).
    static DVARequest requestToRenderAdWithHeaders(std::shared_ptr<DVAAd> ad, platform::Dictionary headers);

    std::optional<std::string> genderString() const;
    // "yyyyMMdd" in the local time zone.
    std::optional<std::string> birthdayString() const;
    // Trimmed of white space; nothing when nothing is left.
    std::optional<std::string> contentURLString() const;

    // Whether this device (or "Simulator" on a simulator) is listed in testDevices.
    bool isATestDevice() const;
    virtual platform::Dictionary threadSafeParameters() const;
    // threadSafeParameters and the request signal.
    platform::Dictionary parameters() const;
    // False with extras of another network, or DVAExtras carrying an "_ad".
    virtual bool cacheable() const;

protected:
    // Reads each field of a rebuilt request from its parameters.
    virtual void readParameters(const platform::Dictionary& parameters);

private:
    const DVAExtras* extras() const;
    void addFormatParameters(platform::Dictionary& parameters) const;
    platform::Dictionary requestObjectProperties() const;

    std::vector<std::string> m_testDevices;
    std::optional<std::vector<std::string>> m_keywords;
    std::optional<std::string> m_contentURL;
    std::optional<std::string> m_requestAgent;
    int64_t m_gender{0};
    std::optional<platform::Date> m_birthday;
    std::optional<DVALocation> m_location;
    std::optional<bool> m_childDirectedTreatment;
    platform::Dictionary m_customTargeting;
    std::optional<platform::Dictionary> m_privateMediationExtras;
    std::optional<platform::Array> m_formatParameters;
    int64_t m_responseType{0};
    std::optional<platform::Dictionary> m_adConfigurationParameters;
    std::string m_origin{"pub"};
    bool m_autoRefresh{false};
    std::map<std::string, std::shared_ptr<DVAAdNetworkExtras>, std::less<>> m_networkExtras;
};

class ZARRequest final : public DVARequest {
public:
    static constexpr const char* kClassName = "ZARRequest";

    std::unique_ptr<DVARequest> copy() const override;
    std::string className() const override { return kClassName; }

    const std::optional<std::string>& publisherProvidedID() const { return m_publisherProvidedID; }
    void setPublisherProvidedID(std::optional<std::string> identifier)
    {
        m_publisherProvidedID = std::move(identifier);
    }
    const std::vector<std::string>& categoryExclusions() const { return m_categoryExclusions; }
    void setCategoryExclusions(std::vector<std::string> exclusions)
    {
        m_categoryExclusions = std::move(exclusions);
    }

    platform::Dictionary threadSafeParameters() const override;

protected:
    void readParameters(const platform::Dictionary& parameters) override;

private:
    std::optional<std::string> m_publisherProvidedID;
    std::vector<std::string> m_categoryExclusions;
};

// Once any ZAR banner is given valid ad sizes ("dcs") or resized ("dcr"), every later request of the
// process says so.
void DVANoteValidAdSizesSet();
void DVANoteBannerResized();

} // namespace ads
