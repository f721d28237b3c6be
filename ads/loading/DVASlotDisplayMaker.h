#pragma once

// What the slot has the display library make for it: the ad view it renders into, the impression
// monitor that says when its ad counts as seen and the Viewability monitor that samples its ad's view.
// The display library implements it and registers it at start-up; with none registered a slot has no
// ad view and monitors nothing.
//
// Registration and lookup may happen on any thread; everything is made on the main thread.

#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/loading/DVAImpressionMonitoring.h"
#include "ads/loading/DVASlotAdView.h"
#include "ads/loading/DVAViewabilityMonitoring.h"
#include "platform/foundation/Geometry.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class View;
}

namespace ads {

class DVASlotDisplayMaker {
public:
    virtual ~DVASlotDisplayMaker() = default;

    // A banner ad view (a DVASlotAdView); null when no web view can be made.
    virtual std::unique_ptr<platform::View> makeSlotAdView(const platform::Rect& frame) = 0;
    // The same, its web view built from a settings dictionary of its owner's (keys as the SDK core
    // delivers them for each use of web views) instead of the banner's.
    virtual std::unique_ptr<platform::View> makeSlotAdViewWithWebViewSettings(const platform::Rect& frame,
                                                                              const platform::Dictionary*)
    {
        return makeSlotAdView(frame);
    }

    // Watches the view by the ad's impression definition; null makes the slot count no impression of
    // its own.
    virtual std::unique_ptr<DVAImpressionMonitoring> makeImpressionMonitor(platform::View&,
                                                                           int64_t /*impressionDefinition*/)
    {
        return nullptr;
    }

    // The format names the kind of ad ("banner_mb", "interstitial_mb"); the configuration is the ad
    // response's, passed through to the state. Null makes the slot measure nothing.
    virtual std::unique_ptr<DVAViewabilityMonitoring>
    makeViewabilityMonitor(platform::View&, const std::string& /*adFormat*/,
                           const std::optional<platform::Dictionary>& /*viewabilityConfiguration*/)
    {
        return nullptr;
    }
};

inline void DVARegisterSlotDisplayMaker(std::shared_ptr<DVASlotDisplayMaker> maker)
{
    DVANeighbourRegistration<DVASlotDisplayMaker>::set(std::move(maker));
}

inline std::shared_ptr<DVASlotDisplayMaker> DVARegisteredSlotDisplayMaker()
{
    return DVANeighbourRegistration<DVASlotDisplayMaker>::get();
}

} // namespace ads
