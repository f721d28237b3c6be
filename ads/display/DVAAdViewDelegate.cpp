#include "ads/display/DVAAdViewDelegate.h"

#include "ads/core/DVAClickURLTracking.h"
#include "ads/core/DVADMSGHandlerRegistry.h"
#include "ads/core/DVANotification.h"
#include "ads/display/DVAAdURLStash.h"
#include "ads/display/DVAAdView.h"
#include "ads/display/DVAViewController.h"
#include "ads/foundation/DVAClocks.h"
#include "ads/foundation/DVADevice.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"

namespace ads {

namespace {

using Handlers = std::vector<std::shared_ptr<DVADMSGHandler>>;

// The about: addresses of a page's own documents, an empty one and a frame written inline (srcdoc),
// which reach nothing outside the page; the engine's other about: pages stay out of ads.
bool isInlineDocumentAddress(const platform::URL& url)
{
    std::string path = platform::lowercased(url.path());
    return path == "blank" || path == "srcdoc";
}

bool isSyncDMSGEnabled()
{
    return DVASettingsBool("enable_sync_dmsg", true);
}

// The first handler in list order that takes the message.
bool offerToHandlers(const Handlers& handlers, const DVANotification& notification, DVADMSGAdView* adView,
                     bool synchronousOnly)
{
    for (const auto& handler : handlers) {
        if (synchronousOnly && !handler->shouldHandleNotificationSynchronously())
            continue;
        if (handler->handleNotification(notification, adView))
            return true;
    }
    return false;
}

} // namespace

DVAAdViewDelegate::DVAAdViewDelegate(std::unique_ptr<DVAOpener> opener)
    : m_opener(std::move(opener)), m_DMSGHandlers(DVAMakeRegisteredDMSGHandlers({m_opener.get(), this}))
{
}

DVAAdViewDelegate::~DVAAdViewDelegate()
{
    if (!m_opener)
        return;
    m_opener->setViewController(nullptr);
    m_opener->setSlot(nullptr);
    m_opener->setAdView(nullptr);
}

void DVAAdViewDelegate::addDMSGHandler(std::shared_ptr<DVADMSGHandler> handler)
{
    if (handler)
        m_DMSGHandlers.push_back(std::move(handler));
}

void DVAAdViewDelegate::handleDMSGURLAdView(const platform::URL& url, DVAAdView& adView)
{
    MAIN_THREAD_ONLY();
    // Copied here, on the main thread, before any hop: handlers added later miss this message.
    Handlers handlers = m_DMSGHandlers;
    auto notification = DVANotification::initWithNotificationURL(url);
    if (!notification)
        return;
    if (isSyncDMSGEnabled() &&
        offerToHandlers(handlers, *notification, &adView.DMSGAdView(), /* synchronousOnly */ true))
        return;
    platform::WeakPtr<DVAAdView> weakAdView(adView);
    platform::DispatchQueue::main().async([handlers = std::move(handlers),
                                           notification = std::move(*notification), weakAdView] {
        auto* liveAdView = weakAdView.get();
        if (offerToHandlers(handlers, notification, liveAdView ? &liveAdView->DMSGAdView() : nullptr, false))
            return;
        // Any part of the app or the SDK may observe messages that no handler took. The sender is the
        // ad view as a view, which libraries below this one can name too.
        platform::NotificationCenter::defaultCenter().post(
            notification.name(), static_cast<const platform::View*>(liveAdView), notification.parameters());
    });
}

bool DVAAdViewDelegate::adViewShouldStartLoadWithRequestNavigationType(DVAAdView& adView,
                                                                       const platform::URLRequest& request,
                                                                       platform::NavigationType type)
{
    if (!adViewDelegateAdViewShouldStartLoadWithRequestNavigationType(adView, request, type))
        return false;
    DVAAdURLStash::sharedInstance().adViewWillLoadURLRequest(&adView, request);
    return true;
}

DVAOpener* DVAAdViewDelegate::openerBoundToAdView(DVAAdView& adView)
{
    if (!m_opener)
        return nullptr;
    m_opener->setViewController(adView.viewController());
    m_opener->setAdView(&adView);
    return m_opener.get();
}

void DVAAdViewDelegate::prepareOpener(DVAAdView& adView, const platform::URLRequest& request)
{
    if (auto* opener = openerBoundToAdView(adView))
        opener->setNavigationRequest(request);
}

void DVAAdViewDelegate::open(void (DVAOpener::*open)(const platform::URL&), const platform::URL& url)
{
    // The opener refuses what the page tries on its own initiative, before the user touched the ad.
    if (m_opener)
        (m_opener.get()->*open)(url);
}

bool DVAAdViewDelegate::adViewDelegateAdViewShouldStartLoadWithRequestNavigationType(
    DVAAdView& adView, const platform::URLRequest& request, platform::NavigationType type)
{
    MAIN_THREAD_ONLY();
    const platform::URL& url = request.url();
    prepareOpener(adView, request);
    if (DVAURLHasScheme(url, "file"))
        return false;
    if (type == platform::NavigationType::LinkClicked && url.fragment()) {
        // A jump inside the page is not a load.
        auto current = adView.URL();
        if (current && DVAURLStringWithoutFragment(*current) == DVAURLStringWithoutFragment(url))
            return false;
    }
    if (DVANotification::isNotificationURL(url)) {
        handleDMSGURLAdView(url, adView);
        return false;
    }
    if (DVAURLHasScheme(url, "mailto")) {
        open(&DVAOpener::openEmailComposer, url);
        return false;
    }
    if (DVAURLHasScheme(url, "sms")) {
        open(&DVAOpener::openSmsComposer, url);
        return false;
    }
    if (DVAURLHasScheme(url, "deeplink+") && DVASettingsBool("deeplinkplus_enabled", true)) {
        if (adView.touched())
            handleDeeplinkPlusURL(url);
        return false;
    }
    if (DVAURLHasScheme(url, "about"))
        return isInlineDocumentAddress(url);
    if (!DVAURLIsHTTPOrHTTPS(url)) {
        open(&DVAOpener::openApp, url);
        return false;
    }
    if (handlesClicks() && adView.hasLoadedAtLeastOnce() && shouldTreatNavigationTypeAsClick(type, adView))
        return openClick(adView, request);
    return true;
}

bool DVAAdViewDelegate::openClick(DVAAdView& adView, const platform::URLRequest& request)
{
    const platform::URL& url = request.url();
    auto mainDocument = request.mainDocumentURL();
    if (DVASettingsBool("handle_iframe_navigation", false) && mainDocument &&
        mainDocument->absoluteString() != url.absoluteString())
        return true;
    if (!m_opener)
        return false;
    m_opener->setReferringURL(adView.URL());
    m_touchCountedAsClick = adView.touchNumber();
    auto* slot = m_opener->slot();
    if (slot)
        slot->adWasClicked();
    open(&DVAOpener::openApp, slot ? slot->gestureClickURLWithURL(url) : url);
    return false;
}

bool DVAAdViewDelegate::shouldTreatNavigationTypeAsClick(platform::NavigationType type,
                                                         const DVAAdView& adView) const
{
    auto* slot = m_opener ? m_opener->slot() : nullptr;
    auto state = slot ? slot->state() : DVASlotState::Idle;
    if (state == DVASlotState::SDKCoreFailed || state == DVASlotState::RenderingAd ||
        state >= DVASlotState::Invalidated)
        return false;
    if (type == platform::NavigationType::BackForward || type == platform::NavigationType::Reload)
        return false;
    uint64_t lastLoaded = slot ? slot->timeLastLoaded() : 0;
    uint64_t now = DVAMonotonicMilliseconds();
    if (now >= lastLoaded && now - lastLoaded < kMinimumMillisecondsFromLoadToClick)
        return false;
    // A touch already counted as a click makes no second one: the navigation loads in the ad as an
    // untouched one does.
    return adView.touched() && adView.touchNumber() != m_touchCountedAsClick;
}

void DVAAdViewDelegate::handleDeeplinkPlusURL(const platform::URL& url)
{
    if (!DVAURLHasHost(url, "navigate"))
        return;
    auto primaryText = DVAFirstQueryValueForName(url, "primaryUrl");
    if (!primaryText)
        return;
    auto primary = platform::URL::parse(*primaryText);
    if (primary.isError())
        return;
    auto answers = DVADevice::sharedInstance().canOpenURLs({*primaryText});
    const auto* canOpen = answers.get(*primaryText);
    std::optional<platform::URL> target;
    const char* trackersName = "fallbackTrackingUrl";
    if (canOpen && canOpen->boolValue()) {
        target = primary.releaseValue();
        trackersName = "primaryTrackingUrl";
    } else if (auto fallback = DVAFirstQueryValueForName(url, "fallbackUrl")) {
        if (auto parsed = platform::URL::parse(*fallback); !parsed.isError())
            target = parsed.releaseValue();
    }
    trackClickURLs(DVAQueryValuesForName(url, trackersName).value_or(std::vector<std::string>{}));
    if (target && m_opener)
        m_opener->openApp(*target);
}

void DVAAdViewDelegate::trackClickURLs(const std::vector<std::string>& URLStrings)
{
    auto tracking = DVARegisteredClickURLTracking();
    if (!tracking)
        return;
    for (const auto& text : URLStrings) {
        // The page names these; only web addresses are pinged, never a script or a local file.
        auto parsed = platform::URL::parse(text);
        if (!parsed.isError() && DVAURLIsHTTPOrHTTPS(parsed.value()))
            tracking->trackURL(parsed.value());
    }
}

void DVAAdViewDelegate::adViewDidFinishLoad(DVAAdView& adView)
{
    adView.forceRotateHTMLToOrientation(platform::Application::shared().statusBarOrientation());
    m_hasLoadedAtLeastOnce = true;
}

void DVAAdViewDelegate::adViewDidMoveToPlacement(DVAAdView&, platform::View&)
{
    // Held messages wait for the ad view to be placed.
    for (const auto& handler : m_DMSGHandlers)
        handler->flushBuffer();
}

void DVAAdViewDelegate::adViewWebProcessDidTerminate(DVAAdView& adView)
{
    // A full-screen ad whose page has gone shows nothing more: it gives the screen back.
    if (auto* controller = dynamic_cast<DVAViewController*>(adView.viewController()))
        controller->relinquishScreenWithCompletion({});
}

} // namespace ads
