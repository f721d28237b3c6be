/*
 * Builds the content ad view on the content ad's asset ids and reads back its ad, null when
 * another format is bound.
 */
#include "ads/native/DVANativeContentAdView.h"

namespace ads {

DVANativeContentAdView::DVANativeContentAdView(const platform::Rect& frame)
    : DVANativeAdViewBase(frame, DVANativeContentAd::kAssetIDs)
{
}

std::shared_ptr<DVANativeContentAd> DVANativeContentAdView::nativeContentAd() const
{
    return std::dynamic_pointer_cast<DVANativeContentAd>(nativeAdViewPolicy()->nativeAd());
}

} // namespace ads
