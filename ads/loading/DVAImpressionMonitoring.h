#pragma once

// What the slot needs of an impression monitor: watch the view an ad is shown in and say once when
// the ad counts as seen, by the ad's impression definition. The display library, which samples view
// geometry, implements the maker and registers it at start-up; with none registered the slot makes
// no monitor.
//
// Registration and lookup may happen on any thread; monitors are made, started and report on the
// main thread. A monitor holds its view and its delegate weakly and stops once either goes away.

#include "ads/foundation/DVANeighbourRegistration.h"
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

class DVAImpressionMonitorMaker {
public:
    virtual ~DVAImpressionMonitorMaker() = default;
    virtual std::unique_ptr<DVAImpressionMonitoring> makeImpressionMonitor(platform::View& view,
                                                                           int64_t impressionDefinition) = 0;
};

inline void DVARegisterImpressionMonitorMaker(std::shared_ptr<DVAImpressionMonitorMaker> maker)
{
    DVANeighbourRegistration<DVAImpressionMonitorMaker>::set(std::move(maker));
}

inline std::shared_ptr<DVAImpressionMonitorMaker> DVARegisteredImpressionMonitorMaker()
{
    return DVANeighbourRegistration<DVAImpressionMonitorMaker>::get();
}

} // namespace ads
