/*
 * Each static operation posts one named notification on the default center, with the adapter's ad
 * as the notification's object, through a single helper. Observers pick out the events for their
 * own ad by that object.
 */
#include "ads/mediation/DVAMediatedNativeAdNotificationSource.h"

#include "platform/foundation/NotificationCenter.h"

namespace ads {

namespace {

void post(const char* name, const DVAMAdapterNativeAd& ad)
{
    // The object is the ad's address, so observers match it by identity. No other data goes with
    // the notification.
    platform::NotificationCenter::defaultCenter().post(name, &ad);
}

} // namespace

void DVAMediatedNativeAdNotificationSource::mediatedNativeAdDidRecordImpression(const DVAMAdapterNativeAd& ad)
{
    post(kDVAMediatedNativeAdDidRecordImpressionNotification, ad);
}

void DVAMediatedNativeAdNotificationSource::mediatedNativeAdDidRecordClick(const DVAMAdapterNativeAd& ad)
{
    post(kDVAMediatedNativeAdDidRecordClickNotification, ad);
}

void DVAMediatedNativeAdNotificationSource::mediatedNativeAdWillPresentScreen(const DVAMAdapterNativeAd& ad)
{
    post(kDVAMediatedNativeAdWillPresentScreenNotification, ad);
}

void DVAMediatedNativeAdNotificationSource::mediatedNativeAdWillDismissScreen(const DVAMAdapterNativeAd& ad)
{
    post(kDVAMediatedNativeAdWillDismissScreenNotification, ad);
}

void DVAMediatedNativeAdNotificationSource::mediatedNativeAdDidDismissScreen(const DVAMAdapterNativeAd& ad)
{
    post(kDVAMediatedNativeAdDidDismissScreenNotification, ad);
}

void DVAMediatedNativeAdNotificationSource::mediatedNativeAdWillLeaveApplication(
    const DVAMAdapterNativeAd& ad)
{
    post(kDVAMediatedNativeAdWillLeaveApplicationNotification, ad);
}

void DVAMediatedNativeAdNotificationSource::mediatedNativeAdDidPlayVideo(const DVAMAdapterNativeAd& ad)
{
    post(kDVAMediatedNativeAdDidPlayVideoNotification, ad);
}

void DVAMediatedNativeAdNotificationSource::mediatedNativeAdDidPauseVideo(const DVAMAdapterNativeAd& ad)
{
    post(kDVAMediatedNativeAdDidPauseVideoNotification, ad);
}

void DVAMediatedNativeAdNotificationSource::mediatedNativeAdDidEndVideoPlayback(const DVAMAdapterNativeAd& ad)
{
    post(kDVAMediatedNativeAdDidEndVideoPlaybackNotification, ad);
}

} // namespace ads
