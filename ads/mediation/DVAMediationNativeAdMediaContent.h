#pragma once

// The media content of a mediated native ad: the adapter's own media view, which needs no loading,
// and a video controller that follows the adapter's video announcements. Shared-owned by the native
// ad that shows it; keeps the adapter's ad. Main thread only.

#include "ads/mediation/DVAMediationNativeAdVideoController.h"
#include "ads/native/DVAMediaContent.h"

#include <memory>

namespace ads {

class DVAMAdapterNativeAd;

class DVAMediationNativeAdMediaContent final : public DVAMediaContentDisplaying {
public:
    explicit DVAMediationNativeAdMediaContent(std::shared_ptr<DVAMAdapterNativeAd> ad);

    // Completes on a later turn of the main loop, without an error.
    void loadVideoWithCompletionHandler(Completion completion) override;
    platform::ViewSlot* mediaView() override;
    std::shared_ptr<DVAVideoControlling> videoController() override { return m_videoController; }

private:
    std::shared_ptr<DVAMAdapterNativeAd> m_ad;
    std::shared_ptr<DVAMediationNativeAdVideoController> m_videoController;
};

} // namespace ads
