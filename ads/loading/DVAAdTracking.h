#pragma once

// Where the ad model sends what it reports: tracking URLs of impressions and clicks, the one debug
// signal of an ad, pings of blocked-navigation reports and script notifications to the SDK-core page.
// The libraries that own the click trackers, the pinger and the core page implement it and register it
// at start-up; with none registered the reports are dropped. Any thread.

#include "ads/foundation/DVANeighbourRegistration.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

#include <memory>
#include <string>
#include <vector>

namespace ads {

class DVAAdTracking {
public:
    virtual ~DVAAdTracking() = default;
    virtual void trackURLs(const std::vector<platform::URL>& urls) = 0;
    virtual void sendDebugSignal(const std::string& adSlotPath, const std::string& debugData) = 0;
    // Once, with no retry and nobody waiting for the answer.
    virtual void pingURLString(const std::string& urlString) = 0;
    virtual void postJavaScriptNotificationUserInfo(const std::string& name,
                                                    const platform::Dictionary& userInfo) = 0;
};

inline void DVARegisterAdTracking(std::shared_ptr<DVAAdTracking> tracking)
{
    DVANeighbourRegistration<DVAAdTracking>::set(std::move(tracking));
}

inline std::shared_ptr<DVAAdTracking> DVARegisteredAdTracking()
{
    return DVANeighbourRegistration<DVAAdTracking>::get();
}

} // namespace ads
