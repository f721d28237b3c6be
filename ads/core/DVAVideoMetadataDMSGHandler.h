#pragma once

// Carries "videoMeta": the state of a video the page plays itself, written to the ad view's video
// controller. Main thread only.

#include "ads/core/DVADMSGHandler.h"

namespace ads {

class DVAVideoMetadataDMSGHandler final : public DVADMSGHandler {
protected:
    const ActionTable* actionBlockDictionary() const override;

private:
    void adViewDidReceiveVideoMetadataAction(DVADMSGAdView*, const platform::Dictionary&);
};

} // namespace ads
