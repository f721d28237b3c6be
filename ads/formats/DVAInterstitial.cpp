/*
 * A full-screen interstitial ad for one ad unit that loads into a slot and can be presented at
 * most once. loadRequest either takes a preloaded slot from the pool or creates a new one;
 * adoptSlot then wires that slot to this object, the owner, the event log and a full-screen view
 * controller. After that, the slot's callbacks flow back through here to the event log, analytics
 * and the delegate. presentFromRootViewController checks readiness, the used flag, orientation and
 * window fit, then shows the ad through the mediation adapter or the controller. Once an ad has
 * been shown, further loads and presentations are refused.
 */
#include "ads/formats/DVAInterstitial.h"

#include "ads/display/DVAAdView.h"
#include "ads/display/DVAWebViewConfiguration.h"
#include "ads/formats/DVAInterstitialCache.h"
#include "ads/formats/DVAInterstitialOwner.h"
#include "ads/formats/DVAInterstitialViewController.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVADevice.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVAOrientation.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVASettings.h"
#include "ads/loading/DVASlot.h"
#include "ads/telemetry/DVAAnalytics.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <cmath>
#include <cstdio>

namespace ads {

namespace {

// Full-screen controllers take the application's supported orientations.
bool controllersTakeApplicationOrientations()
{
    // Off when the setting is absent; when on, both canShowAdOfResponse and canPresentFullScreen
    // check the ad's orientations against the application's.
    return DVASettingsBool("vc_so_app_orient", false);
}

} // namespace

DVAInterstitial::DVAInterstitial(std::string adUnitID)
    : m_adUnitID(std::move(adUnitID)), m_owner(std::make_shared<DVAInterstitialOwner>())
{
}

// Tears down in order: viewability reporting is finished, the slot is invalidated, the ad view is
// detached and pending actions are cancelled. The ad view's controller is cleared only if it is
// still this interstitial's controller, so an ad view that now belongs to another controller keeps
// it.
DVAInterstitial::~DVAInterstitial()
{
    MAIN_THREAD_ONLY();
    if (!m_slot)
        return;
    m_slot->finishViewabilityReporting();
    m_slot->invalidate();
    if (auto* adView = m_slot->adView(); adView && m_viewController) {
        auto* ownAdView = DVAAdView::fromDMSGAdView(&adView->DMSGAdView());
        if (ownAdView && ownAdView->viewController() == m_viewController.get())
            ownAdView->setViewController(nullptr);
    }
    m_slot->cancelPendingAndFutureActions();
}

// Produces "<ClassName: address>". The name is printed with an explicit length, so it need not be
// NUL-terminated; anything past 128 bytes is cut off.
std::string DVAInterstitial::description() const
{
    char text[128];
    std::snprintf(text, sizeof text, "<%.*s: %p>", static_cast<int>(className().size()), className().data(),
                  static_cast<const void*>(this));
    return text;
}

// Requires a slot holding a valid ad and an interstitial that has not been used.
bool DVAInterstitial::isReady() const
{
    // A used interstitial never shows again, so it is never ready again either: an app that presents
    // whenever it is ready would otherwise be refused for good.
    return m_slot && m_slot->state() == DVASlotState::ValidAd && !m_hasBeenUsed;
}

std::optional<std::string> DVAInterstitial::adNetworkClassName() const
{
    // Has no value until a slot exists.
    return m_slot ? m_slot->adNetworkClassName() : std::nullopt;
}

void DVAInterstitial::cancel()
{
    MAIN_THREAD_ONLY();
    if (m_slot)
        m_slot->cancelPendingAndFutureActions();
}

// Brackets the work between the application's begin and end of a request. The request is copied,
// so later changes by the caller do not affect this load. The load itself runs after the first
// frame, and it is skipped if the interstitial is destroyed before then. A second load reuses the
// slot that already exists.
void DVAInterstitial::loadRequest(const DVARequest& request)
{
    MAIN_THREAD_ONLY();
    m_eventLog.bufferEvent("loading_started", platform::Value(1));
    auto& application = DVAApplication::sharedInstance();
    application.requesterWillBeginRequest(m_requester);
    // A screen preloads its interstitial while it is made, which may be inside launching: the load then
    // waits for the first frame, as a launch's banner does, so that frame never waits for the slot, the
    // core page and its script host. Later, it starts on the next turn.
    platform::ScreenRenderer::performAfterFirstFrame([weakSelf = platform::WeakPtr<DVAInterstitial>(this),
                                                      copy = std::shared_ptr<DVARequest>(request.copy())] {
        auto* self = weakSelf.get();
        if (!self)
            return;
        // A slot taken from the pool has already been loaded or is still loading, so it is not
        // asked to load again below.
        bool fromPool = false;
        if (!self->m_slot) {
            DVAApplication::sharedInstance().runAdditionalEarlyActivities();
            // A preloaded interstitial of the pool takes the load's place.
            if (DVAInterstitialCache::isEnabled()) {
                if (auto entry = DVAInterstitialCache::sharedInstance().cacheEntryForRequestAdUnitID(
                        *copy, self->m_adUnitID)) {
                    self->loadSlotFromCacheEntry(std::move(entry));
                    fromPool = true;
                }
            }
            if (!self->m_slot)
                self->createSlot();
        }
        // The slot may answer at once, and its owner may let go of this interstitial then.
        if (auto slot = weakSelf ? weakSelf->m_slot : nullptr; slot && !fromPool)
            slot->loadRequest(*copy);
        // The end of the request is reported only while the interstitial still lives.
        if (auto* live = weakSelf.get())
            DVAApplication::sharedInstance().requesterDidEndRequest(live->m_requester);
    });
}

// Does nothing when a slot exists. A new slot is sized to the portrait screen bounds and gets the
// interstitial web view settings, or none when that setting is absent.
void DVAInterstitial::createSlot()
{
    if (m_slot)
        return;
    // The interstitial's web views are configured apart from the banners'.
    auto webViewSettings = DVASettingsObject(DVAWebViewConfiguration::kInterstitialSettingsName);
    adoptSlot(
        DVASlot::createWithWebViewSettings(DVADevice::sharedInstance().standardizedPortraitScreenBounds(),
                                           webViewSettings ? webViewSettings->asDictionary() : nullptr));
}

// The entry's slot is adopted first, so that the replayed answer below reaches this interstitial's
// delegate.
void DVAInterstitial::loadSlotFromCacheEntry(std::unique_ptr<DVAInterstitialCacheEntry> entry)
{
    adoptSlot(entry->slot());
    entry->slotDidMoveToPlacement();
    // An entry that already answered answers now; one still loading answers through this interstitial.
    auto slot = m_slot;
    if (entry->error())
        slotDidFailToLoadAdContentWithError(*slot, *entry->error());
    else if (entry->loaded())
        slotFinishedLoadingAdContent(*slot);
}

// Order matters: the slot's owner and its mediation delegate are set first, the ad view is
// configured next, and then the controller is built. The controller has to exist before
// setPlacement, because its view is the placement. The owner hears about the slot last, once it is
// fully wired.
void DVAInterstitial::adoptSlot(std::shared_ptr<DVASlot> slot)
{
    m_slot = std::move(slot);
    m_slot->setOwner(this);
    // A pooled slot may be in the middle of its waterfall: its next networks are asked for this
    // interstitial now, not for the entry that loaded it.
    if (const auto& ad = m_slot->ad(); ad && ad->responseType() == DVAAdResponseType::Mediation)
        ad->setMediationDelegate(this);
    if (auto* adView = m_slot->adView())
        if (auto* ownAdView = DVAAdView::fromDMSGAdView(&adView->DMSGAdView())) {
            ownAdView->configureAsInterstitialAdView();
            ownAdView->setRewardBasedVideoAdDMSGHandlerDelegate(this);
        }
    m_viewController = DVAInterstitialViewController::create(m_slot);
    // The controller's view is where the ad is placed.
    m_slot->setPlacement(&m_viewController->view());
    m_slot->setAdUnitID(m_adUnitID);
    m_eventLog.attachToSlot(*m_slot);
    m_owner->interstitialDidCreateSlot(*m_slot);
}

platform::Dictionary DVAInterstitial::eventLogIdentity() const
{
    return platform::Dictionary{{"ad_unit_id", platform::Value(m_adUnitID)},
                                {"class", platform::Value(std::string(className()))}};
}

// Lets loads through until the interstitial is used. After that, each load is refused with the
// error saved by presentFromRootViewController, or with a default already-used error.
platform::ErrorOr<void> DVAInterstitial::slotShouldLoadRequestError(DVASlot&, const DVARequest&)
{
    if (!m_hasBeenUsed)
        return {};
    auto error =
        m_alreadyUsedError.value_or(DVARequestErrorWithDefaultDescription(kDVAErrorInterstitialAlreadyUsed));
    DVALogger::sharedInstance().logPublicMessage(error.localizedDescription());
    return error;
}

void DVAInterstitial::slotDidLoadMRAIDAd(DVASlot&)
{
    if (m_viewController)
        m_viewController->positionCloseButton();
}

void DVAInterstitial::slotDidReceiveAdClick(DVASlot&)
{
    if (auto* delegate = m_delegate.get())
        delegate->interstitialDidReceiveAdClick(*this);
}

void DVAInterstitial::slotDidChangeAdMetadataWithInfo(DVASlot&, const std::string& name,
                                                      const std::string& info)
{
    if (auto* delegate = rewardBasedVideoAdDelegate())
        delegate->interstitialDidChangeAdMetadataWithInfo(*this, name, info);
}

// Only a delegate that also implements the reward interface receives the reward callbacks; for any
// other delegate the cast gives null and those callbacks are dropped.
DVAInterstitialRewardBasedVideoAdDelegate* DVAInterstitial::rewardBasedVideoAdDelegate() const
{
    return dynamic_cast<DVAInterstitialRewardBasedVideoAdDelegate*>(m_delegate.get());
}

void DVAInterstitial::rewardBasedVideoAdDMSGHandlerDidReceiveStartVideoNotification(
    DVARewardBasedVideoAdDMSGHandler&)
{
    if (auto* delegate = rewardBasedVideoAdDelegate())
        delegate->interstitialDidStartPlayingRewardBasedVideoAd(*this);
}

void DVAInterstitial::rewardBasedVideoAdDMSGHandlerDidReceiveRewardNotificationWithRewardItem(
    DVARewardBasedVideoAdDMSGHandler&, const DVAAdReward& reward)
{
    auto* delegate = rewardBasedVideoAdDelegate();
    if (!delegate)
        return;
    // The reward the ad response names outranks what its page says.
    auto ad = m_slot ? m_slot->ad() : nullptr;
    delegate->interstitialDidRewardUserWithReward(*this, ad && ad->reward() ? *ad->reward() : reward);
}

void DVAInterstitial::rewardBasedVideoAdDMSGHandlerDidReceiveVideoCompleteNotification(
    DVARewardBasedVideoAdDMSGHandler&)
{
    if (auto* delegate = rewardBasedVideoAdDelegate())
        delegate->interstitialDidCompletePlayingRewardBasedVideoAd(*this);
}

void DVAInterstitial::slotFinishedLoadingAdContent(DVASlot&)
{
    MAIN_THREAD_ONLY();
    m_eventLog.reportEventNamed("loading_succeeded");
    if (auto* delegate = m_delegate.get())
        delegate->interstitialDidReceiveAd(*this);
}

void DVAInterstitial::slotDidFailToLoadAdContentWithError(DVASlot&, const platform::Error& error)
{
    MAIN_THREAD_ONLY();
    m_eventLog.reportFailure("loading_failed", error);
    if (auto* delegate = m_delegate.get())
        delegate->interstitialDidFailToReceiveAdWithError(*this, DVARequestErrorFromError(error));
}

void DVAInterstitial::slotWillPresentScreen(DVASlot&)
{
    // presentFromRootViewController reads this flag to tell whether a screen session began while
    // it was presenting.
    m_screenWillPresentWasHeard = true;
    // A mediation adapter's interstitial is its network's exposure, counted by the adapter's owner.
    if (auto* analytics = DVAAnalytics::sharedInstance();
        analytics && !m_isMediated && !m_adUnitExposureBegan) {
        m_adUnitExposureBegan = true;
        analytics->beginAdUnitExposure(m_adUnitID);
    }
    if (auto* delegate = m_delegate.get())
        delegate->interstitialWillPresentScreen(*this);
}

void DVAInterstitial::slotWillDismissScreen(DVASlot&)
{
    if (auto* delegate = m_delegate.get())
        delegate->interstitialWillDismissScreen(*this);
}

void DVAInterstitial::slotDidDismissScreen(DVASlot& slot)
{
    // The owner and analytics are told first and the exposure flag is reset. The delegate hears
    // last, so anything it starts sees finished exposure and viewability.
    m_eventLog.reportEventNamed("dismissed");
    m_owner->interstitialIsDismissed();
    if (auto* analytics = DVAAnalytics::sharedInstance(); analytics && m_adUnitExposureBegan)
        analytics->endAdUnitExposure(m_adUnitID);
    m_adUnitExposureBegan = false;
    slot.finishViewabilityReporting();
    if (auto* delegate = m_delegate.get())
        delegate->interstitialDidDismissScreen(*this);
}

void DVAInterstitial::slotWillLeaveApplication(DVASlot&)
{
    if (auto* delegate = m_delegate.get())
        delegate->interstitialWillLeaveApplication(*this);
}

platform::ErrorOr<DVASlotAdResponseHandling>
DVAInterstitial::slotShouldProcessAdResponseError(DVASlot&, const std::shared_ptr<DVAAd>& ad)
{
    TRY(canShowAdOfResponse(ad));
    return DVASlotAdResponseHandling::Process;
}

// Accepts any ad in split screen or when the orientation setting is off. Otherwise the ad must
// exist and the application must support its orientations, so a null ad is refused here.
platform::ErrorOr<void> DVAInterstitial::canShowAdOfResponse(const std::shared_ptr<DVAAd>& ad)
{
    auto& application = DVAApplication::sharedInstance();
    if (application.isSplitScreenEnabled() || !controllersTakeApplicationOrientations())
        return {};
    if (ad && application.supportsOrientations(ad->supportedOrientations()))
        return {};
    return DVARequestErrorWithDefaultDescription(kDVAErrorReceivedInvalidResponse);
}

void DVAInterstitial::slotWillProcessMediatedAdResponse(DVASlot&, const std::shared_ptr<DVAAd>& ad)
{
    ad->setMediationDelegate(this);
}

// The already-used error is saved before the checks, so slotShouldLoadRequestError reports this
// message for any later load. Refusals for being used or not ready are only logged, while a
// full-screen refusal tells the delegate asynchronously.
void DVAInterstitial::presentFromRootViewController(platform::ViewController& rootViewController)
{
    MAIN_THREAD_ONLY();
    m_alreadyUsedError = DVARequestErrorWithDefaultDescription(kDVAErrorInterstitialAlreadyUsed);
    auto& logger = DVALogger::sharedInstance();
    if (m_hasBeenUsed) {
        logger.logPublicMessage(m_alreadyUsedError->localizedDescription());
        return;
    }
    if (!isReady()) {
        logger.logPublicMessage(kNotReadyMessage);
        return;
    }
    if (!canPresentFullScreen()) {
        adPresentationDidFail();
        return;
    }

    m_slot->CSI()->recordTimestampForLabel("native:view_show");
    m_eventLog.reportEventNamed("presented");
    m_owner->interstitialWillBePresented(m_slot);
    if (m_slot->isMediating()) {
        // The network's adapter shows its own ad.
        m_slot->presentMediatedInterstitialFromRootViewController(rootViewController);
        m_hasBeenUsed = true;
        return;
    }
    auto& controller = *m_viewController;
    controller.setSlot(m_slot);
    // The ad's mask replaces the controller's when the controller has none. Otherwise it replaces
    // it only when it names specific orientations and the controller does not override a locked
    // orientation. For example, a controller that already has a mask keeps it when the ad says any
    // orientation.
    uint32_t adOrientations = m_slot->ad() ? m_slot->ad()->supportedOrientations() : kDVAOrientationMaskAny;
    if (controller.adOrientations() == 0 ||
        (adOrientations != 0 && adOrientations != kDVAOrientationMaskAny &&
         !controller.adOrientationsOverridesLockedOrientation()))
        controller.setAdOrientations(adOrientations);
    // The impression counts when presentation starts.
    m_slot->didMakeAdImpression();
    // Reset so that a slotWillPresentScreen arriving during the call below can be detected.
    m_screenWillPresentWasHeard = false;
    controller.presentFromViewController(&rootViewController, nullptr);
    m_hasBeenUsed = true;
    // A controller that is not on its way to the screen (the root already shows something, or the
    // presenter refused) never closes. The app has heard the session begin and end when one began;
    // otherwise it hears a failure to present, rather than waiting for a dismissal that never comes.
    if (!controller.presentingViewController() && !m_screenWillPresentWasHeard)
        adPresentationDidFail();
}

// Without split screen, only the orientation setting can refuse. With split screen, only an
// unmediated ad with a real size and a main window is checked, and it must fit the window within
// the ad's threshold. Every other case may present.
bool DVAInterstitial::canPresentFullScreen()
{
    auto& application = DVAApplication::sharedInstance();
    auto ad = m_slot->ad();
    if (!application.isSplitScreenEnabled()) {
        if (controllersTakeApplicationOrientations() && ad &&
            !application.supportsOrientations(ad->supportedOrientations())) {
            DVALogger::sharedInstance().logPublicMessage(kUnsupportedOrientationMessage);
            return false;
        }
        return true;
    }
    if (!ad || adNetworkClassName() != DVASlot::kUnmediatedAdapterClassName)
        return true;
    auto* window = application.mainWindow();
    if (!window)
        return true;
    auto adSize = ad->size();
    // A width or height under 0.01 is treated as no size, so no fit check is made.
    if (adSize.width < 0.01 || adSize.height < 0.01)
        return true;
    if (canFitAdSizeInWindowSizeWithThreshold(adSize, window->bounds().size, ad->croppedContentThreshold()))
        return true;
    DVALogger::sharedInstance().logPublicMessage(kSizeDiffersMessage);
    return false;
}

// The ad fits when both sides are strictly within threshold of the window's, as given or rotated.
// With threshold 1, a 320×480 ad fits a 480.5×320 window by rotation but not a 768×1024 window. A
// threshold of 0 never fits.
bool DVAInterstitial::canFitAdSizeInWindowSizeWithThreshold(const platform::Size& adSize,
                                                            const platform::Size& windowSize,
                                                            double threshold)
{
    auto fits = [&](double width, double height) {
        return std::abs(windowSize.width - width) < threshold &&
               std::abs(windowSize.height - height) < threshold;
    };
    return fits(adSize.width, adSize.height) || fits(adSize.height, adSize.width);
}

// Calls the given delegate method on a later turn of the main queue, but only if the interstitial
// and its delegate still exist then.
void DVAInterstitial::tellDelegateLater(void (DVAInterstitialDelegate::*call)(DVAInterstitial&))
{
    platform::DispatchQueue::main().async([weakSelf = platform::WeakPtr<DVAInterstitial>(this), call] {
        auto* self = weakSelf.get();
        if (auto* delegate = self ? self->m_delegate.get() : nullptr)
            (delegate->*call)(*self);
    });
}

// The failure is reported asynchronously, so the delegate hears it after
// presentFromRootViewController returns. A delegate without the failure callback gets will-present
// at once, then will-dismiss and did-dismiss queued on the main queue in that order.
void DVAInterstitial::adPresentationDidFail()
{
    platform::DispatchQueue::main().async([weakSelf = platform::WeakPtr<DVAInterstitial>(this)] {
        auto* self = weakSelf.get();
        auto* delegate = self ? self->m_delegate.get() : nullptr;
        if (!delegate)
            return;
        if (delegate->respondsToInterstitialDidFailToPresentScreen()) {
            delegate->interstitialDidFailToPresentScreen(*self);
            return;
        }
        // An app that only knows the screen's own callbacks still sees the ad come and go.
        delegate->interstitialWillPresentScreen(*self);
        self->tellDelegateLater(&DVAInterstitialDelegate::interstitialWillDismissScreen);
        self->tellDelegateLater(&DVAInterstitialDelegate::interstitialDidDismissScreen);
    });
}

} // namespace ads
