/*
 * Builds the view on the unified ad's asset IDs and binds the internal ad of each ad that is set.
 */
#include "ads/native/DVAUnifiedNativeAdView.h"

namespace ads {

DVAUnifiedNativeAdView::DVAUnifiedNativeAdView(const platform::Rect& frame)
    : DVANativeAdViewBase(frame, DVAUnifiedNativeAd::kAssetIDs)
{
}

void DVAUnifiedNativeAdView::setNativeAd(std::shared_ptr<DVAUnifiedNativeAd> nativeAd)
{
    m_nativeAd = std::move(nativeAd);
    // A null ad binds nullptr instead of dereferencing it.
    bindNativeAd(m_nativeAd ? m_nativeAd->internalNativeAd() : nullptr, PointAdAtPolicy::No);
}

} // namespace ads
