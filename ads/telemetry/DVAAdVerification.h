#pragma once

// The bridge to the host's measurement library (DVAStubsForOMID.h), when the host carries one and the
// server switch "omid_enabled" is on: it checks that the library speaks the API version the SDK
// does, activates it once and makes one measurement session per HTML ad web view. Without the switch
// or the library there is no bridge, and ads run without measurement.
//
// One per process, made on first use and never destroyed. Any thread; sessions are asked for on the
// main thread, where their web views live.

#include "ads/telemetry/DVAStubsForOMID.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class ClassRegistry;
class WebView;
} // namespace platform

namespace ads {

class DVAAdVerification {
public:
    // The API version the SDK speaks, as the library is told it.
    static constexpr const char* kOMIDAPIVersion = "{\"v\":\"1.1.2\",\"a\":\"1\"}";
    static constexpr const char* kPartnerName = "Doruva";

    // Null unless the switch is on (read at every call) and the library was found, compatible and
    // activated when the bridge was first asked for; a failure is not retried.
    static DVAAdVerification* sharedInstance();
    static void resetForTesting();

    static std::unique_ptr<DVAAdVerification> create(const platform::ClassRegistry&);

    // Sent with ad requests as "omid_v".
    const std::string& OMIDVersion() const { return m_versionString; }
    // A session measuring the web view, or null when the library refuses a step.
    DVAOMIDObject adSessionForWebView(platform::WebView&) const;
    DVAOMIDObject adEventsForSession(const DVAOMIDObject& session) const;

private:
    DVAAdVerification() = default;

    std::string m_versionString;
    std::unique_ptr<DVAStubsForOMIDAdSessionContext> m_contextClass;
    std::unique_ptr<DVAStubsForOMIDAdSessionConfiguration> m_configurationClass;
    std::unique_ptr<DVAStubsForOMIDAdSession> m_sessionClass;
    std::unique_ptr<DVAStubsForOMIDAdEvents> m_adEventsClass;
    DVAOMIDObject m_partner;
};

} // namespace ads
