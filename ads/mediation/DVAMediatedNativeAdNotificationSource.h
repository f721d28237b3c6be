#pragma once

// How an adapter announces the events of its native ad: each posts its notification on the default
// notification center with the adapter's ad as object. The native ad showing it observes the first six
// (impression, click, screen and leave events); the mediation video controller the last three. Classic
// and unified ads announce alike. Any thread: observers that touch state hop to the main loop.

#include "ads/native/DVANativeAdMediation.h"

namespace ads {

class DVAMAdapterNativeAd;

// The first six names live with the native ad that observes them (DVANativeAdMediation.h).
inline constexpr const char* kDVAMediatedNativeAdDidPlayVideoNotification =
    "DVAMediatedNativeAdDidPlayVideoNotification";
inline constexpr const char* kDVAMediatedNativeAdDidPauseVideoNotification =
    "DVAMediatedNativeAdDidPauseVideoNotification";
inline constexpr const char* kDVAMediatedNativeAdDidEndVideoPlaybackNotification =
    "DVAMediatedNativeAdDidEndVideoPlaybackNotification";

class DVAMediatedNativeAdNotificationSource {
public:
    static void mediatedNativeAdDidRecordImpression(const DVAMAdapterNativeAd& ad);
    static void mediatedNativeAdDidRecordClick(const DVAMAdapterNativeAd& ad);
    static void mediatedNativeAdWillPresentScreen(const DVAMAdapterNativeAd& ad);
    static void mediatedNativeAdWillDismissScreen(const DVAMAdapterNativeAd& ad);
    static void mediatedNativeAdDidDismissScreen(const DVAMAdapterNativeAd& ad);
    static void mediatedNativeAdWillLeaveApplication(const DVAMAdapterNativeAd& ad);
    static void mediatedNativeAdDidPlayVideo(const DVAMAdapterNativeAd& ad);
    static void mediatedNativeAdDidPauseVideo(const DVAMAdapterNativeAd& ad);
    static void mediatedNativeAdDidEndVideoPlayback(const DVAMAdapterNativeAd& ad);
};

// Unified ads announce through the same operations.
using DVAMediatedUnifiedNativeAdNotificationSource = DVAMediatedNativeAdNotificationSource;

} // namespace ads
