/*
 * Serves a mediated native ad's media straight from the adapter's ad; video loading fetches
 * nothing, and the video controller is made once from that same ad.
 */
#include "ads/mediation/DVAMediationNativeAdMediaContent.h"

#include "ads/mediation/DVAMAdapterNativeAd.h"
#include "platform/dispatch/DispatchQueue.h"

namespace ads {

DVAMediationNativeAdMediaContent::DVAMediationNativeAdMediaContent(std::shared_ptr<DVAMAdapterNativeAd> ad)
    : m_ad(std::move(ad)), m_videoController(DVAMediationNativeAdVideoController::create(m_ad))
{
}

void DVAMediationNativeAdMediaContent::loadVideoWithCompletionHandler(Completion completion)
{
    if (!completion)
        return;
    // Posted, not called at once, so the completion never runs inside this call.
    platform::DispatchQueue::main().async([completion = std::move(completion)] { completion(std::nullopt); });
}

platform::ViewSlot* DVAMediationNativeAdMediaContent::mediaView()
{
    return m_ad ? m_ad->mediaView() : nullptr;
}

} // namespace ads
