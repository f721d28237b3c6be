#pragma once

// What hears about the Viewability measurement of one ad (the slot): the page's visibility answers, and
// each receiver of measurement updates starting and stopping. Two receivers exist: the SDK-core web
// view, whose page measures for every ad it was lent for, and the ad's own page, which asks for
// updates through its ad view's Viewability reporter. Held weakly by both; called on the main thread.

#include <cstdint>

namespace ads {

enum class DVAViewabilityReceiver : uint64_t {
    SDKCoreWebView = 1,
    AdView = 2,
};

class DVAAdViewViewabilityMonitoring {
public:
    virtual ~DVAAdViewViewabilityMonitoring() = default;
    virtual void viewabilityVisibilityChanged(bool visible) = 0;
    // Whether the receiver is accepted; only known receivers are.
    virtual bool viewabilityMonitoringStarted(uint64_t receiver) = 0;
    virtual void viewabilityMonitoringDidStop(uint64_t receiver) = 0;
};

} // namespace ads
