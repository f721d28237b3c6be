#pragma once

// What the dmsg handlers need of the slot an ad belongs to: the click address, the reload timer, the
// MRAID hooks and the slot delegate's app events. The loading library's slot implements it; the
// handlers reach it through the ad's opener and never keep it beyond a message. Main thread only.

#include "ads/core/DVADMSGAdView.h"
#include "platform/foundation/URL.h"

#include <optional>
#include <string>

namespace ads {

class DVADMSGSlot {
public:
    virtual void adWasClicked() = 0;
    // The address a click on `url` goes through.
    virtual platform::URL gestureClickURLWithURL(const platform::URL& url) = 0;

    virtual void setReloadable(bool reloadable) = 0;
    virtual void deactivateReloadTimer() = 0;
    virtual void scheduleAdReloadTimer() = 0;

    // Whether the slot's owner has put it on screen yet (app events wait for that).
    virtual bool hasPlacement() const = 0;
    // Whether the ad view is the slot's own (not an expanded copy of it).
    virtual bool isSlotAdView(const DVADMSGAdView& adView) const = 0;
    virtual bool isInterstitial() const = 0;

    virtual void MRAIDAdDidLoad() = 0;
    // Reports an MRAID error to the creative ("error" event with the message and the action).
    virtual void handleErrorAction(const std::string& message, const std::string& action) = 0;
    virtual void unloadAdView(DVADMSGAdView& adView) = 0;

    // Passed on to the slot delegate when it listens.
    virtual void slotDidChangeAdMetadataWithInfo(const std::string& name, const std::string& info) = 0;
    virtual void slotDidReceiveAppEventWithInfo(const std::string& name,
                                                const std::optional<std::string>& info) = 0;

protected:
    ~DVADMSGSlot() = default;
};

} // namespace ads
