#pragma once

// Carries the messages by which an ad's page reports and opens clicks: "click" (pings the click
// address, opens nothing), "unconfirmedClick" (told to the ad view's delegate), "open" with its kind
// in "a" (the browser, a web app, an MRAID expand, the store sheet, another app, a deep link, the
// in-app browser; an unknown or missing kind opens another app) and "fetchAppStore". Whether an
// opening is allowed (scheme list, user gesture) is the opener's decision, not the page's.
//
// Made by the ad-view delegate with its opener, which it holds weakly. Main thread only.

#include "ads/core/DVADMSGHandler.h"
#include "ads/core/DVADMSGOpener.h"

namespace ads {

class DVAOpenerDMSGHandler final : public DVADMSGHandler {
public:
    explicit DVAOpenerDMSGHandler(platform::WeakPtr<DVADMSGOpener> opener) : m_opener(opener) {}

    DVADMSGOpener* opener() const { return m_opener.get(); }

    // The interface-orientation mask of the "o" argument: "p" portrait, "l" landscape, "c" the family
    // of the current status-bar orientation, anything else all four.
    static unsigned orientationMaskFromParameters(const platform::Dictionary&);
    // Whether "custom_close" is "1".
    static bool usesCustomCloseFromParameters(const platform::Dictionary&);

protected:
    const ActionTable* actionBlockDictionary() const override;

private:
    void adViewDidReceiveClickNotification(DVADMSGAdView*, const platform::Dictionary&);
    void adViewDidReceiveUnconfirmedClickNotification(DVADMSGAdView*, const platform::Dictionary&);
    void adViewDidReceiveOpenNotification(DVADMSGAdView*, const platform::Dictionary&);
    void adViewFetchInAppStore(DVADMSGAdView*, const platform::Dictionary&);
    void adViewActionOpenInAppStore(DVADMSGAdView*, const platform::Dictionary&);
    void adViewActionOpenBrowser(DVADMSGAdView*, const platform::Dictionary&);
    void adViewActionOpenWebApp(DVADMSGAdView*, const platform::Dictionary&);
    void adViewActionExpand(DVADMSGAdView*, const platform::Dictionary&);
    void adViewActionOpenApp(DVADMSGAdView*, const platform::Dictionary&);
    void adViewActionOpenAppLink(DVADMSGAdView*, const platform::Dictionary&);
    void adViewActionOpenInlineSafari(DVADMSGAdView*, const platform::Dictionary&);

    platform::WeakPtr<DVADMSGOpener> m_opener;
};

} // namespace ads
