// What the slot does once an ad is shown: it starts its impression and click accounting, passes the ad
// view's screen events on, pauses its reload timer while the app is inactive or a full-screen ad is
// up, follows its owner's view into and out of windows, and tells the page the audio state.

#include "ads/loading/DVASlot.h"

#include "ads/core/DVADMSGViewController.h"
#include "ads/core/DVANotification.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVABlockTimer.h"
#include "ads/foundation/DVAClocks.h"
#include "ads/foundation/DVADevice.h"
#include "ads/foundation/DVAMurmurHash3.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/foundation/DVAValueHelpers.h"
#include "ads/loading/VEDAderivOvo.h"
#include "ads/telemetry/DVAAnalytics.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/ViewController.h"

#include <cmath>
#include <cstdio>

namespace ads {

// Holding a strong reference keeps the slot alive through the owner callback at the end. The order
// is fixed: log the success, tell the impression tracking the ad loaded, end the requester's
// request with the application, and only then tell the owner, held weakly and skipped when gone.
void DVASlot::adFinishedLoadingContent()
{
    MAIN_THREAD_ONLY();
    auto self = shared_from_this();
    logEventNamed("loading_succeeded");
    m_impressions.adDidLoad();
    DVAApplication::sharedInstance().requesterDidEndRequest(m_requester);
    if (auto* owner = m_owner.get())
        owner->slotFinishedLoadingAdContent(*this);
}

// Acts only while the slot shows a valid ad, so once the state has left ValidAd further calls do
// nothing. Impression monitoring stops before the state moves to Failed and the error is reported.
void DVASlot::shownAdDidEnd(const platform::Error& error)
{
    MAIN_THREAD_ONLY();
    if (m_state != DVASlotState::ValidAd)
        return;
    m_impressions.stopImpressionMonitoring();
    setState(DVASlotState::Failed);
    adFailedToReceiveContentWithError(error);
}

void DVASlot::reportManualImpressionToMediatedNetwork()
{
    // Without a mediation manager the manual impression goes nowhere.
    if (m_mediationManager)
        m_mediationManager->reportManualImpression();
}

void DVASlot::adDidMakeImpression()
{
    // A counted impression is what starts Viewability reporting, when it is enabled.
    startViewabilityReportingIfEnabled();
}

void DVASlot::adClickWasPinged()
{
    // The owner may let the slot go.
    auto self = shared_from_this();
    if (auto* owner = m_owner.get())
        owner->slotDidReceiveAdClick(*this);
}

// This and the four forwarders below only pass the ad view's event to the owner, held weakly; with
// no owner the event is dropped.
void DVASlot::adWillPresentScreen()
{
    if (auto* owner = m_owner.get())
        owner->slotWillPresentScreen(*this);
}

void DVASlot::adWillDismissScreen()
{
    if (auto* owner = m_owner.get())
        owner->slotWillDismissScreen(*this);
}

void DVASlot::adDidDismissScreen()
{
    if (auto* owner = m_owner.get())
        owner->slotDidDismissScreen(*this);
}

void DVASlot::adWillLeaveApplication()
{
    if (auto* owner = m_owner.get())
        owner->slotWillLeaveApplication(*this);
}

void DVASlot::adDidLoadVideoWithSize(const platform::Size& size)
{
    if (auto* owner = m_owner.get())
        owner->slotDidLoadVideoWithSize(*this, size);
}

void DVASlot::reloadCurrentRequest()
{
    // Calls off the main thread re-run on the main queue. The weak capture means a slot destroyed
    // before the block runs is not revived and nothing happens.
    if (!platform::isMainThread()) {
        platform::DispatchQueue::main().async([weakSelf = weak_from_this()] {
            if (auto self = weakSelf.lock())
                self->reloadCurrentRequest();
        });
        return;
    }
    // A slot that is not reloadable neither reloads nor re-arms its timer.
    if (!m_reloadTimer.reloadable())
        return;
    auto self = shared_from_this();
    // The current timer is dropped before either path below, which loads anew or arms a fresh one.
    m_reloadTimer.forgetTimer();
    auto* owner = m_owner.get();
    // Only an owner that agrees gets a new load, flagged as an automatic refresh. With no owner,
    // or one that declines, the timer is armed again, so the owner is asked once per interval.
    if (owner && owner->slotShouldReloadCurrentRequest(*this))
        return loadNextRequestWithAutoRefresh(true);
    scheduleAdReloadTimer();
}

void DVASlot::appWillBecomeInactive()
{
    // The timer is switched off rather than paused; becoming active again schedules a full new
    // interval. Viewability is sampled at both transitions.
    deactivateReloadTimer();
    m_viewability->sampleViewabilityMonitor();
}

void DVASlot::appDidBecomeActive()
{
    scheduleAdReloadTimer();
    m_viewability->sampleViewabilityMonitor();
}

void DVASlot::adWillPresentFullScreen()
{
    // The video is paused only when the ad view sits in a window. The reload timer stays off until
    // the full screen is relinquished.
    if (auto* adView = m_adView.get(); adView && adView->view().window())
        adView->pauseVideo();
    deactivateReloadTimer();
}

void DVASlot::adDidRelinquishFullScreen()
{
    scheduleAdReloadTimer();
}

void DVASlot::ownerViewDidMoveToWindow(platform::View* window)
{
    MAIN_THREAD_ONLY();
    // A non-null window means the owner's view entered one, and monitoring starts.
    if (window) {
        m_viewability->startViewabilityMonitoring();
        return;
    }
    // The last sample is taken before monitoring stops, then leaving the window is announced with
    // the slot as the notification's object.
    m_viewability->sampleViewabilityMonitor();
    m_viewability->stopViewabilityMonitoring();
    platform::NotificationCenter::defaultCenter().post(kDVASlotDidLeaveWindowNotification, this);
}

void DVASlot::interstitialViewWillAppear()
{
    MAIN_THREAD_ONLY();
    m_viewability->startViewabilityMonitoring();
}

void DVASlot::interstitialViewWillDisappear()
{
    MAIN_THREAD_ONLY();
    // Same as leaving a window, but without the announcement.
    m_viewability->sampleViewabilityMonitor();
    m_viewability->stopViewabilityMonitoring();
}

bool DVASlot::isSlotAdView(const DVADMSGAdView& adView) const
{
    auto* slotAdView = m_adView.get();
    // Compares identity by address, not content, and is false when the slot has no ad view.
    return slotAdView && &slotAdView->DMSGAdView() == &adView;
}

void DVASlot::MRAIDAdDidLoad()
{
    MAIN_THREAD_ONLY();
    // The Viewability tells the creative its screen, position, features and readiness, then the owner.
    m_viewability->MRAIDAdDidLoad();
}

void DVASlot::handleErrorAction(const std::string& message, const std::string& action)
{
    MAIN_THREAD_ONLY();
    m_viewability->handleErrorAction(message, action);
}

void DVASlot::unloadAdView(DVADMSGAdView& adView)
{
    MAIN_THREAD_ONLY();
    auto self = shared_from_this();
    // If the owner wants a reload it is asked again inside reloadCurrentRequest. A slot that is
    // not reloadable then does nothing, and it does not relinquish the screen either.
    if (auto* owner = m_owner.get(); owner && owner->slotShouldReloadCurrentRequest(*this)) {
        reloadCurrentRequest();
        return;
    }
    // An ad the owner does not load anew leaves the full screen it is shown on.
    if (auto* controller = dynamic_cast<DVADMSGViewController*>(adView.viewController()))
        controller->relinquishScreenWithCompletion({});
}

void DVASlot::slotDidChangeAdMetadataWithInfo(const std::string& name, const std::string& info)
{
    if (auto* owner = m_owner.get())
        owner->slotDidChangeAdMetadataWithInfo(*this, name, info);
}

void DVASlot::slotDidReceiveAppEventWithInfo(const std::string& name, const std::optional<std::string>& info)
{
    // An absent info is passed on as absent, not as an empty string.
    if (auto* owner = m_owner.get())
        owner->slotDidReceiveAppEventWithInfo(*this, name, info);
}

void DVASlot::postVolumeNotification()
{
    // Same main-thread hop as reloadCurrentRequest.
    if (!platform::isMainThread()) {
        platform::DispatchQueue::main().async([weakSelf = weak_from_this()] {
            if (auto self = weakSelf.lock())
                self->postVolumeNotification();
        });
        return;
    }
    auto& device = DVADevice::sharedInstance();
    // The device's audio values are refreshed even when there is no ad view to tell.
    device.updateDynamicParameters();
    auto* adView = m_adView.get();
    if (!adView)
        return;
    auto& audio = VEDAderivOvo::sharedInstance();
    platform::Array portNames;
    // The route port names are copied into a platform array so they can go into the dictionary.
    for (const auto& name : device.audioRoutePortNames())
        portNames.emplace_back(name);
    // The muted flag goes as a string made from the bool, while other-audio-playing goes as 1 or
    // 0.
    platform::Dictionary userInfo{
        {"app_volume", static_cast<double>(audio.clampedApplicationVolume())},
        {"app_muted", DVAStringFromBool(audio.applicationMuted())},
        {"device_volume", static_cast<double>(device.audioVolume())},
        {"port_names", portNames},
        {"is_other_audio_playing", device.isOtherAudioPlaying() ? 1 : 0},
    };
    // The key is present only when the device gives an answer; otherwise the page gets no
    // should_silence_audio at all.
    if (auto silence = device.shouldSilenceAudio())
        userInfo.set("should_silence_audio", *silence ? 1 : 0);
    adView->postJSNotificationUserInfo("volume", userInfo);
}

} // namespace ads
