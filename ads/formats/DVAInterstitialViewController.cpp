/*
 * Controls a full-screen interstitial web ad shown in the ad view it takes from its slot. create()
 * moves the slot's ad view into a new controller and links the view back to it. For a rewarded ad,
 * create() also records the time since boot whenever the app resigns active. Presenting saves the
 * analytics screen that was in front and tells the page "onSdkImpression". finishAppearing() then
 * sends "onshow" and names the ad's screen once. Afterwards, the saved time decides whether a
 * rewarded ad stays after the app returns to the foreground, a split-screen resize can close the
 * ad, and dismissal sends "onhide" and frees the ad view.
 */
#include "ads/formats/DVAInterstitialViewController.h"

#include "ads/display/DVAAdURLStash.h"
#include "ads/formats/DVAInterstitial.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAClocks.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAThreading.h"
#include "ads/loading/DVASlot.h"
#include "ads/telemetry/DVAAnalytics.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/Application.h"

namespace ads {

namespace {

// How long a rewarded ad stays on screen while the app is in the background, unless the server says.
constexpr double kDefaultRewardedBackgroundSeconds = 1800;

} // namespace

std::shared_ptr<DVAInterstitialViewController>
DVAInterstitialViewController::create(const std::shared_ptr<DVASlot>& slot)
{
    MAIN_THREAD_ONLY();
    // A null slot, or one that gives no view, leaves the controller without an ad view; each later
    // use of adView() in this class checks for that.
    std::unique_ptr<DVAAdView> adView;
    if (slot) {
        if (auto placed = slot->takeAdViewForPlacement())
            adView.reset(static_cast<DVAAdView*>(placed.release()));
    }
    // Built with new because the constructor is private; the shared owner must exist before the
    // observer below can take a weak pointer to it.
    std::shared_ptr<DVAInterstitialViewController> controller(
        new DVAInterstitialViewController(std::move(adView)));
    // The slot is set before isRewarded() below, which finds the rewarded flag through the slot's
    // owner.
    controller->setSlot(slot);
    // The ad view is linked back to this controller, which its viewController() then returns.
    if (auto* ownAdView = controller->adView())
        ownAdView->setViewController(controller.get());
    // Only a rewarded ad needs the background time, so an interstitial registers no observer and
    // its time stays 0.
    if (controller->isRewarded()) {
        controller->m_resignActiveObserver = platform::NotificationCenter::defaultCenter().addObserver(
            platform::ApplicationWillResignActiveNotification, nullptr,
            [weakController = std::weak_ptr(controller)](const platform::Notification&) {
                // The time is written on the main queue, the same thread on which
                // shouldDismissOnApplicationEnteringForeground() reads it.
                platform::DispatchQueue::main().async([weakController] {
                    if (auto strong = weakController.lock())
                        strong->updateBackgroundTimeIntervalSinceBoot();
                });
            });
    }
    return controller;
}

bool DVAInterstitialViewController::isRewarded() const
{
    auto slot = this->slot();
    // A slot without an owner, or an owner that is not a DVAInterstitial, counts as not rewarded.
    auto* interstitial = slot ? dynamic_cast<DVAInterstitial*>(slot->owner()) : nullptr;
    return interstitial && interstitial->showsRewardBasedVideoAd();
}

void DVAInterstitialViewController::updateBackgroundTimeIntervalSinceBoot()
{
    // Seconds since boot, which the foreground check later subtracts from the time at that moment.
    m_applicationBackgroundTimeIntervalSinceBoot = DVASecondsSinceBoot();
}

DVAInterstitialViewController::DVAInterstitialViewController(std::unique_ptr<DVAAdView> adView)
    : DVAAdAppViewController(std::move(adView))
{
}

bool DVAInterstitialViewController::isLoaded() const
{
    auto slot = this->slot();
    // Only the ValidAd state counts; a missing slot or an ad in any other state reads as not
    // loaded.
    return slot && slot->state() == DVASlotState::ValidAd;
}

void DVAInterstitialViewController::presentFromViewController(platform::ViewController* controller,
                                                              Completion completion)
{
    MAIN_THREAD_ONLY();
    auto slot = this->slot();
    // Without a slot or placement this returns before m_presented is set, and the completion is
    // never called.
    if (!slot || !slot->hasPlacement())
        return;
    m_presented = true;
    // The app's screen before the ad, which the ad's screen is named after.
    if (auto* analytics = DVAAnalytics::sharedInstance()) {
        auto previous = analytics->getScreenNameScreenClass();
        m_previousScreenName = previous.screenName;
        m_previousScreenClass = previous.screenClass;
    }
    if (auto* adView = this->adView())
        adView->dispatchSDKEventParameters("onSdkImpression", std::nullopt);
    DVAAdAppViewController::presentFromViewController(controller, std::move(completion));
}

void DVAInterstitialViewController::finishAppearing()
{
    MAIN_THREAD_ONLY();
    // The base controller's work runs first, so "onshow" reaches the page after it.
    DVAAdAppViewController::finishAppearing();
    if (auto* adView = this->adView()) {
        adView->dispatchSDKEventParameters("onshow", std::nullopt);
        // The URL stash is told that the ad view has finished layout, now that it is on screen.
        DVAAdURLStash::sharedInstance().adViewDidFinishLayout(*adView);
    }
    setScreenName();
}

void DVAInterstitialViewController::setScreenName()
{
    // The saved screen name is used before the class; with neither, nothing is named. For example,
    // "PhrasesVC" before a non-rewarded ad gives "PhrasesVC/Interstitial".
    auto name = m_previousScreenName ? m_previousScreenName : m_previousScreenClass;
    if (!name || !DVASettingsBool("dvas:sai:interstitial_screen_enabled", false))
        return;
    std::string screenName = *name + (isRewarded() ? "/Rewarded" : "/Interstitial");
    // A controller gone by the time this runs sets nothing, and m_hasSetScreenName sends the name
    // to analytics at most once per controller, even if finishAppearing() runs again.
    DVARunOnMainThread([weakThis = platform::WeakPtr<DVAInterstitialViewController>(this), screenName] {
        auto* controller = weakThis.get();
        auto* analytics = DVAAnalytics::sharedInstance();
        if (!controller || !analytics || controller->m_hasSetScreenName)
            return;
        controller->m_hasSetScreenName = true;
        analytics->setScreenNameScreenClass(screenName, std::nullopt);
    });
}

bool DVAInterstitialViewController::shouldDismissOnApplicationEnteringForeground()
{
    MAIN_THREAD_ONLY();
    // An interstitial, or a rewarded ad whose app has not resigned active since create() (time
    // still 0), follows the base rule.
    if (!isRewarded() || m_applicationBackgroundTimeIntervalSinceBoot == 0)
        return DVAAdAppViewController::shouldDismissOnApplicationEnteringForeground();
    auto setting = DVASettingsObject("dva:rbv_max_bg_tm_not_dismis_ms");
    // The setting is in milliseconds and is converted to seconds; a missing or non-number value
    // falls back to 1800 s. For example, 300000 ms gives 300 s.
    double limit =
        setting && setting->isNumber() ? setting->doubleValue() / 1000 : kDefaultRewardedBackgroundSeconds;
    // Written as !(limit > 0) so that zero, negatives and NaN all turn the rule off.
    if (!(limit > 0))
        return DVAAdAppViewController::shouldDismissOnApplicationEnteringForeground();
    // With the default 1800 s, 31 minutes away is 1860 s, which is over the limit, so the base
    // rule decides; 10 minutes (600 s) falls through and the ad stays.
    if (DVASecondsSinceBoot() - m_applicationBackgroundTimeIntervalSinceBoot > limit)
        return DVAAdAppViewController::shouldDismissOnApplicationEnteringForeground();
    // A rewarded ad survives a short trip to the background.
    return false;
}

void DVAInterstitialViewController::viewWillTransitionToSize(const platform::Size& size)
{
    MAIN_THREAD_ONLY();
    // The base transition always runs; the resize and the close check below happen only with split
    // screen enabled.
    DVAAdAppViewController::viewWillTransitionToSize(size);
    auto* adView = this->adView();
    auto slot = this->slot();
    if (!adView || !DVAApplication::sharedInstance().isSplitScreenEnabled())
        return;
    // The origin is kept and only the size changes.
    adView->setFrame({adView->frame().origin, size});
    if (!slot || !slot->ad())
        return;
    // The ad says how much of its content may be cut off.
    const platform::Size& content = adView->webView().lastContentSize();
    double threshold = slot->ad()->croppedContentThreshold();
    // Each axis is compared separately. With content 320x480 and a threshold of 100, a 320x320
    // window crops 160 in height, so the ad closes; a 260x480 window crops only 60 in width, so it
    // stays.
    if (content.height - size.height <= threshold && content.width - size.width <= threshold)
        return;
    DVALogger::sharedInstance().logPublicMessage(
        "Window size has changed and is too small for the interstitial. Ad will close.");
    // Closing goes through this class's override, so the page also hears "onhide".
    relinquishScreenWithCompletion(nullptr);
}

void DVAInterstitialViewController::relinquishScreenWithCompletion(Completion completion)
{
    MAIN_THREAD_ONLY();
    // The page hears "onhide" before the base controller starts dismissing.
    if (auto* adView = this->adView())
        adView->dispatchSDKEventParameters("onhide", std::nullopt);
    DVAAdAppViewController::relinquishScreenWithCompletion(std::move(completion));
}

void DVAInterstitialViewController::finishDismissal()
{
    MAIN_THREAD_ONLY();
    // The ad view is released only after the base dismissal has run.
    DVAAdAppViewController::finishDismissal();
    // A closed interstitial is never shown again: its page and web view go now.
    releaseAdView();
}

} // namespace ads
