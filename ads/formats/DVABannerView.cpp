/*
 * A banner view that owns a reloadable DVASlot and shows the slot's ad view, or a mediated
 * network's view, as its root ad view. The ad size drives the frame: setFrame, setBounds and
 * setAdSize all funnel into setAdSizeAndReload, which validates the size, resizes the view and
 * gives the slot a new ad type. Slot callbacks are forwarded to the delegate on the main thread
 * through weak pointers, and loads wait for the first frame. The banner key and the cached view
 * hierarchy are guarded by m_lock, while most other methods assert the main thread.
 */
#include "ads/formats/DVABannerView.h"

#include "ads/display/DVAAdExposureMonitor.h"
#include "ads/display/DVAAdURLStash.h"
#include "ads/display/DVAAdView.h"
#include "ads/display/DVAWebViewConfiguration.h"
#include "ads/formats/DVAVideoController.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAThreading.h"
#include "ads/foundation/DVAViewHelpers.h"
#include "ads/loading/DVAAdLoaderConfiguration.h"
#include "ads/loading/DVAAdType.h"
#include "ads/loading/DVASlot.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/ViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ads {

namespace {

// The number of ancestors recorded when "ad_key_parent_view_count" is not set.
constexpr int64_t kDefaultAdKeyParentViewCount = 20;

// Publishers round their points; so do the size rules (halves away from zero).
bool haveSameRoundedPoints(const platform::Size& first, const platform::Size& second)
{
    // std::round sends halves away from zero: 49.5 and 50.4 both become 50, so 320 x 49.5 and 320
    // x 50.4 count as the same size.
    return std::round(first.width) == std::round(second.width) &&
           std::round(first.height) == std::round(second.height);
}

bool hasZeroRoundedDimension(const platform::Size& size)
{
    return std::round(size.width) == 0 || std::round(size.height) == 0;
}

// What is wrong with an invalid size; nothing for a valid one.
std::optional<std::string> adSizeProblem(const DVAAdSize& size)
{
    // Filled in by the validator only when the size is invalid; its description becomes the
    // message.
    platform::Error error{"", 0, ""};
    if (DVAValidateAdSize(size, &error))
        return std::nullopt;
    return error.localizedDescription();
}

// Records one ancestor: its class, where the child sits among its subviews, and whether it is
// hidden or clips. If the child were not among them, the index would equal the subview count.
platform::Dictionary parentEntry(platform::View& parent, const platform::View& child)
{
    auto subviews = parent.subviews();
    auto index = std::find(subviews.begin(), subviews.end(), &child) - subviews.begin();
    return platform::Dictionary{
        {"type", platform::Value(std::string(parent.className()))},
        {"index_of_child", platform::Value(static_cast<int64_t>(index))},
        {"is_hidden", platform::Value(parent.isHidden())},
        {"clips_to_bounds", platform::Value(parent.clipsToBounds())},
    };
}

} // namespace

// The default banner has an empty frame, and its ad size is derived from that frame's size.
DVABannerView::DVABannerView() : DVABannerView(platform::Rect()) {}

DVABannerView::DVABannerView(const platform::Rect& frame)
    : DVABannerView(frame, DVAMakeAdSizeFromCGSize(frame.size))
{
}

DVABannerView::DVABannerView(const DVAAdSize& adSize) : DVABannerView(platform::Rect(), adSize) {}

// Only the origin changes: the size stays what the ad size already resolved to.
DVABannerView::DVABannerView(const DVAAdSize& adSize, const platform::Point& origin) : DVABannerView(adSize)
{
    setFrame({origin, View::frame().size});
}

DVABannerView::DVABannerView(const platform::Rect& frame, const DVAAdSize& adSize) : platform::View(frame)
{
    commonInitWithAdSize(adSize);
}

// m_hasInitialized is set before the closing call to setAdSizeAndReload, which returns early until
// it is true. That call does not reload, and it does nothing when the size equals the slot's
// initial ad type.
void DVABannerView::commonInitWithAdSize(const DVAAdSize& adSize)
{
    MAIN_THREAD_ONLY();
    auto webViewSettings = DVASettingsObject(DVAWebViewConfiguration::kBannerSettingsName);
    m_slot = DVASlot::createWithWebViewSettings(View::bounds(),
                                                webViewSettings ? webViewSettings->asDictionary() : nullptr);
    m_slot->setReloadable(true);
    m_slot->setOwner(&m_slotOwner);
    m_slot->setPlacement(this);
    m_videoController = std::make_shared<DVAVideoController>();
    // The slot's ad view gets no autoresizing; commonLayoutSubviews positions it instead.
    if (auto adView = m_slot->takeAdViewForPlacement()) {
        adView->setAutoresizingMask(platform::AutoresizingMask::None);
        m_rootAdView = &addSubview(std::move(adView));
    }
    setBackgroundColor(platform::Color::clearColor());
    setClipsToBounds(true);
    m_hasInitialized = true;
    m_eventLog.attachToSlot(*m_slot);
    setAdSizeAndReload(adSize, false);
}

platform::Dictionary DVABannerView::eventLogIdentity() const
{
    return platform::Dictionary{{"ad_unit_id", platform::Value(m_adUnitID)},
                                {"class", platform::Value(std::string(className()))}};
}

// Exposure monitoring and viewability reporting are finished before the slot's pending and future
// actions are cancelled.
DVABannerView::~DVABannerView()
{
    if (m_adExposureMonitor)
        m_adExposureMonitor->finishMonitoring();
    m_slot->finishViewabilityReporting();
    m_slot->cancelPendingAndFutureActions();
}

std::string DVABannerView::description() const
{
    auto frame = View::frame();
    char text[160];
    // The class name is passed with an explicit length because className() is not necessarily
    // null-terminated; anything longer than the 160-byte buffer is cut off.
    std::snprintf(text, sizeof text, "<%.*s: %p; frame = (%g %g; %g %g)>",
                  static_cast<int>(className().size()), className().data(), static_cast<const void*>(this),
                  frame.origin.x, frame.origin.y, frame.size.width, frame.size.height);
    return text;
}

DVAAdSize DVABannerView::adSize() const
{
    return m_slot->adType().adSize();
}

void DVABannerView::setAdSizeAndReload(const DVAAdSize& size, bool reload)
{
    MAIN_THREAD_ONLY();
    // Ignored before initialization and when the size is unchanged. An invalid size is logged and
    // refused, leaving the frame and the slot as they were.
    if (!m_hasInitialized || DVAAdSizesAreEqual(size, adSize()))
        return;
    if (auto problem = adSizeProblem(size)) {
        DVALogger::sharedInstance().logPublicMessage("Unable to set adSize property. " + *problem);
        return;
    }
    if (auto* adView = dynamic_cast<DVAAdView*>(m_rootAdView.get()))
        adView->setIsFluidAdView(DVAIsFluidAdSize(size));
    // Set before setFrame so that the overridden setFrame applies the resolved size directly
    // instead of routing it back through the ad size; setFrame clears the flag again.
    m_setAdSizeAndReloadWasCalled = true;
    setFrame({View::frame().origin, DVAResolveAdSizeToCGSize(size)});
    m_slot->setAdTypeAndReloadRequest(DVAAdType::bannerAdTypeForSize(size), reload);
    invalidateIntrinsicContentSize();
    if (auto* rootAdView = m_rootAdView.get())
        rootAdView->setNeedsLayout();
}

// A fluid size of 0 x 0 takes the current bounds. A non-fluid size whose rounded points differ
// from the previous size always reloads. Otherwise the slot reloads only when the flags change and
// the new size has a zero rounded dimension.
void DVABannerView::setAdSize(const DVAAdSize& newSize)
{
    MAIN_THREAD_ONLY();
    DVAAdSize previous = adSize();
    DVAAdSize size = newSize;
    bool fluid = DVAIsFluidAdSize(newSize);
    if (fluid && newSize.size.width == 0 && newSize.size.height == 0)
        size = DVAMakeFluidAdSizeWithCGSize(View::bounds().standardized().size);
    if (!haveSameRoundedPoints(newSize.size, previous.size) && !fluid) {
        setAdSizeAndReload(size, true);
        return;
    }
    // Switching between zero-sized variants (smart, fluid) reloads; a fluid content resize does not.
    setAdSizeAndReload(size, previous.flags != newSize.flags && hasZeroRoundedDimension(newSize.size));
}

void DVABannerView::setAdSizeFromExternalCGSize(const platform::Size& size)
{
    MAIN_THREAD_ONLY();
    DVAAdSize current = adSize();
    // A fluid banner keeps its current height and takes only the outside width.
    if (DVAIsFluidAdSize(current)) {
        setAdSize(DVAMakeFluidAdSizeWithCGSize({size.width, current.size.height}));
        return;
    }
    setAdSize(DVAMakeAdSizeFromCGSize(size));
}

void DVABannerView::setFrame(const platform::Rect& frame)
{
    MAIN_THREAD_ONLY();
    // A size change that does not come from setAdSizeAndReload keeps the old size with the new
    // origin, and hands the size to setAdSizeFromExternalCGSize. That path ends in
    // setAdSizeAndReload, which sets the flag and calls back here, and this time the frame is
    // applied.
    if (!m_setAdSizeAndReloadWasCalled && m_hasInitialized &&
        frame.size != DVAResolveAdSizeToCGSize(adSize())) {
        // The size reaches the frame through the ad size, which may refuse it.
        View::setFrame({frame.standardized().origin, View::frame().standardized().size});
        setAdSizeFromExternalCGSize(frame.size);
        return;
    }
    View::setFrame(frame);
    commonLayoutSubviews();
    m_setAdSizeAndReloadWasCalled = false;
}

void DVABannerView::setBounds(const platform::Rect& bounds)
{
    MAIN_THREAD_ONLY();
    // Only a real change of size reaches the ad size; a bounds change that only moves the origin
    // does not.
    bool resized = bounds.size != View::bounds().size;
    View::setBounds(bounds);
    // A layout pass gives the banner its bounds again each time: a smart or fluid banner laid out at
    // its own size stays what it is.
    if (resized)
        setAdSizeFromExternalCGSize(bounds.size);
}

void DVABannerView::setAlpha(double alpha)
{
    // Any non-zero alpha becomes fully opaque: 0.3 is applied as 1, and only 0 stays transparent.
    View::setAlpha(alpha == 0 ? 0 : 1);
}

platform::Size DVABannerView::intrinsicContentSize() const
{
    MAIN_THREAD_ONLY();
    auto size = DVAResolveAdSizeToCGSize(adSize());
    // A fluid banner reports no intrinsic width, so its width comes from layout.
    if (DVAIsFluidAdSize(adSize()))
        size.width = platform::ViewNoIntrinsicMetric;
    return size;
}

void DVABannerView::layoutSubviews()
{
    View::layoutSubviews();
    commonLayoutSubviews();
}

// The slot's ad view fills the banner, or shows at the size its response asked for, centred. Another
// network's view keeps its own frame.
void DVABannerView::commonLayoutSubviews()
{
    auto* rootAdView = m_rootAdView.get();
    auto* adView = rootAdView ? DVASlotAdViewOfView(*rootAdView) : nullptr;
    // An ad view an MRAID expand or resize shows elsewhere is laid out by its full-screen controller.
    if (!adView || rootAdView->superview() != this)
        return;
    auto responseSize = adView->adResponseSize();
    // With no response size, the ad view takes the whole bounds. Otherwise, for example, a 300 x
    // 250 response in a 320 x 480 banner at origin 0 is centred at (160, 240).
    if (responseSize == platform::Size()) {
        rootAdView->setFrame(View::bounds().standardized());
        return;
    }
    auto bounds = View::bounds();
    rootAdView->setFrame({0, 0, responseSize.width, responseSize.height});
    rootAdView->setCenter(
        {bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2});
}

void DVABannerView::didMoveToWindow()
{
    View::didMoveToWindow();
    m_slot->ownerViewDidMoveToWindow(window());
}

void DVABannerView::slotContentSizeDidChange(DVASlot&, const platform::Size& size)
{
    MAIN_THREAD_ONLY();
    // Only fluid banners follow the creative's content size, and an unchanged size is ignored; the
    // size delegate hears the new size before setAdSize applies it.
    if (!DVAIsFluidAdSize(adSize()))
        return;
    auto newSize = DVAMakeFluidAdSizeWithCGSize(size);
    if (DVAAdSizesAreEqual(newSize, adSize()))
        return;
    if (auto* sizeDelegate = m_adSizeDelegate.get())
        sizeDelegate->adViewWillChangeAdSizeTo(*this, newSize);
    setAdSize(newSize);
}

void DVABannerView::setAdUnitID(std::string adUnitID)
{
    MAIN_THREAD_ONLY();
    m_adUnitID = std::move(adUnitID);
    m_slot->setAdUnitID(m_adUnitID);
    // Any running monitor is finished and dropped before a new one is created for the new unit;
    // create may return none, in which case nothing starts.
    if (m_adExposureMonitor)
        m_adExposureMonitor->finishMonitoring();
    m_adExposureMonitor.reset();
    // A mediation adapter's banner is its network's exposure, reported by the banner that shows it.
    if (m_isMediated)
        return;
    m_adExposureMonitor = DVAAdExposureMonitor::create(this, m_slot->adUnitID());
    if (m_adExposureMonitor)
        m_adExposureMonitor->startMonitoring();
}

void DVABannerView::setAdOptions(const std::vector<std::shared_ptr<const DVAAdLoaderOptions>>& options)
{
    MAIN_THREAD_ONLY();
    // Replaces the options as a whole; loadRequest reads their request parameters at the time of
    // each load.
    m_adConfiguration = std::make_unique<DVAAdConfiguration>(options);
}

void DVABannerView::setRootViewController(platform::WeakPtr<platform::ViewController> controller)
{
    MAIN_THREAD_ONLY();
    // An unchanged controller returns here, which also ends the walk through nested banners.
    if (m_rootViewController == controller)
        return;
    m_rootViewController = controller;
    // The slot's ad view presents from it even while a mediated network's view is shown in its place.
    if (auto* slotAdView = m_slot->adView())
        if (auto* adView = dynamic_cast<DVAAdView*>(&slotAdView->view()))
            adView->setViewController(controller.get());
    // A banner of the SDK's own network that a mediation adapter shows here presents from it too.
    if (auto* nestedBanner = dynamic_cast<DVABannerView*>(m_rootAdView.get()))
        nestedBanner->setRootViewController(controller);
}

void DVABannerView::setRootAdView(platform::View* view)
{
    MAIN_THREAD_ONLY();
    auto* previous = m_rootAdView.get();
    if (previous == view)
        return;
    // A previous view is removed only if it is still a subview of this banner; only the slot's own
    // ad view is parked, and any other removed view is let go.
    if (previous && previous->superview() == this) {
        // The slot keeps its own ad view only weakly: parked here, it can be shown again.
        auto removed = previous->removeFromSuperview();
        if (m_slot->adView() && &m_slot->adView()->view() == previous)
            m_parkedSlotAdView = std::move(removed);
    }
    m_rootAdView = view;
    if (!view)
        return;
    if (DVASlotAdViewOfView(*view))
        view->setAutoresizingMask(platform::AutoresizingMask::None);
    // A parked view is reattached from the parked owner; any other view is added here, and if
    // adding fails, the root ad view is left empty.
    if (m_parkedSlotAdView.get() == view) {
        addSubview(std::move(m_parkedSlotAdView));
        return;
    }
    if (view->superview() != this && addSubview(*view).isError())
        m_rootAdView = nullptr;
}

void DVABannerView::setAutoloadEnabled(bool enabled)
{
    MAIN_THREAD_ONLY();
    if (m_autoloadEnabled == enabled)
        return;
    m_autoloadEnabled = enabled;
    // Disabling only records the new state. Enabling loads a default request on the next turn of
    // the main queue, and not at all if the banner is gone by then.
    if (!enabled)
        return;
    platform::DispatchQueue::main().async([banner = platform::WeakPtr<DVABannerView>(this)] {
        if (banner)
            banner->loadRequest(DVARequest());
    });
}

void DVABannerView::loadRequest(const DVARequest& request)
{
    MAIN_THREAD_ONLY();
    auto size = View::bounds().size;
    m_eventLog.bufferEvent(
        "loading_started",
        platform::Value(platform::Dictionary{
            {"size", platform::Value(platform::Dictionary{{"width", platform::Value(size.width)},
                                                          {"height", platform::Value(size.height)}})},
        }));
    // The request is copied, so changes the caller makes afterwards do not reach the load. Its
    // configuration parameters are cleared when no options were set.
    std::shared_ptr<DVARequest> copy = request.copy();
    copy->setAdConfigurationParameters(
        m_adConfiguration ? std::optional(m_adConfiguration->requestParameters()) : std::nullopt);
    // A screen loads its banner while it is made, which may be inside launching: the load then waits
    // for the first frame, as the SDK's own start does, so that frame never waits for it. A later
    // screen's banner starts on the next turn, once the screen is set up, with no frame to wait for.
    platform::ScreenRenderer::performAfterFirstFrame([banner = platform::WeakPtr<DVABannerView>(this), copy] {
        if (banner)
            banner->m_slot->loadRequest(*copy);
    });
}

std::optional<std::string> DVABannerView::adNetworkClassName() const
{
    return m_slot->adNetworkClassName();
}

bool DVABannerView::hasAutoRefreshed() const
{
    return m_slot->hasAutoRefreshed();
}

platform::View* DVABannerView::mediatedAdView() const
{
    // A mediated view is reported only while the slot is mediating; otherwise this returns null,
    // even when a root ad view exists.
    return m_slot->isMediating() ? m_rootAdView.get() : nullptr;
}

std::optional<platform::Dictionary> DVABannerView::bannerKey() const
{
    // The banner key is read and written under m_lock, unlike the main-thread-only members.
    platform::MutexLocker locker(m_lock);
    return m_bannerKey;
}

void DVABannerView::setBannerKey(std::optional<platform::Dictionary> key)
{
    platform::MutexLocker locker(m_lock);
    m_bannerKey = std::move(key);
}

void DVABannerView::resetVideoController()
{
    MAIN_THREAD_ONLY();
    std::shared_ptr<DVAVideoControlling> served;
    // The served controller comes from the ad view's video, or from a nested banner's own
    // controller. When there is neither, it is cleared.
    if (auto* adView = dynamic_cast<DVAAdView*>(m_rootAdView.get()); adView && adView->video())
        served = adView->video()->publisherVideoController();
    else if (auto* banner = dynamic_cast<DVABannerView*>(m_rootAdView.get()))
        served = banner->m_videoController;
    m_videoController->setInternalVideoController(std::move(served));
    m_videoController->setInitialStateWithVideoOptions(videoOptions());
}

const DVAVideoOptions* DVABannerView::videoOptions() const
{
    if (!m_adConfiguration)
        return nullptr;
    return dynamic_cast<const DVAVideoOptions*>(m_adConfiguration->optionNamed("DVAVideoOptions").get());
}

platform::ErrorOr<void> DVABannerView::slotShouldLoadRequestError(DVASlot&, const DVARequest&)
{
    MAIN_THREAD_ONLY();
    std::string message;
    // The size is checked first, so a banner with an invalid size and no root view controller
    // reports only the size problem.
    if (auto problem = adSizeProblem(adSize()))
        message = "You must set a valid ad size for the banner before loading a request. " + *problem;
    else if (!m_rootViewController)
        message =
            "You must set the rootViewController property of " + description() + " before loading a request.";
    else
        return {};
    DVALogger::sharedInstance().logPublicMessage(message);
    return DVARequestErrorWithDescription(kDVAErrorInvalidRequest, message);
}

// Refreshes only replace an ad the user could be looking at, but a banner still waiting for its first
// ad keeps trying.
bool DVABannerView::slotShouldReloadCurrentRequest(DVASlot&)
{
    MAIN_THREAD_ONLY();
    // Before the first ad, a reload is always allowed. After it, the walk climbs from the root ad
    // view: a hidden view stops the reload, and reaching a window allows it. With no root ad view,
    // or no window above it, there is no reload.
    if (!m_hasLoadedAd)
        return true;
    auto& application = DVAApplication::sharedInstance();
    if (!application.backgroundReloadingEnabled() && !application.active())
        return false;
    for (auto* view = m_rootAdView.get(); view; view = view->superview()) {
        if (view->isHidden())
            return false;
        if (view->isWindow())
            return true;
    }
    return false;
}

std::optional<platform::Rect> DVABannerView::frameInInterface() const
{
    MAIN_THREAD_ONLY();
    // There is one screen: a banner in a window is on it.
    auto* banner = const_cast<DVABannerView*>(this);
    // Off-window, the result is an empty rect rather than no value. On-window, the bounds are
    // converted to window coordinates and oriented to the interface.
    if (!banner->window())
        return platform::Rect();
    return DVAInterfaceOrientedScreenRect(convertRectToView(View::bounds(), nullptr));
}

void DVABannerView::cacheViewHierarchyInformationForSlot(DVASlot&)
{
    MAIN_THREAD_ONLY();
    // At most limit ancestors are recorded, nearest first. A limit of zero or less records none.
    auto limit = DVASettingsInteger("ad_key_parent_view_count", kDefaultAdKeyParentViewCount);
    platform::Array parents;
    const platform::View* child = this;
    for (auto* parent = superview(); parent && static_cast<int64_t>(parents.size()) < limit;
         parent = parent->superview()) {
        parents.push_back(platform::Value(parentEntry(*parent, *child)));
        child = parent;
    }
    platform::Dictionary hierarchy{
        {"creator_class", platform::Value(std::string(className()))},
        {"parents", platform::Value(std::move(parents))},
    };
    platform::MutexLocker locker(m_lock);
    m_viewHierarchy = std::move(hierarchy);
}

std::optional<platform::Dictionary> DVABannerView::viewHierarchyInformationForSlot(DVASlot&)
{
    platform::MutexLocker locker(m_lock);
    return m_viewHierarchy;
}

void DVABannerView::tellDelegate(void (DVABannerViewDelegate::*event)(DVABannerView&))
{
    // The delegate is reached on the main thread and only while the banner exists; an unset
    // delegate means nothing is sent.
    DVARunOnMainThread([banner = platform::WeakPtr<DVABannerView>(this), event] {
        if (auto* delegate = banner ? banner->m_delegate.get() : nullptr)
            (delegate->*event)(*banner);
    });
}

void DVABannerView::slotWillPresentScreen(DVASlot&)
{
    tellDelegate(&DVABannerViewDelegate::adViewWillPresentScreen);
}

void DVABannerView::slotWillDismissScreen(DVASlot&)
{
    tellDelegate(&DVABannerViewDelegate::adViewWillDismissScreen);
}

void DVABannerView::slotDidDismissScreen(DVASlot&)
{
    tellDelegate(&DVABannerViewDelegate::adViewDidDismissScreen);
}

void DVABannerView::slotWillLeaveApplication(DVASlot&)
{
    tellDelegate(&DVABannerViewDelegate::adViewWillLeaveApplication);
}

void DVABannerView::slotFinishedLoadingAdContent(DVASlot& slot)
{
    m_eventLog.reportEventNamed("loading_succeeded");
    resetVideoController();
    platform::WeakPtr<DVAAdView> slotAdView(dynamic_cast<DVAAdView*>(slot.adView()));
    // The banner's delegate call may drop the last reference to it, so banner is checked again
    // before m_hasLoadedAd is set. That flag then changes how slotShouldReloadCurrentRequest
    // decides.
    DVARunOnMainThread([banner = platform::WeakPtr<DVABannerView>(this), slotAdView] {
        if (!banner)
            return;
        // Only the ad view the banner shows has been laid out.
        if (auto* adView = slotAdView.get(); adView && banner->m_rootAdView.get() == adView)
            DVAAdURLStash::sharedInstance().adViewDidFinishLayout(*adView);
        if (auto* delegate = banner->m_delegate.get())
            delegate->adViewDidReceiveAd(*banner);
        if (banner)
            banner->m_hasLoadedAd = true;
    });
}

void DVABannerView::slotDidFailToLoadAdContentWithError(DVASlot&, const platform::Error& error)
{
    // A failure clears the internal video controller, so no earlier ad's video stays in use.
    m_videoController->setInternalVideoController(nullptr);
    m_eventLog.reportFailure("loading_failed", error);
    // The error is converted before the hop to the main thread, and banner is checked again after
    // the delegate call, since that call may have released the banner.
    DVARunOnMainThread(
        [banner = platform::WeakPtr<DVABannerView>(this), error = DVARequestErrorFromError(error)] {
            if (!banner)
                return;
            if (auto* delegate = banner->m_delegate.get())
                delegate->adViewDidFailToReceiveAdWithError(*banner, error);
            // A failed banner tries again after the reload interval.
            if (banner)
                banner->m_slot->scheduleAdReloadTimer();
        });
}

void DVABannerView::slotWillProcessMediatedAdResponse(DVASlot&, const std::shared_ptr<DVAAd>& ad)
{
    // The banner becomes the mediation delegate of each mediated ad before the slot processes its
    // response.
    ad->setMediationDelegate(this);
}

} // namespace ads
