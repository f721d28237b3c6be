#pragma once

// Carries the page's housekeeping messages: "httpTrack" (pings a tracking URL once), "log" (a line in
// the SDK log), "touch" (the touch signal of later clicks), "vibrate", "canOpenURLs" (answered to the
// page as "openableURLs") and "close" (a full-screen ad gives the screen back). Made by the ad-view
// delegate; main thread only.

#include "ads/core/DVADMSGHandler.h"

namespace ads {

class DVADefaultDMSGHandler final : public DVADMSGHandler {
public:
    // Addresses beyond this many in one "canOpenURLs" are not asked about.
    static constexpr std::size_t kMaximumCanOpenURLs = 32;

protected:
    const ActionTable* actionBlockDictionary() const override;

private:
    void adViewDidReceiveTrackHTTPNotification(DVADMSGAdView*, const platform::Dictionary&);
    void adViewDidReceiveLogNotification(DVADMSGAdView*, const platform::Dictionary&);
    void adViewDidReceiveTouchNotification(DVADMSGAdView*, const platform::Dictionary&);
    void adViewDidReceiveVibrateNotification(DVADMSGAdView*, const platform::Dictionary&);
    void adViewDidReceiveCanOpenURLsNotification(DVADMSGAdView*, const platform::Dictionary&);
    void adViewDidReceiveCloseNotification(DVADMSGAdView*, const platform::Dictionary&);
};

} // namespace ads
