/*
 * Binds a slot's ad view to its DVASlot. Load, failure, size, video, impression and click events
 * from the ad view are passed on to a slot that is locked again on each call, and are dropped once
 * the slot is gone. A finished load is remembered and, while the page's delay count is above zero,
 * held back until the count returns to zero. The subclass replaces the finished load with a
 * repeating timer that asks for the rendered content until the ad draws something, comes back
 * blank too many times, or receives a passback.
 */
#include "ads/display/DVABannerAdViewDelegate.h"

#include "ads/core/DVAAdAppDMSGHandler.h"
#include "ads/core/DVAAppEventDMSGHandler.h"
#include "ads/display/DVAAdView.h"
#include "ads/foundation/DVABlockTimer.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVASettings.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/net/URLError.h"
#include "platform/runloop/MainThread.h"

namespace ads {

namespace {

// Lets "/pb/" and "/pb" match; "/pb//" still differs from "/pb".
std::string withoutOneTrailingSlash(std::string path)
{
    if (!path.empty() && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

DVABannerAdViewDelegate::DVABannerAdViewDelegate(std::weak_ptr<DVASlot> slot, DVAAdView& adView,
                                                 std::unique_ptr<DVAOpener> opener)
    : DVAAdViewDelegate(std::move(opener)), m_slot(std::move(slot)), m_adView(adView),
      m_CSITimings([&]() -> std::weak_ptr<DVACSI> {
          auto owner = m_slot.lock();
          return owner ? owner->CSI() : nullptr;
      }())
{
    // The opener sees this delegate as its slot and holds it weakly.
    if (auto* ownOpener = this->opener())
        ownOpener->setSlot(platform::WeakPtr<DVAOpenerSlot>(this));
    addDMSGHandler(std::make_shared<DVAAppEventDMSGHandler>(m_slot));
    addDMSGHandler(std::make_shared<DVAAdMetadataDMSGHandler>(m_slot));
    addDMSGHandler(std::make_shared<DVAAdAppDMSGHandler>());
    addDMSGHandler(std::make_shared<DVADelayPageLoadDMSGHandler>(
        platform::WeakPtr<DVADelayPageLoadDMSGHandlerDelegate>(this)));
}

void DVABannerAdViewDelegate::adViewDidFinishLoad(DVAAdView& adView)
{
    MAIN_THREAD_ONLY();
    // Remembered so that a delay ending later can still report the load.
    m_loadFinished = true;
    if (!m_loadDelayed)
        reportFinishedLoad(adView);
}

void DVABannerAdViewDelegate::reportFinishedLoad(DVAAdView& adView)
{
    // The base handler and the slot calls below may release the ad view, so it is unhidden only if
    // it still exists.
    platform::WeakPtr<DVAAdView> weakAdView(adView);
    DVAAdViewDelegate::adViewDidFinishLoad(adView);
    auto slot = m_slot.lock();
    // The view-load timestamp is recorded whatever state the slot is in.
    if (slot)
        slot->CSI()->recordTimestampForLabel("native:view_load");
    // Only a slot still rendering turns the load into a valid ad, so a page that finishes loading
    // again after its ad is shown changes nothing.
    if (!slot || slot->state() != DVASlotState::RenderingAd)
        return;
    slot->didReceiveValidAd();
    slot->didLoadAdHTMLInWebView();
    if (weakAdView)
        adView.setHidden(false);
    slot->adFinishedLoadingContent();
}

DVACSIDMSGTimings* DVABannerAdViewDelegate::CSIForDMSGHandler(DVACSIDMSGHandler&)
{
    return m_CSITimings.isAlive() ? &m_CSITimings : nullptr;
}

void DVABannerAdViewDelegate::adViewDidFailLoadWithError(DVAAdView& adView, const platform::Error& error)
{
    MAIN_THREAD_ONLY();
    DVAAdViewDelegate::adViewDidFailLoadWithError(adView, error);
    auto slot = m_slot.lock();
    // A shown ad's page has nothing more to load; a slot that failed has said so already (the end of a
    // shown ad's page comes here too, after it failed the slot).
    if (!slot || slot->state() == DVASlotState::ValidAd || slot->state() == DVASlotState::Failed)
        return;
    // The web view's own error stays here: the publisher hears a network error.
    slot->didFailToReceiveAdWithErrorShouldCancelPendingActions(
        DVARequestErrorWithDefaultDescription(kDVAErrorNetworkError), false);
}

void DVABannerAdViewDelegate::adViewWebProcessDidTerminate(DVAAdView& adView)
{
    MAIN_THREAD_ONLY();
    // A full-screen ad gives the screen back first, which may release its ad view and this delegate
    // with it: the slot is held before, and nothing of this delegate is used after.
    auto slot = m_slot.lock();
    DVAAdViewDelegate::adViewWebProcessDidTerminate(adView);
    // A mediating slot shows its network's ad, not this page.
    if (slot && !slot->isMediating())
        slot->shownAdDidEnd(DVAAdView::webContentProcessDidTerminateError());
}

void DVABannerAdViewDelegate::adViewContentSizeDidChange(DVAAdView&, const platform::Size& size)
{
    if (auto slot = m_slot.lock())
        slot->updateContentSize(size);
}

void DVABannerAdViewDelegate::adViewDidLoadVideoWithSize(DVAAdView&, const platform::Size& size)
{
    if (auto slot = m_slot.lock())
        slot->adDidLoadVideoWithSize(size);
}

void DVABannerAdViewDelegate::adViewDidRecordImpression(DVAAdView&)
{
    auto slot = m_slot.lock();
    if (auto* eventDelegate = slot ? slot->owner() : nullptr)
        eventDelegate->slotDidRecordImpression(*slot);
}

void DVABannerAdViewDelegate::adViewDidRecordClick(DVAAdView&)
{
    auto slot = m_slot.lock();
    if (auto* eventDelegate = slot ? slot->owner() : nullptr)
        eventDelegate->slotDidRecordClick(*slot);
}

void DVABannerAdViewDelegate::adViewDidReceiveUnconfirmedClickWithClickInfo(
    DVAAdView&, const platform::Dictionary& clickInfo)
{
    auto slot = m_slot.lock();
    if (auto* eventDelegate = slot ? slot->owner() : nullptr)
        eventDelegate->slotDidReceiveUnconfirmedClickWithClickInfo(*slot, clickInfo);
}

void DVABannerAdViewDelegate::loadHandlerDidChangeDelayFromTo(DVADelayPageLoadDMSGHandler&, int64_t oldCount,
                                                              int64_t newCount)
{
    MAIN_THREAD_ONLY();
    // Only the step from zero to one or more counts as a new delay; 0 to 2 sets the flag, 2 to 1
    // is ignored, and 1 to 0 releases it below.
    if (oldCount == 0 && newCount >= 1) {
        m_loadDelayed = true;
        return;
    }
    if (oldCount < 1 || newCount != 0)
        return;
    m_loadDelayed = false;
    if (m_loadFinished)
        runForAdView([](DVABannerAdViewDelegate& delegate, DVAAdView& adView) {
            delegate.adViewDidFinishLoad(adView);
        });
}

void DVABannerAdViewDelegate::loadHandlerDidCancel(DVADelayPageLoadDMSGHandler&)
{
    MAIN_THREAD_ONLY();
    runForAdView([](DVABannerAdViewDelegate& delegate, DVAAdView& adView) {
        // A cancelled delay fails the load with a URL Cancelled error, through the virtual failure
        // handler.
        delegate.adViewDidFailLoadWithError(adView,
                                            platform::makeURLError(platform::URLErrorCode::Cancelled));
    });
}

void DVABannerAdViewDelegate::runForAdView(std::function<void(DVABannerAdViewDelegate&, DVAAdView&)> work)
{
    platform::WeakPtr<DVABannerAdViewDelegate> weakThis(this);
    // Both references are weak: if either the delegate or the ad view is gone by the time this
    // runs, the work is dropped.
    auto run = [weakThis, weakAdView = m_adView, work = std::move(work)] {
        if (weakThis && weakAdView)
            work(*weakThis, *weakAdView);
    };
    // The setting defaults to true, so the work normally waits for the next main-queue turn.
    if (DVASettingsBool("enable_sync_dmsg", true))
        return platform::DispatchQueue::main().async(std::move(run));
    run();
}

DVASlotState DVABannerAdViewDelegate::state() const
{
    auto slot = m_slot.lock();
    // A slot that is gone reads as Invalidated, and its last load time reads as 0 below.
    return slot ? slot->state() : DVASlotState::Invalidated;
}

uint64_t DVABannerAdViewDelegate::timeLastLoaded() const
{
    auto slot = m_slot.lock();
    return slot ? slot->timeLastLoaded() : 0;
}

void DVABannerAdViewDelegate::adWasClicked()
{
    if (auto slot = m_slot.lock())
        slot->adWasClicked();
}

void DVABannerAdViewDelegate::pingClickURLs()
{
    if (auto slot = m_slot.lock())
        slot->pingClickURLs();
}

void DVABannerAdViewDelegate::adWillLeaveApplication()
{
    if (auto slot = m_slot.lock())
        slot->adWillLeaveApplication();
}

void DVABannerAdViewDelegate::willLeaveAppDueToClick()
{
    if (auto slot = m_slot.lock())
        slot->willLeaveAppDueToClick();
}

std::shared_ptr<DVAStatisticDictionary> DVABannerAdViewDelegate::adStatistics() const
{
    auto slot = m_slot.lock();
    // Null when the slot is gone or has no ad.
    return slot && slot->ad() ? slot->ad()->statistics() : nullptr;
}

platform::URL DVABannerAdViewDelegate::gestureClickURLWithURL(const platform::URL& url)
{
    auto slot = m_slot.lock();
    // Without a slot, the URL is returned unchanged.
    return slot ? slot->gestureClickURLWithURL(url) : url;
}

void DVABannerAdViewDelegate::setReloadable(bool reloadable)
{
    if (auto slot = m_slot.lock())
        slot->setReloadable(reloadable);
}

void DVABannerAdViewDelegate::deactivateReloadTimer()
{
    if (auto slot = m_slot.lock())
        slot->deactivateReloadTimer();
}

void DVABannerAdViewDelegate::scheduleAdReloadTimer()
{
    if (auto slot = m_slot.lock())
        slot->scheduleAdReloadTimer();
}

bool DVABannerAdViewDelegate::hasPlacement() const
{
    auto slot = m_slot.lock();
    // Each of these yes-or-no questions answers false once the slot is gone.
    return slot && slot->hasPlacement();
}

bool DVABannerAdViewDelegate::isSlotAdView(const DVADMSGAdView& adView) const
{
    auto slot = m_slot.lock();
    return slot && slot->isSlotAdView(adView);
}

bool DVABannerAdViewDelegate::isInterstitial() const
{
    auto slot = m_slot.lock();
    return slot && slot->isInterstitial();
}

void DVABannerAdViewDelegate::MRAIDAdDidLoad()
{
    if (auto slot = m_slot.lock())
        slot->MRAIDAdDidLoad();
}

void DVABannerAdViewDelegate::handleErrorAction(const std::string& message, const std::string& action)
{
    if (auto slot = m_slot.lock())
        slot->handleErrorAction(message, action);
}

void DVABannerAdViewDelegate::unloadAdView(DVADMSGAdView& adView)
{
    if (auto slot = m_slot.lock())
        slot->unloadAdView(adView);
}

void DVABannerAdViewDelegate::slotDidChangeAdMetadataWithInfo(const std::string& name,
                                                              const std::string& info)
{
    if (auto slot = m_slot.lock())
        slot->slotDidChangeAdMetadataWithInfo(name, info);
}

void DVABannerAdViewDelegate::slotDidReceiveAppEventWithInfo(const std::string& name,
                                                             const std::optional<std::string>& info)
{
    if (auto slot = m_slot.lock())
        slot->slotDidReceiveAppEventWithInfo(name, info);
}

DVAAdNetworkJavaScriptAdViewDelegate::DVAAdNetworkJavaScriptAdViewDelegate(
    std::weak_ptr<DVASlot> slot, DVAAdView& adView, std::unique_ptr<DVAOpener> opener,
    std::optional<platform::URL> passbackURL, RenderedContentCheck renderedContentCheck)
    : DVABannerAdViewDelegate(std::move(slot), adView, std::move(opener)),
      m_passbackURL(std::move(passbackURL)),
      m_renderedContentCheck(renderedContentCheck ? std::move(renderedContentCheck)
                                                  : RenderedContentCheck(DVACheckRenderedContentOfAdView))
{
}

DVAAdNetworkJavaScriptAdViewDelegate::~DVAAdNetworkJavaScriptAdViewDelegate()
{
    // Ends the repeating timer so that it stops ticking; its callback holds this delegate only
    // weakly.
    stopRenderingTimer();
}

bool DVAAdNetworkJavaScriptAdViewDelegate::isPassbackRequest(const platform::URLRequest& request) const
{
    const platform::URL& url = request.url();
    if (platform::lowercased(url.scheme()) == "passback")
        return true;
    if (!m_passbackURL)
        return false;
    return platform::lowercased(m_passbackURL->host()) == platform::lowercased(url.host()) &&
           withoutOneTrailingSlash(m_passbackURL->path()) == withoutOneTrailingSlash(url.path());
}

bool DVAAdNetworkJavaScriptAdViewDelegate::adViewDelegateAdViewShouldStartLoadWithRequestNavigationType(
    DVAAdView& adView, const platform::URLRequest& request, platform::NavigationType type)
{
    MAIN_THREAD_ONLY();
    if (!isPassbackRequest(request))
        return DVABannerAdViewDelegate::adViewDelegateAdViewShouldStartLoadWithRequestNavigationType(
            adView, request, type);
    // The flag stops a later finished load from starting the poll; the slot fails with no fill,
    // cancels its pending actions and schedules a reload, and returning false refuses the
    // navigation.
    m_wasPassbackReceived = true;
    stopRenderingTimer();
    if (auto slot = this->slot()) {
        slot->didFailToReceiveAdWithErrorShouldCancelPendingActions(
            DVARequestErrorWithDescription(kDVAErrorNoFill, "Passback URL received."), true);
        slot->scheduleAdReloadTimer();
    }
    return false;
}

void DVAAdNetworkJavaScriptAdViewDelegate::adViewDidFinishLoad(DVAAdView&)
{
    MAIN_THREAD_ONLY();
    // The poll starts at most once per delegate, and never after a passback.
    if (m_renderingCheckHasStarted || m_wasPassbackReceived)
        return;
    m_renderingCheckHasStarted = true;
    // The slot hears that the HTML is being loaded now; a valid ad is reported only once content
    // is seen.
    if (auto slot = this->slot())
        slot->willLoadAdHTMLInWebView();
    startRenderingTimer();
}

void DVAAdNetworkJavaScriptAdViewDelegate::startRenderingTimer()
{
    platform::WeakPtr<DVAAdNetworkJavaScriptAdViewDelegate> weakThis(this);
    // Repeats every 200 ms, passed in seconds as 0.2.
    m_checkRenderingTimer = DVACreateBlockTimer(
        platform::Repeats::Yes,
        [weakThis](platform::Timer&) {
            if (weakThis)
                weakThis->checkIsContentRenderedInAdView();
        },
        kRenderingCheckInterval.count() / 1000.0, 0);
}

void DVAAdNetworkJavaScriptAdViewDelegate::stopRenderingTimer()
{
    if (m_checkRenderingTimer)
        m_checkRenderingTimer->invalidate();
    // A null timer also marks the poll as over for didCheckRenderedContent.
    m_checkRenderingTimer.reset();
}

bool DVAAdNetworkJavaScriptAdViewDelegate::isCheckingTheAdBeingRendered(DVAAdView& adView) const
{
    auto slot = this->slot();
    // Comparing the ad view's delegate with this one catches the ad view being handed to the next
    // ad.
    return adView.delegate() == this && slot && slot->state() == DVASlotState::RenderingAd;
}

void DVAAdNetworkJavaScriptAdViewDelegate::checkIsContentRenderedInAdView()
{
    auto* adView = this->adView();
    if (!adView || !isCheckingTheAdBeingRendered(*adView))
        return stopRenderingTimer();
    // Ticks that come while a check is in flight are skipped, so only answers count toward the
    // limit.
    if (m_renderingCheckInFlight)
        return;
    m_renderingCheckInFlight = true;
    platform::WeakPtr<DVAAdNetworkJavaScriptAdViewDelegate> weakThis(this);
    // The answer may arrive after this delegate is gone, so it is taken only through the weak
    // pointer.
    m_renderedContentCheck(*adView, [weakThis](DVARenderedContent content) {
        if (weakThis)
            weakThis->didCheckRenderedContent(content);
    });
}

void DVAAdNetworkJavaScriptAdViewDelegate::didCheckRenderedContent(DVARenderedContent content)
{
    m_renderingCheckInFlight = false;
    auto* adView = this->adView();
    // A passback may have ended the poll while the picture was being taken, the slot may have moved on
    // to its next request, or the next ad may have taken the ad view: then the answer is nobody's.
    if (!m_checkRenderingTimer || !adView || !isCheckingTheAdBeingRendered(*adView))
        return stopRenderingTimer();
    if (content == DVARenderedContent::Rendered) {
        stopRenderingTimer();
        // The base handler still honours the page's delay before reporting the load.
        return DVABannerAdViewDelegate::adViewDidFinishLoad(*adView);
    }
    // An engine that draws nothing would keep the ad blank to the end: it fails at once.
    if (content == DVARenderedContent::Blank && ++m_checkRenderingCount <= kMaximumEmptyRenderingChecks)
        return;
    stopRenderingTimer();
    DVABannerAdViewDelegate::adViewDidFailLoadWithError(
        *adView,
        DVARequestErrorWithDescription(kDVAErrorNoFill, content == DVARenderedContent::Unknown
                                                            ? "The web engine draws no pixels to check."
                                                            : "The ad network's script drew nothing."));
}

} // namespace ads
