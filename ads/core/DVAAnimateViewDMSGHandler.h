#pragma once

// Carries "animateViews": the page moves the native video's box and a store sheet shown inside the ad
// ("animations", JSON text of animation records), over "animation_duration_ms" (clamped), and hears
// "animation" {"action": "completed", "request_id", "animation_enabled"} when the animation is over.
// Without "request_id" nothing happens. A store record first shows its product's sheet inside the ad
// view, replacing the one shown; when that sheet goes, the page hears "in_app_store" {"request_id",
// "action": "dismissed"} under the record's own request id, when it gave one.
//
// Made by the ad-view delegate; owns the sheet it shows. Main thread only.

#include "ads/core/DVAAnimationData.h"
#include "ads/core/DVADMSGHandler.h"
#include "ads/core/DVAStoreKitProductInlineRendering.h"

#include <memory>
#include <vector>

namespace ads {

class DVAAnimateViewDMSGHandler final : public platform::Weakable, public DVADMSGHandler {
protected:
    const ActionTable* actionBlockDictionary() const override;

private:
    void adViewDidReceiveAnimateViewNotification(DVADMSGAdView*, const platform::Dictionary&);
    void prepareAdViewAnimations(DVADMSGAdView&, const std::vector<DVAAnimationData::Record>&);
    void performAdViewAnimations(DVADMSGAdView&, const std::vector<DVAAnimationData::Record>&);
    void renderStoreKitProductInlineWithAdViewAnimationData(DVADMSGAdView&,
                                                            const DVAStoreKitProductAnimationData&);
    void resizeRendererToFrame(const platform::Rect&);

    std::shared_ptr<DVAStoreKitProductInlineRendering> m_inlineStoreKitProductRenderer;
};

} // namespace ads
