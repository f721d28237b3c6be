/*
 * Tracks a mediated ad's video state from the adapter's notifications and tells the delegate of
 * each change. create() builds the controller, then subscribes only when the ad reports video.
 * Each notice hops to the main queue before setVideoPlaybackState() records it and calls one
 * delegate method.
 */
#include "ads/mediation/DVAMediationNativeAdVideoController.h"

#include "ads/mediation/DVAMAdapterNativeAd.h"
#include "ads/mediation/DVAMediatedNativeAdNotificationSource.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/MainThread.h"

namespace ads {

std::shared_ptr<DVAMediationNativeAdVideoController>
DVAMediationNativeAdVideoController::create(std::shared_ptr<DVAMAdapterNativeAd> ad)
{
    // Subscribing needs weak_from_this(), which only works once a shared_ptr owns the object, so
    // it cannot happen inside the constructor.
    auto controller = std::make_shared<DVAMediationNativeAdVideoController>(PrivateTag{}, std::move(ad));
    if (controller->m_hasVideoContent)
        controller->observeVideoNotifications();
    return controller;
}

DVAMediationNativeAdVideoController::DVAMediationNativeAdVideoController(
    PrivateTag, std::shared_ptr<DVAMAdapterNativeAd> ad)
    : m_ad(std::move(ad)), m_hasVideoContent(m_ad && m_ad->hasVideoContent().value_or(false))
{
}

void DVAMediationNativeAdVideoController::observeVideoNotifications()
{
    const std::pair<const char*, int64_t> states[] = {
        {kDVAMediatedNativeAdDidPlayVideoNotification, 2},
        {kDVAMediatedNativeAdDidPauseVideoNotification, 3},
        {kDVAMediatedNativeAdDidEndVideoPlaybackNotification, 4},
    };
    for (const auto& [name, newState] : states) {
        m_observers.push_back(platform::NotificationCenter::defaultCenter().addObserver(
            name, m_ad.get(), [weakSelf = weak_from_this(), state = newState](const platform::Notification&) {
                // The adapter may announce from any thread; the state lives on the main thread.
                platform::DispatchQueue::main().async([weakSelf, state] {
                    if (auto self = weakSelf.lock())
                        self->setVideoPlaybackState(state);
                });
            }));
    }
}

void DVAMediationNativeAdVideoController::setVideoPlaybackState(int64_t state)
{
    MAIN_THREAD_ONLY();
    // A repeated notice, for example two pause notices in a row (3 then 3), changes nothing and
    // tells the delegate nothing.
    if (state == m_videoPlaybackState)
        return;
    m_videoPlaybackState = state;
    auto* delegate = m_delegate.get();
    if (!delegate)
        return;
    if (state == kDVAVideoPlaybackStatePlaying || state == kDVAVideoPlaybackStatePlayingAgain)
        delegate->adViewVideoControllerDidPlayVideo(*this);
    else if (state == kDVAVideoPlaybackStatePaused)
        delegate->adViewVideoControllerDidPauseVideo(*this);
    else if (state == kDVAVideoPlaybackStateEnded)
        delegate->adViewVideoControllerDidEndVideoPlayback(*this);
}

} // namespace ads
