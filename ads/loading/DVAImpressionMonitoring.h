#pragma once

// What the slot needs of an impression monitor: watch the view an ad is shown in and say once when
// the ad counts as seen, by the ad's impression definition. The display library, which samples view
// geometry, makes monitors through DVASlotDisplayMaker.
//
// Monitors are made, started and report on the main thread. A monitor holds its view and its
// delegate weakly and stops once either goes away.

#include "platform/foundation/WeakPtr.h"

#include <cstdint>
#include <memory>

namespace platform {
class View;
}

namespace ads {

class DVAImpressionMonitoring;

class DVAImpressionMonitoringDelegate {
public:
    virtual void impressionMonitorDidMonitorImpression(DVAImpressionMonitoring&) = 0;

protected:
    ~DVAImpressionMonitoringDelegate() = default;
};

class DVAImpressionMonitoring {
public:
    virtual ~DVAImpressionMonitoring() = default;
    virtual void setDelegate(platform::WeakPtr<DVAImpressionMonitoringDelegate>) = 0;
    virtual void startMonitoring() = 0;
};

} // namespace ads
