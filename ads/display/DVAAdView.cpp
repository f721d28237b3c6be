/*
 * Implements the ad view: it makes a web view, hands it to its own view tree, loads an ad's HTML
 * or a request into it, and passes the web view's navigation, load, process-end and panel events
 * on to a delegate. That delegate is either set from outside or owned through setOwnedDelegate.
 * Each load suspends and clears the event queue and advances a generation counter.
 * dispatchSDKEventParameters queues events until webViewDidFinishLoad resumes the queue, and all
 * script work goes through runOnPageLater, which drops a task if its generation has passed or the
 * view is gone. Navigations are checked against a per-page traffic budget, and the ad URL stash
 * hears of each start, finish and resource load. The DMSG target forwards handler calls to the ad
 * view and its delegate.
 */
#include "ads/display/DVAAdView.h"

#include "ads/core/DVAMRAIDInterceptor.h"
#include "ads/core/DVAVideoPlayback.h"
#include "ads/display/DVAAdURLStash.h"
#include "ads/display/DVAAdViewDelegate.h"
#include "ads/display/DVAAdViewLoadReport.h"
#include "ads/display/DVABannerAdViewDelegate.h"
#include "ads/display/DVADebugOptionsViewController.h"
#include "ads/display/DVAOverlayProxy.h"
#include "ads/display/DVAScriptPanel.h"
#include "ads/display/DVATestLabel.h"
#include "ads/display/DVATwoFingersLongPressGestureRecognizer.h"
#include "ads/display/DVAViewUtilities.h"
#include "ads/display/DVAWiggleGestureRecognizer.h"
#include "ads/foundation/DVAClocks.h"
#include "ads/foundation/DVADevice.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVANetwork.h"
#include "ads/foundation/DVAOrientation.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVASDKVersion.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/telemetry/DVALogbookEvents.h"
#include "ads/telemetry/DVALogbookLogger.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/net/URLError.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"

#include <atomic>
#include <chrono>
#include <cmath>

namespace ads {

namespace {

// The counter starts at 0 and is pre-incremented, so the first ad view gets 1 and 0 is never
// handed out. The atomic increment keeps two threads from ever taking the same value.
std::uint64_t nextUniqueIdentifier()
{
    static std::atomic<std::uint64_t> s_last{0};
    return ++s_last;
}

// True for either kind of debug recognizer. The debug gesture uses it to run beside every
// recognizer except another debug one.
bool isDebugGestureRecognizer(platform::GestureRecognizer& recognizer)
{
    return dynamic_cast<DVAWiggleGestureRecognizer*>(&recognizer) ||
           dynamic_cast<DVATwoFingersLongPressGestureRecognizer*>(&recognizer);
}

// Creatives are read as coming from an http(s) address or from nowhere (about:blank): a file or
// custom-scheme base would give the ad that origin's reach.
std::optional<platform::URL> safeBaseURL(const std::optional<platform::URL>& baseURL)
{
    // A missing base and a base that fails the check both give nullopt; a passing base is returned
    // as it is.
    if (baseURL && DVAURLIsHTTPOrHTTPS(*baseURL))
        return baseURL;
    return std::nullopt;
}

// Gives the value the page's window.orientation getter returns: upside-down portrait 180,
// landscape right 90, landscape left -90, and 0 for portrait and unknown.
int orientationAngle(platform::InterfaceOrientation orientation)
{
    switch (orientation) {
    case platform::InterfaceOrientation::PortraitUpsideDown:
        return 180;
    case platform::InterfaceOrientation::LandscapeRight:
        return 90;
    case platform::InterfaceOrientation::LandscapeLeft:
        return -90;
    case platform::InterfaceOrientation::Portrait:
    case platform::InterfaceOrientation::Unknown:
        break;
    }
    return 0;
}

// Rounds to the nearest millisecond: 0.02 s gives 20 ms and 0.0014 s gives 1 ms. Every caller
// checks first that the value is finite, since llround has no defined result for NaN or infinity.
std::chrono::milliseconds millisecondsFromSeconds(double seconds)
{
    return std::chrono::milliseconds(static_cast<int64_t>(std::llround(seconds * 1000)));
}

} // namespace

// Goes through new because the constructor is protected, which std::make_unique cannot reach.
// Returns null and builds no ad view when DVAWebView::create fails.
std::unique_ptr<DVAAdView> DVAAdView::create(const platform::Rect& frame,
                                             const DVAWebViewConfiguration& configuration,
                                             const DVAWebView::PlatformWebViewFactory& factory)
{
    MAIN_THREAD_ONLY();
    auto webView = DVAWebView::create(frame, configuration, factory);
    if (!webView)
        return nullptr;
    return std::unique_ptr<DVAAdView>(new DVAAdView(frame, configuration, std::move(webView)));
}

// The target is a member of the ad view, so the pointer stays valid for as long as the target
// does.
DVADMSGViewabilityReporting* DVAAdViewDMSGTarget::viewabilityReporter()
{
    return &m_adView.viewabilityReporter();
}

// The order matters: the web view must be added before reset(), which dereferences m_webView, and
// the gesture recognizers and video are set up only after the view's basic state is in place.
DVAAdView::DVAAdView(const platform::Rect& frame, const DVAWebViewConfiguration& configuration,
                     std::unique_ptr<DVAWebView> webView)
    : View(frame), m_configuration(configuration), m_uniqueIdentifier(nextUniqueIdentifier())
{
    // The web view reports loads, navigations and process ends to this ad view; the destructor
    // unhooks the delegate and the content-size delegate again.
    webView->setDelegate(this);
    webView->setContentSizeDelegate(this);
    webView->setMRAIDDelegate(this);
    // addSubview takes the unique_ptr, so the view tree owns the web view and m_webView only
    // borrows it.
    m_webView = &addSubview(std::move(webView));
    reset();
    addGestureRecognizers();
    makeVideo();
}

void DVAAdView::reset()
{
    MAIN_THREAD_ONLY();
    m_webView->setClipsToBounds(true);
    setAutoresizingMask(platform::AutoresizingMask::FlexibleWidth |
                        platform::AutoresizingMask::FlexibleHeight);
    // Not opaque with a clear background, the ad view and its page alike: what the page leaves unpainted
    // shows what lies beneath (an overlay over a native ad leaves the ad in sight).
    setOpaque(false);
    setBackgroundColor(platform::Color::clearColor());
    m_webView->webView().setDrawsBackground(false);
    // Turns scrolling back on, which also applies to a view restarted from reset().
    m_scrollEnabled = true;
}

void DVAAdView::addGestureRecognizers()
{
    std::shared_ptr<platform::GestureRecognizer> debugRecognizer;
    // The setting is read once, here. Changing it later does not swap the recognizer of an
    // existing ad view.
    if (DVASettingsBool("dvas:wiggle_debug_gesture:enable", false))
        debugRecognizer = std::make_shared<DVAWiggleGestureRecognizer>();
    else
        debugRecognizer = std::make_shared<DVATwoFingersLongPressGestureRecognizer>();
    debugRecognizer->setShouldRecognizeSimultaneouslyWith(
        [](platform::GestureRecognizer& other) { return !isDebugGestureRecognizer(other); });
    // Holds the ad view weakly, so a gesture that fires after the view is gone does nothing.
    debugRecognizer->addTarget(*this, [weakThis = platform::WeakPtr<DVAAdView>(this)](auto& recognizer) {
        if (auto* self = weakThis.get())
            self->handleGesture(recognizer);
    });
    // The weak reference is taken before the shared_ptr moves into the view, which then owns the
    // recognizer.
    m_debugGestureRecognizer = debugRecognizer.get();
    platform::addGestureRecognizer(*this, std::move(debugRecognizer));

    // Its delegate is the ad view, whose gestureRecognizerShouldReceiveTouch marks each touch.
    auto touchRecognizer = std::make_shared<DVAGestureRecognizer>();
    touchRecognizer->setDelegate(this);
    platform::addGestureRecognizer(*this, std::move(touchRecognizer));
}

void DVAAdView::handleGesture(platform::GestureRecognizer&)
{
    MAIN_THREAD_ONLY();
    if (!m_showDebug)
        return;
    // The slot is reached through the opener's slot and then that object's slot. If any link is
    // missing, the menu gets an empty ad unit ID and no debug signals.
    auto* openerSlot = opener() ? opener()->slot() : nullptr;
    auto slot = openerSlot ? openerSlot->slot() : nullptr;
    std::shared_ptr<platform::ViewController> menu =
        DVADebugOptionsViewController::debugOptionsViewControllerWithAdUnitID(slot ? slot->adUnitID() : "");
    auto& debugMenu = static_cast<DVADebugOptionsViewController&>(*menu);
    debugMenu.setAdDebugDialogString(m_adDebugDialogString);
    // Signals are set only when the slot has an ad; otherwise the menu keeps its own default.
    if (slot && slot->ad())
        debugMenu.setAdDebugSignalsString(slot->ad()->debugSignalInformation());
    auto* proxy = DVAOverlayProxy::initWithViewController(menu);
    proxy->setSlot(slot);
    proxy->presentFromViewController(viewController(), {});
}

// Only a touch increments the count; clearing the flag leaves it as it is. For example, three
// touches leave touchNumber() at 3 even if touched is set to false afterwards.
void DVAAdView::setTouched(bool touched)
{
    m_touched = touched;
    if (touched)
        ++m_touchNumber;
}

// Returns true for every touch, so this recognizer never keeps a touch from reaching the view.
bool DVAAdView::gestureRecognizerShouldReceiveTouch(platform::GestureRecognizer&, const platform::Touch&)
{
    setTouched(true);
    return true;
}

void DVAAdView::saveState()
{
    MAIN_THREAD_ONLY();
    if (m_savedState)
        return;
    // Records the frame, superview, autoresizing mask, delegate and view controller exactly as
    // they are at the first save.
    m_savedState = DVAAdViewState{frame(), superview(), autoresizingMask(), m_delegate, m_viewController};
}

void DVAAdView::restoreState()
{
    MAIN_THREAD_ONLY();
    if (!m_savedState)
        return;
    // The saved state is moved out and cleared before anything is restored, so hasSavedState() is
    // false afterwards and a later saveState records afresh.
    auto state = std::move(*m_savedState);
    m_savedState.reset();
    setFrame(state.frame);
    // Moving takes the ad view, with its ownership, from the borrower's tree. An ad view in no tree is
    // owned elsewhere and stays with its owner, as it does when its old superview is gone.
    if (auto* savedSuperview = state.superview.get(); savedSuperview && superview())
        (void)savedSuperview->addSubview(static_cast<platform::View&>(*this));
    // The delegate comes back as the weak reference that was saved, so a delegate that is gone by
    // now comes back as null.
    m_delegate = state.delegate;
    m_viewController = state.viewController;
    setAutoresizingMask(state.autoresizingMask);
}

// After this, the web view no longer calls into this ad view, and the URL stash drops its entry
// for it.
DVAAdView::~DVAAdView()
{
    m_webView->setDelegate(nullptr);
    m_webView->setContentSizeDelegate(nullptr);
    DVAAdURLStash::sharedInstance().removeAdView(*this);
}

// Replaces the owned delegate and points m_delegate at it, overriding any delegate given through
// setDelegate. Passing null, as dropDelegate does, leaves the view with no delegate at all.
void DVAAdView::setOwnedDelegate(std::unique_ptr<DVAAdViewDelegate> delegate)
{
    MAIN_THREAD_ONLY();
    // The old delegate is moved into an empty block on the main queue, which keeps it alive until
    // that block has run and been released.
    if (auto previous = std::move(m_ownedDelegate))
        platform::DispatchQueue::main().async(
            [previous = std::shared_ptr<DVAAdViewDelegate>(std::move(previous))] {});
    m_ownedDelegate = std::move(delegate);
    m_delegate = m_ownedDelegate.get();
}

void DVAAdView::useBannerAdViewDelegate(const std::shared_ptr<DVASlot>& slot)
{
    setOwnedDelegate(std::make_unique<DVABannerAdViewDelegate>(slot, *this, DVAMakeOpener()));
    // The slot's viewability object is held weakly, so the reporter's observer lapses when the
    // slot's viewability goes away.
    setViewabilityObserver(slot->viewability().weak_from_this());
}

void DVAAdView::useAdNetworkJavaScriptAdViewDelegate(const std::shared_ptr<DVASlot>& slot,
                                                     std::optional<platform::URL> passbackURL)
{
    setOwnedDelegate(std::make_unique<DVAAdNetworkJavaScriptAdViewDelegate>(slot, *this, DVAMakeOpener(),
                                                                            std::move(passbackURL)));
    setViewabilityObserver(slot->viewability().weak_from_this());
}

void DVAAdView::dropDelegate()
{
    setOwnedDelegate(nullptr);
}

platform::ViewController* DVAAdViewDMSGTarget::viewController() const
{
    return m_adView.viewController();
}

DVARewardBasedVideoAdDMSGHandlerDelegate* DVAAdViewDMSGTarget::rewardBasedVideoAdDMSGHandlerDelegate() const
{
    return m_adView.rewardBasedVideoAdDMSGHandlerDelegate();
}

bool DVAAdViewDMSGTarget::attachedToPlacement() const
{
    return m_adView.attachedToPlacement();
}

void DVAAdViewDMSGTarget::postJSNotificationUserInfo(const std::string& name,
                                                     const std::optional<platform::Dictionary>& userInfo)
{
    m_adView.postJSNotificationUserInfo(name, userInfo);
}

// With no delegate, the click information is ignored.
void DVAAdViewDMSGTarget::didReceiveUnconfirmedClickWithClickInfo(const platform::Dictionary& clickInfo)
{
    if (auto* delegate = m_adView.delegate())
        delegate->adViewDidReceiveUnconfirmedClickWithClickInfo(m_adView, clickInfo);
}

void DVAAdViewDMSGTarget::setCachedVideoPlayerFrame(const platform::Rect& frame)
{
    m_adView.setCachedVideoPlayerFrame(frame);
}

// Impressions and clicks go to the ad view's delegate of the moment and are not recorded when
// there is none.
void DVAAdViewDMSGTarget::didRecordImpression()
{
    if (auto* delegate = m_adView.delegate())
        delegate->adViewDidRecordImpression(m_adView);
}

void DVAAdViewDMSGTarget::didRecordClick()
{
    if (auto* delegate = m_adView.delegate())
        delegate->adViewDidRecordClick(m_adView);
}

// The ad view's address identifies it as the sender of notifications; the target's own address is
// never used.
const void* DVAAdViewDMSGTarget::notificationObject() const
{
    return &m_adView;
}

std::optional<std::string> DVAAdView::MRAIDJavaScriptURLStringForWebView(DVAWebView&)
{
    auto& interceptor = DVAMRAIDInterceptor::sharedInstance();
    // When the interceptor cannot redirect, the web view gets no MRAID address for its page.
    if (!interceptor.canRedirect())
        return std::nullopt;
    auto* opener = this->opener();
    // With no opener, no DMSG slot is passed, and the interceptor picks its address from the
    // target alone.
    return interceptor.MRAIDURLStringForAdViewSlot(m_DMSGTarget, opener ? opener->DMSGSlot() : nullptr);
}

DVAAdView* DVAAdView::fromDMSGAdView(DVADMSGAdView* adView)
{
    // The dynamic_cast gives null both for a null pointer and for a DMSG ad view of another kind.
    auto* target = dynamic_cast<DVAAdViewDMSGTarget*>(adView);
    return target ? &target->adView() : nullptr;
}

void DVAAdView::setViewController(platform::ViewController* viewController)
{
    m_viewController = viewController;
}

DVAOpener* DVAAdView::opener() const
{
    // The cast is needed because m_delegate may be any DVAAdViewEventDelegate set through
    // setDelegate; only the dispatcher kind has an opener.
    auto* dispatcher = dynamic_cast<DVAAdViewDelegate*>(m_delegate.get());
    return dispatcher ? dispatcher->opener() : nullptr;
}

DVAOpener* DVAAdView::panelOpener()
{
    auto* dispatcher = dynamic_cast<DVAAdViewDelegate*>(m_delegate.get());
    // Unlike opener(), asks the dispatcher for an opener bound to this ad view, for the page's
    // script panels.
    return dispatcher ? dispatcher->openerBoundToAdView(*this) : nullptr;
}

std::optional<platform::Dictionary> DVAAdView::positionInMainScreen()
{
    return DVAViewUtilities::positionOfViewInScreen(*this, platform::Screen::main());
}

void DVAAdView::setOpenerAutoClickProtection(std::shared_ptr<DVAAutoClickProtection> protection)
{
    if (auto* opener = this->opener())
        opener->setAutoClickProtection(std::move(protection));
}

void DVAAdView::setTestAdLabel(DVATestLabel* label)
{
    m_testAdLabel = label;
}

void DVAAdView::configureAsInterstitialAdView()
{
    m_isInterstitialAdView = true;
}

void DVAAdView::configureAsBannerAdView()
{
    // A banner starts hidden and is shown only once it has been placed.
    setHidden(true);
    m_isInterstitialAdView = false;
}

// Runs at the start of each HTML load, before the new page can send anything: it gives the page a
// fresh budget and a cleared queue, registers the load with the stash and looks up the logger.
void DVAAdView::willLoadHTML()
{
    // Each ad's page has a budget of its own: the drops of a page ended for flooding would otherwise
    // carry over, and a later flood in this view would only ever be refused, never ended.
    m_trafficBudget = DVAPageTrafficBudget();
    setBackgroundColor(platform::Color::clearColor());
    // Besides suspending the queue, this advances the load generation, so script work still
    // pending for the old page is dropped.
    cancelAndSuspendEventQueue();
    DVAAdURLStash::sharedInstance().adViewWillLoadRootContent(*this);
    adRenderingStarted();
    // A new page has yet to say whether it plays a video.
    if (m_video)
        m_video->videoController().setHasVideoContent(false);
}

void DVAAdView::adRenderingStarted()
{
    // The logger is looked up again on each load, because the load the ad view is linked to may
    // have changed since the last page.
    m_logger = DVALoggingHierarchy::sharedInstance().loggerForObject(m_loggingObject);
}

void DVAAdView::createdVideoPlayer(const DVALoggingHierarchyObject& player)
{
    DVALoggingHierarchy::sharedInstance().linkObjectWithChildObjects(m_loggingObject, {&player});
}

void DVAAdView::reportEvent(const std::string& name, platform::Value payload)
{
    // With no live logger, the event is dropped without notice. The record is a single-entry
    // dictionary, name to payload, logged under "adview".
    if (auto logger = m_logger.lock())
        logger->reportEvent(
            DVALogbookEventWithValue("adview", platform::Dictionary{{name, std::move(payload)}}));
}

void DVAAdView::videoLoadStartedWithURL(const std::optional<platform::URL>& url)
{
    reportEvent("video_load_started", platform::Dictionary{{"url", url ? url->absoluteString() : ""}});
}

void DVAAdView::videoLoadSucceededWithURL(const std::optional<platform::URL>& url)
{
    reportEvent("video_load_succeeded", platform::Dictionary{{"url", url ? url->absoluteString() : ""}});
}

void DVAAdView::openGLVideoRenderingStarted()
{
    reportEvent("opengl_rendering_started", int64_t{1});
}

void DVAAdView::openGLVideoRenderingFailedWithError(const platform::Error& error)
{
    reportEvent("opengl_rendering_failed", DVALogbookErrorParameters(&error));
}

void DVAAdView::openGLVideoRenderingSucceeded()
{
    reportEvent("opengl_rendering_succeeded", int64_t{1});
}

void DVAAdView::videoRenderingStarted()
{
    reportEvent("video_rendering_started", int64_t{1});
}

void DVAAdView::videoRenderingSucceeded()
{
    // Playback optimization is switched on before the success is logged.
    enableVideoPlaybackOptimization();
    reportEvent("video_rendering_succeeded", int64_t{1});
}

void DVAAdView::cancelAndSuspendEventQueue()
{
    // For example, two events queued for the old page are discarded, and the generation goes from
    // 3 to 4, so a task posted with generation 3 finds a mismatch and does nothing.
    m_queuedEvents.clear();
    m_eventQueueSuspended = true;
    ++m_loadGeneration;
}

void DVAAdView::resumeEventQueue()
{
    m_eventQueueSuspended = false;
    // The queue is moved into a local, and then cleared because a moved-from deque has valid but
    // unspecified contents. Events are posted in the order they were queued.
    auto events = std::move(m_queuedEvents);
    m_queuedEvents.clear();
    for (auto& event : events)
        postJSNotificationUserInfo(event.name, event.parameters);
}

void DVAAdView::setAd(std::shared_ptr<const DVAAd> ad)
{
    MAIN_THREAD_ONLY();
    // A null ad is ignored; the current page and ad stay as they are.
    if (!ad)
        return;
    // willLoadHTML runs before m_ad changes, so the stash and logger hear of a new load before the
    // ad is swapped.
    willLoadHTML();
    m_ad = std::move(ad);
    if (m_isInterstitialAdView) {
        auto& device = DVADevice::sharedInstance();
        uint32_t mask = m_ad->supportedOrientations();
        // A mask that allows both portrait and landscape takes the screen bounds oriented as the
        // device is. Otherwise a mask with either of the two tested bits takes the landscape
        // bounds, and any other mask takes the portrait bounds. The web view then fills the new
        // bounds.
        if (DVAInterfaceOrientationMaskAllowsPortraitAndLandscape(mask))
            setFrame(device.standardizedOrientedScreenBounds());
        else if (mask & (8 | 16))
            setFrame(device.standardizedLandscapeScreenBounds());
        else
            setFrame(device.standardizedPortraitScreenBounds());
        m_webView->setFrame(bounds());
    }
    // FIXME: a mediating slot's ads that are not self-mediated carry no label.
    if (DVASettingsBool("dvas:webviewTestAdLabel:enabled", false) &&
        m_ad->renderTestAdLabel().value_or(false))
        DVAAdViewShowTestAdLabel(*this);
    auto& stash = DVAAdURLStash::sharedInstance();
    // The flag is set before the stash hears of the start, and webViewDidStartLoad consumes it so
    // the same load is not reported twice.
    m_reportedStartLoadEarly = true;
    stash.adViewDidStartLoad(*this);
    DVAReportRequestsForAd(stash, *this, *m_ad);
    // An ad with no HTML loads an empty string.
    m_webView->loadHTMLStringBaseURL(m_ad->adHTML().value_or(""), safeBaseURL(m_ad->adBaseURL()));
}

// Unlike setAd, this does not report the start early, so the stash hears of it from
// webViewDidStartLoad instead.
void DVAAdView::loadHTMLStringBaseURL(const std::string& html, const std::optional<platform::URL>& baseURL)
{
    MAIN_THREAD_ONLY();
    willLoadHTML();
    m_webView->loadHTMLStringBaseURL(html, safeBaseURL(baseURL));
}

// Only suspends the queue and advances the generation. The traffic budget is not reset, and the
// stash hears of the start only from the web view.
void DVAAdView::loadRequest(const platform::URLRequest& request)
{
    MAIN_THREAD_ONLY();
    cancelAndSuspendEventQueue();
    m_webView->loadRequest(request);
}

void DVAAdView::dispatchSDKEventParameters(const std::string& name,
                                           const std::optional<platform::Dictionary>& parameters)
{
    MAIN_THREAD_ONLY();
    // The SDK version and device submodel go in first, so parameters given by the caller with the
    // same keys overwrite them.
    platform::Dictionary merged{{"version", kDVASDKVersion},
                                {"device", DVADevice::sharedInstance().deviceSubmodel()}};
    if (parameters) {
        for (const auto& [key, value] : *parameters)
            merged.set(key, value);
    }
    // With the queue running, the event goes straight to the page, though still on a later
    // main-loop turn.
    if (!m_eventQueueSuspended)
        return postJSNotificationUserInfo(name, merged);
    // The queue is capped: with 20 events waiting, the 21st and any later ones are dropped until
    // the queue is cleared or resumed.
    if (m_queuedEvents.size() >= kMaximumQueuedEvents)
        return;
    m_queuedEvents.push_back({name, std::move(merged)});
}

void DVAAdView::postJSNotificationUserInfo(const std::string& name,
                                           const std::optional<platform::Dictionary>& userInfo)
{
    // The page function gets one argument, the name, or two when userInfo is present.
    platform::Array arguments{platform::Value(name)};
    if (userInfo)
        arguments.emplace_back(*userInfo);
    runOnPageLater([arguments = std::move(arguments)](DVAWebView& webView) {
        webView.callScriptFunction(kReceiveMessageFunction, arguments);
    });
}

void DVAAdView::executeJavaScriptAsynchronouslyFromString(std::string script)
{
    runOnPageLater(
        [script = std::move(script)](DVAWebView& webView) { webView.evaluateJavaScriptFromString(script); });
}

void DVAAdView::callScriptFunctionAsynchronously(const std::string& functionPath, platform::Array arguments)
{
    runOnPageLater([functionPath, arguments = std::move(arguments)](DVAWebView& webView) {
        webView.callScriptFunction(functionPath, arguments);
    });
}

// Posts to the main queue and captures the load generation at the time of posting. The action runs
// only if the ad view still exists and no load has started since.
void DVAAdView::runOnPageLater(std::function<void(DVAWebView&)> action)
{
    platform::WeakPtr<DVAAdView> weakThis(this);
    auto task = [weakThis, generation = m_loadGeneration, action = std::move(action)] {
        if (weakThis && weakThis->m_loadGeneration == generation)
            action(*weakThis->m_webView);
    };
    // A positive, finite setting delays the task: 0.25 gives 250 ms. A missing, zero, negative or
    // non-finite value posts it for the next turn.
    double delay = DVASettingsDouble("dvas:js_async_delay_time", 0);
    if (std::isfinite(delay) && delay > 0)
        return platform::DispatchQueue::main().asyncAfter(millisecondsFromSeconds(delay), std::move(task));
    platform::DispatchQueue::main().async(std::move(task));
}

void DVAAdView::setHTMLWindowOrientationShouldDispatchOrientationChangeEvent(
    platform::InterfaceOrientation orientation, bool dispatchEvent)
{
    // Ignores values outside the range from Portrait to LandscapeLeft in the enum's order, and
    // ignores the orientation already given, so a repeated call injects no script.
    if (orientation < platform::InterfaceOrientation::Portrait ||
        orientation > platform::InterfaceOrientation::LandscapeLeft || orientation == m_orientation)
        return;
    // Recorded at once, before the script runs, so a second call made before the page runs the
    // script is already ignored.
    m_orientation = orientation;
    std::string script = "window.__defineGetter__('orientation',function(){return " +
                         std::to_string(orientationAngle(orientation)) + ";});";
    // Without the event, the page's window.orientation getter changes, but no listener hears of
    // it.
    if (dispatchEvent)
        script +=
            "(function(){var event = document.createEvent('Events');event.initEvent('orientationchange', "
            "true, false);window.dispatchEvent(event);})();";
    executeJavaScriptAsynchronouslyFromString(std::move(script));
}

void DVAAdView::forceRotateHTMLToOrientation(platform::InterfaceOrientation orientation)
{
    // Dispatches orientationchange so that listeners on the page react.
    setHTMLWindowOrientationShouldDispatchOrientationChangeEvent(orientation, true);
}

void DVAAdView::didRotateToOrientation(platform::InterfaceOrientation orientation)
{
    // Updates only the getter; no orientationchange event is fired.
    setHTMLWindowOrientationShouldDispatchOrientationChangeEvent(orientation, false);
}

void DVAAdView::didMoveToPlacement(platform::View& placement)
{
    // Set here and never cleared in this file.
    m_attachedToPlacement = true;
    if (auto* delegate = m_delegate.get())
        delegate->adViewDidMoveToPlacement(*this, placement);
}

void DVAAdView::setCachedVideoPlayerFrame(const platform::Rect& frame)
{
    m_cachedVideoPlayerFrame = frame;
    // The new frame takes effect at the next layout, through layoutVideoPlayerView.
    setNeedsLayout();
}

void DVAAdView::layoutSubviews()
{
    View::layoutSubviews();
    // The web view is resized first and the video player after it, both following the new bounds.
    updateWebViewFrameWithCompletionBlock(nullptr);
    layoutVideoPlayerView();
}

void DVAAdView::updateWebViewFrameWithCompletionBlock(std::function<void()> completion)
{
    // The setting is read as text: a missing or empty value gives a default of 0.02 s, and
    // anything else is read through doubleValue.
    auto setting = DVASettingsObject("wv_content_size_delay");
    std::string text = setting ? setting->stringValue() : std::string();
    double delay = text.empty() ? 0.02 : setting->doubleValue();
    // Only a fluid ad view whose web view does not update its content size synchronously waits. A
    // negative or non-finite delay takes the immediate path. For example, a fluid ad view on such
    // a web view with no setting restores its frame after 20 ms.
    if (std::isfinite(delay) && delay >= 0 && m_isFluidAdView &&
        !m_webView->contentSizeUpdatesSynchronously()) {
        platform::WeakPtr<DVAAdView> weakThis(this);
        platform::DispatchQueue::main().asyncAfter(millisecondsFromSeconds(delay),
                                                   [weakThis, completion = std::move(completion)] {
                                                       // If the ad view is gone when the delay ends, the
                                                       // completion never runs.
                                                       if (!weakThis)
                                                           return;
                                                       weakThis->m_webView->setFrame(weakThis->bounds());
                                                       if (completion)
                                                           completion();
                                                   });
        return;
    }
    m_webView->setFrame(bounds());
    if (completion)
        completion();
}

bool DVAAdView::webViewShouldStartLoadWithRequestNavigationType(DVAWebView& webView,
                                                                const platform::URLRequest& request,
                                                                platform::NavigationType type)
{
    // The budget is charged against monotonic milliseconds. A dropped request is refused without
    // notice, and ending the page leads to webViewProcessDidTerminate, which reports the load as
    // failed.
    switch (m_trafficBudget.take(DVAMonotonicMilliseconds())) {
    case DVAPageTrafficBudget::Verdict::Allowed:
        break;
    case DVAPageTrafficBudget::Verdict::EndThePage:
        DVALogWithLevel(1,
                        "Ending the ad's page: it made more than %@ navigations and messages a second, and "
                        "%@ were dropped.",
                        {std::to_string(int(DVAPageTrafficBudget::kRequestsPerSecond)),
                         std::to_string(m_trafficBudget.droppedCount())});
        webView.webView().terminateWebContentProcess();
        return false;
    case DVAPageTrafficBudget::Verdict::Dropped:
        return false;
    }
    // The SDK's own requests go out with the user agent its web views use.
    if (auto userAgent = request.valueForHTTPHeaderField("User-Agent"); userAgent && !userAgent->empty())
        DVANetwork::sharedInstance().setUserAgentString(*userAgent);
    auto* delegate = m_delegate.get();
    // With no delegate, every request that passed the budget is allowed.
    return !delegate || delegate->adViewShouldStartLoadWithRequestNavigationType(*this, request, type);
}

void DVAAdView::webViewDidStartLoad(DVAWebView&)
{
    // The flag covers only the first start after setAd. Later starts of the same page, such as
    // redirects, are reported normally.
    if (m_reportedStartLoadEarly)
        m_reportedStartLoadEarly = false;
    else
        DVAAdURLStash::sharedInstance().adViewDidStartLoad(*this);
    if (auto* delegate = m_delegate.get())
        delegate->adViewDidStartLoad(*this);
}

void DVAAdView::webViewDidFinishLoad(DVAWebView&)
{
    DVAAdURLStash::sharedInstance().adViewDidFinishLoad(*this);
    // The page has loaded, so the events queued while it was loading go out now.
    resumeEventQueue();
    m_hasLoadedAtLeastOnce = true;
    // The web view is collapsed and restored so the page measures its content afresh.
    if (m_isFluidAdView || DVASettingsBool("enable_size_adjustment", true))
        m_webView->setFrame({0, 0, bounds().width(), 1});
    platform::WeakPtr<DVAAdView> weakThis(this);
    // The delegate hears of the finish only after the frame has been restored, and only if the ad
    // view still exists by then.
    updateWebViewFrameWithCompletionBlock([weakThis] {
        if (!weakThis)
            return;
        if (auto* delegate = weakThis->m_delegate.get())
            delegate->adViewDidFinishLoad(*weakThis);
    });
}

void DVAAdView::webViewDidFailLoadWithError(DVAWebView&, const platform::Error& error)
{
    // The stash counts a failed load as finished, whether or not the delegate is told.
    DVAAdURLStash::sharedInstance().adViewDidFinishLoad(*this);
    // A cancelled URL load is not passed on as a failure unless the setting
    // "use_cancelled_url_error" is on.
    if (platform::isURLError(error, platform::URLErrorCode::Cancelled) &&
        !DVASettingsBool("use_cancelled_url_error", false))
        return;
    if (auto* delegate = m_delegate.get())
        delegate->adViewDidFailLoadWithError(*this, error);
}

void DVAAdView::webViewDidObserveResourceLoad(DVAWebView&, const platform::ResourceLoad& load)
{
    // Filed under the page the web view shows; before its first page there is nothing to file under.
    if (auto mainDocumentURL = URL())
        DVAReportObservedResourceLoad(DVAAdURLStash::sharedInstance(), *this, *mainDocumentURL, load);
}

void DVAAdView::webViewProcessDidTerminate(DVAWebView&)
{
    // The first delegate call may lead to the ad view being destroyed; the weak check then skips
    // the failure report.
    platform::WeakPtr<DVAAdView> weakThis(this);
    if (auto* delegate = m_delegate.get())
        delegate->adViewWebProcessDidTerminate(*this);
    if (!weakThis)
        return;
    if (auto* delegate = m_delegate.get())
        delegate->adViewDidFailLoadWithError(*this, webContentProcessDidTerminateError());
}

platform::Error DVAAdView::webContentProcessDidTerminateError()
{
    return DVARequestErrorWithDescription(kDVAErrorInternalError, "Web view content process did terminate.");
}

void DVAAdView::webViewRunJavaScriptAlertPanelWithTitleMessageCompletionHandler(
    DVAWebView&, const std::string& title, const std::string& message, std::function<void()> completion)
{
    // If the delegate is not a dispatcher, panelOpener() gives null, and the panel call gets a
    // null opener.
    DVARunScriptAlertPanel(panelOpener(), title, message, std::move(completion));
}

void DVAAdView::webViewRunJavaScriptConfirmPanelWithTitleMessageCompletionHandler(
    DVAWebView&, const std::string& title, const std::string& message, std::function<void(bool)> completion)
{
    DVARunScriptConfirmPanel(panelOpener(), title, message, std::move(completion));
}

void DVAAdView::webViewRunJavaScriptTextInputPanelWithTitleDefaultTextPromptCompletionHandler(
    DVAWebView&, const std::string& title, const std::string& defaultText, const std::string& prompt,
    std::function<void(std::optional<std::string>)> completion)
{
    DVARunScriptTextInputPanel(panelOpener(), title, prompt, defaultText, std::move(completion));
}

void DVAAdView::webViewDidChangeScrollViewContentSize(DVAWebView&, const platform::Size& size)
{
    // Forwards each new content size to the delegate, if there is one.
    if (auto* delegate = m_delegate.get())
        delegate->adViewContentSizeDidChange(*this, size);
}

} // namespace ads
