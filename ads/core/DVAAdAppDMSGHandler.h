#pragma once

// Carries what a full-screen ad's page sets on its controller: "customClose" (the page draws its own
// close control when "custom_close" is "1") and "setInterstitialProperties" (a transparent background,
// only before the controller is shown). Messages wait until the ad view has a view controller; any
// controller but a full-screen ad app's is left alone. Made by the banner and ad-app delegates; main
// thread only.

#include "ads/core/DVADMSGHandler.h"

namespace ads {

class DVAAdAppDMSGHandler final : public DVADMSGHandler {
public:
    bool shouldBufferNotification(const DVANotification&, DVADMSGAdView*) override;

protected:
    const ActionTable* actionBlockDictionary() const override;

private:
    void adViewConfigureCustomCloseButtonWithArguments(DVADMSGAdView*, const platform::Dictionary&);
    void adViewUpdateInterstitialPropertiesWithArguments(DVADMSGAdView*, const platform::Dictionary&);
};

} // namespace ads
