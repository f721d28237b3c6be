#pragma once

// Carries "forceOrientation": the page of a full-screen ad app asks for "portrait", "landscape" or
// "any", which a controller locked to one family takes only with "override" = "1". Any controller but a
// full-screen ad app's is left alone. Made by the ad-view delegate; main thread only.

#include "ads/core/DVADMSGHandler.h"

namespace ads {

class DVAOrientationDMSGHandler final : public DVADMSGHandler {
protected:
    const ActionTable* actionBlockDictionary() const override;

private:
    void adViewDidReceiveForcedOrientationAction(DVADMSGAdView*, const platform::Dictionary&);
};

} // namespace ads
