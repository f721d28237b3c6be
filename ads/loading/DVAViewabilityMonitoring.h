#pragma once

// What the slot needs of a Viewability monitor: the last sample of its ad's view, and the Viewability
// state built from it that the slot sends to the Viewability script after each sample. The display
// library, which samples view geometry, implements the maker and registers it at start-up; with none
// registered the slot measures nothing.
//
// Registration and lookup may happen on any thread; monitors are made, driven and report on the main
// thread. A monitor holds its view and its delegate weakly and stops sampling once either goes away.

#include "ads/foundation/DVANeighbourRegistration.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class View;
}

namespace ads {

class DVAViewabilityMonitoring;

class DVAViewabilityMonitoringDelegate {
public:
    virtual ~DVAViewabilityMonitoringDelegate() = default;
    virtual void viewabilityMonitorDidRefresh(DVAViewabilityMonitoring&) = 0;
};

class DVAViewabilityMonitoring {
public:
    virtual ~DVAViewabilityMonitoring() = default;
    // Null once the view has gone.
    virtual platform::View* monitoredView() const = 0;
    virtual void setDelegate(std::weak_ptr<DVAViewabilityMonitoringDelegate> delegate) = 0;
    // One sample now.
    virtual void sample() = 0;
    // Samples at the SDK's Viewability interval until stopped.
    virtual void startMonitoring() = 0;
    virtual void stopMonitoring() = 0;
    // {"units": [unit]}: where the ad is and how much of it shows at the last sample, with the ID
    // as "hashCode" and, for an unloaded ad, "doneReasonCode" "u".
    virtual platform::Dictionary viewabilityStateWithIDIsMRAIDEnabledUnloaded(uint64_t viewabilityID,
                                                                              bool isMRAIDEnabled,
                                                                              bool unloaded) = 0;
};

class DVAViewabilityMonitorMaker {
public:
    virtual ~DVAViewabilityMonitorMaker() = default;
    // The format names the kind of ad ("banner_mb", "interstitial_mb"); the configuration is the ad
    // response's, passed through to the state.
    virtual std::unique_ptr<DVAViewabilityMonitoring>
    makeViewabilityMonitor(platform::View& view, const std::string& adFormat,
                           const std::optional<platform::Dictionary>& viewabilityConfiguration) = 0;
};

inline void DVARegisterViewabilityMonitorMaker(std::shared_ptr<DVAViewabilityMonitorMaker> maker)
{
    DVANeighbourRegistration<DVAViewabilityMonitorMaker>::set(std::move(maker));
}

inline std::shared_ptr<DVAViewabilityMonitorMaker> DVARegisteredViewabilityMonitorMaker()
{
    return DVANeighbourRegistration<DVAViewabilityMonitorMaker>::get();
}

} // namespace ads
