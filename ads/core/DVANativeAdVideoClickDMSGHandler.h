#pragma once

// Carries "videoClicked" of a native ad's video: posted as "dva-native-ad-video-click" with the ad view
// as the object and the parameters as the user info, for the native ad that observes it. Main thread
// only.

#include "ads/core/DVADMSGHandler.h"

namespace ads {

class DVANativeAdVideoClickDMSGHandler final : public DVADMSGHandler {
protected:
    const ActionTable* actionBlockDictionary() const override;

private:
    void adViewDidReceiveClickNotification(DVADMSGAdView*, const platform::Dictionary&);
};

inline constexpr const char* kDVANativeAdVideoClickNotification = "dva-native-ad-video-click";

} // namespace ads
