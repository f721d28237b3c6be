/*
 * Builds the app-install ad view with that format's asset ids and reads the bound ad back from its
 * policy.
 */
#include "ads/native/DVANativeAppInstallAdView.h"

namespace ads {

DVANativeAppInstallAdView::DVANativeAppInstallAdView(const platform::Rect& frame)
    : DVANativeAdViewBase(frame, DVANativeAppInstallAd::kAssetIDs)
{
}

std::shared_ptr<DVANativeAppInstallAd> DVANativeAppInstallAdView::nativeAppInstallAd() const
{
    // Null when the policy holds an ad of another format.
    return std::dynamic_pointer_cast<DVANativeAppInstallAd>(nativeAdViewPolicy()->nativeAd());
}

} // namespace ads
