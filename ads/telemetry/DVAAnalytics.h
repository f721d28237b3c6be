#pragma once

// The bridge to the host's app-analytics library, when the host carries one and the server switch
// "dvas:sai:enabled" is on: ad clicks and impressions become analytics events tied to an ad event id,
// ping URLs learn that id, ad requests carry the app's analytics identifiers, and exposure of an ad
// unit is reported. The library's classes are looked up by name in the class registry
// (DVAStubsForAPAnalytics.h); without them there is no bridge and every helper below passes its input
// through unchanged.
//
// One per process, made on first use and never destroyed. Any thread: the bridge forwards on the
// caller's thread and keeps no state of its own after it is made.

#include "ads/telemetry/DVAStubsForAPAnalytics.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class ClassRegistry;
}

namespace ads {

class DVAAnalytics {
public:
    static constexpr const char* kAdClickEventName = "_ac";
    static constexpr const char* kAdImpressionEventName = "_ai";
    static constexpr const char* kEventOrigin = "am";

    // Null unless the switch is on (read at every call) and the library's required classes were found
    // when the bridge was first asked for; a failed lookup is not retried.
    static DVAAnalytics* sharedInstance();
    static void resetForTesting();

    // Null when the identifiers or the analytics class is missing; the two reporters are optional.
    static std::unique_ptr<DVAAnalytics> create(const platform::ClassRegistry&);

    std::optional<std::string> doruvaAppID() const { return m_identifiers->doruvaAppID(); }
    std::optional<std::string> appInstanceID() const { return m_identifiers->appInstanceID(); }
    std::optional<std::string> adEventID() const { return m_identifiers->adEventID(); }

    // Nothing when neither an id nor parameters are given; "_aeid" carries the id and "_r" marks clicks.
    void logEventWithNameAdEventIDParameters(const std::string& name,
                                             const std::optional<std::string>& adEventID,
                                             const std::optional<platform::Dictionary>& parameters);
    void beginAdUnitExposure(const std::optional<std::string>& adUnitID);
    void endAdUnitExposure(const std::optional<std::string>& adUnitID);
    void setScreenNameScreenClass(const std::optional<std::string>& screenName,
                                  const std::optional<std::string>& screenClass);
    DVAScreenNameAndClass getScreenNameScreenClass() const;

private:
    DVAAnalytics(std::unique_ptr<DVAStubsForAPAIdentifiers>, std::unique_ptr<DVAStubsForAPAnalytics>,
                 std::unique_ptr<DVAStubsForAPAAdExposureReporter>,
                 std::unique_ptr<DVAStubsForAPAScreenViewReporter>);

    std::unique_ptr<DVAStubsForAPAIdentifiers> m_identifiers;
    std::unique_ptr<DVAStubsForAPAnalytics> m_analytics;
    std::unique_ptr<DVAStubsForAPAAdExposureReporter> m_exposureReporter;
    std::unique_ptr<DVAStubsForAPAScreenViewReporter> m_screenViewReporter;
};

// Adds "gmp_app_id", "fbs_aiid" and "fbs_aeid" from the bridge, each only when it gives one.
void DVAAddAnalyticsRequestParameters(platform::Dictionary& parameters);

// Ties ping URLs of the event ("_ai", "_ac") to the bridge's ad event id, logging the event once for
// each URL it rewrites. The result holds each URL once, in no particular order; without a bridge the
// URLs pass unchanged (duplicates merged all the same).
std::vector<platform::URL> DVAAnalyticsRewritePingURL(const std::vector<platform::URL>& urls,
                                                      std::string_view eventName);
// The same for URL strings; strings that make no URL are dropped. Nothing for an empty input.
std::optional<std::vector<std::string>>
DVAAnalyticsRewritePingURLStrings(const std::vector<std::string>& strings, std::string_view eventName);

} // namespace ads
