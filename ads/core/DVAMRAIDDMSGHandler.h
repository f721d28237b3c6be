#pragma once

// Carries an MRAID creative's calls into native code: "mraidLoaded" (the slot's own ad view has loaded
// an MRAID creative) and "mraid" with its action in "a": "resize" (with the resize properties),
// "storePicture", "createCalendarEvent" (both refused by the opener with their MRAID errors),
// "setOrientationProperties" (the orientations of a full-screen ad app's controller) and "unload"
// (only while the setting "dvas:mraid:unload" is on). The slot is the opener's at the time of the
// message. Made by the ad-view delegate with its opener, held weakly; main thread only.

#include "ads/core/DVADMSGHandler.h"
#include "ads/core/DVADMSGOpener.h"

namespace ads {

class DVAMRAIDDMSGHandler final : public DVADMSGHandler {
public:
    static constexpr const char* kInvalidOrientationPropertiesMessage =
        "Received invalid orientation properties";

    explicit DVAMRAIDDMSGHandler(platform::WeakPtr<DVADMSGOpener> opener) : m_opener(opener) {}

protected:
    const ActionTable* actionBlockDictionary() const override;

private:
    void adViewDidReceiveMRAIDNotification(DVADMSGAdView*, const platform::Dictionary&);
    void adViewDidReceiveMRAIDLoadNotification(DVADMSGAdView*, const platform::Dictionary&);
    void adViewActionResize(DVADMSGAdView*, const platform::Dictionary&);
    void adViewActionStorePicture(DVADMSGAdView*, const platform::Dictionary&);
    void adViewActionCreateCalendarEvent(DVADMSGAdView*, const platform::Dictionary&);
    void adViewActionSetOrientationProperties(DVADMSGAdView*, const platform::Dictionary&);
    void adViewActionUnload(DVADMSGAdView*, const platform::Dictionary&);

    platform::WeakPtr<DVADMSGOpener> m_opener;
};

} // namespace ads
