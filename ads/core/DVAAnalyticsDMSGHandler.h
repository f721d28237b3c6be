#pragma once

// Carries "logScionEvent": the page names an analytics event ("eventName") and its ad event id
// ("eventId"), both required. The event goes to the app-analytics bridge (when there is one), and an
// impression ("_ai") or a click ("_ac") is also told to the ad view's delegate. Made by the ad-view
// delegate; main thread only.

#include "ads/core/DVADMSGHandler.h"

namespace ads {

class DVAAnalyticsDMSGHandler final : public DVADMSGHandler {
protected:
    const ActionTable* actionBlockDictionary() const override;

private:
    void adViewDidReceiveLogEventNotification(DVADMSGAdView*, const platform::Dictionary&);
};

} // namespace ads
