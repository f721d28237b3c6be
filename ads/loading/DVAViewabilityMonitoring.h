#pragma once

// What the slot needs of a Viewability monitor: the last sample of its ad's view, and the Viewability
// state built from it that the slot sends to the Viewability script after each sample. The display
// library, which samples view geometry, makes monitors through DVASlotDisplayMaker.
//
// Monitors are made, driven and report on the main thread. A monitor holds its view and its delegate
// weakly and stops sampling once either goes away.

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

} // namespace ads
