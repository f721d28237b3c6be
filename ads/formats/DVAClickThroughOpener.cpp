#include "ads/formats/DVAClickThroughOpener.h"

#include "ads/display/DVAAdURLStash.h"
#include "ads/display/DVAAdView.h"
#include "ads/display/DVABannerAdViewDelegate.h"
#include "ads/display/DVABrowserViewController.h"
#include "ads/display/DVAMRAIDResizeOverlayPresenter.h"
#include "ads/formats/DVAExpandedAdAppViewController.h"
#include "ads/formats/DVAMailtoMessage.h"
#include "ads/formats/DVASupplementalAdAppViewController.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVASettings.h"
#include "ads/loading/DVASlot.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Window.h"

namespace ads {

namespace {

// A server's table may name many schemes; the alert needs only a short button title.
constexpr size_t kMaximumConfirmationTitleLength = 64;

platform::Dictionary stateParameters(const char* state)
{
    return platform::Dictionary{{"state", state}};
}

// A creative reads where it is as it hears its new state: its slot tells it its place first.
void reportStateChange(DVAAdView& adView, const std::weak_ptr<DVASlot>& slot, const char* state)
{
    if (auto owner = slot.lock())
        owner->viewability().updatePositionFromView(adView);
    adView.dispatchSDKEventParameters("onStateChanged", stateParameters(state));
}

// Whether the app's window shows an in-app browser, over whatever it presents.
bool browserIsShown()
{
    auto* window = DVAApplication::sharedInstance().mainWindow();
    for (auto* controller = window ? window->rootViewController() : nullptr; controller;
         controller = controller->presentedViewController()) {
        if (dynamic_cast<DVABrowserViewController*>(controller))
            return true;
    }
    return false;
}

std::optional<std::string> defaultConfirmationMessage(const std::string& scheme)
{
    if (scheme == "tel")
        return "Call";
    if (scheme == "facetime")
        return "FaceTime";
    return std::nullopt;
}

} // namespace

std::optional<std::string> DVAClickThroughOpener::confirmationMessageForURL(const platform::URL& url) const
{
    // Schemes are matched in any case: "TEL:" dials as "tel:" does.
    std::string scheme = platform::lowercased(url.scheme());
    auto table = DVASettingsObject("clickthrough_confirm_schemes");
    const auto* dictionary = table ? table->asDictionary() : nullptr;
    if (!dictionary)
        return defaultConfirmationMessage(scheme);
    for (const auto& [key, value] : *dictionary) {
        if (platform::lowercased(key) != scheme || !value.asString())
            continue;
        return value.asString()->substr(0, kMaximumConfirmationTitleLength);
    }
    return std::nullopt;
}

bool DVAClickThroughOpener::shouldOpenURL(const platform::URL& url)
{
    auto message = confirmationMessageForURL(url);
    if (!message || m_allowedAppURLs.contains(url.absoluteString()))
        return true;
    confirmClickToURL(url, *message);
    return false;
}

void DVAClickThroughOpener::confirmClickToURL(const platform::URL& url, const std::string& message)
{
    auto* presenter = topViewController();
    // Without a screen to ask on, nothing is confirmed.
    if (!presenter)
        return;
    // The alert shows what follows the scheme: the number to call.
    std::string text = url.absoluteString().substr(url.scheme().size() + 1);
    auto alert = std::make_unique<platform::AlertController>(std::string(), text,
                                                             platform::AlertControllerStyle::Alert);
    platform::WeakPtr<DVAClickThroughOpener> weakThis(this);
    alert->addAction(std::make_unique<platform::AlertAction>("Cancel", platform::AlertActionStyle::Cancel));
    alert->addAction(std::make_unique<platform::AlertAction>(
        message, platform::AlertActionStyle::Default, [weakThis, url](platform::AlertAction&) {
            auto* opener = weakThis.get();
            if (!opener)
                return;
            opener->m_allowedAppURLs.insert(url.absoluteString());
            // The touch that asked for the call is the one it opens for.
            opener->performOpenApp(url);
        }));
    presenter->presentViewController(std::move(alert), true);
}

platform::ViewController* DVAClickThroughOpener::topViewController() const
{
    platform::ViewController* top = viewController();
    if (!top || !top->isViewLoaded() || !top->view().window()) {
        auto* window = DVAApplication::sharedInstance().mainWindow();
        top = window ? window->rootViewController() : nullptr;
    }
    while (top && top->presentedViewController())
        top = top->presentedViewController();
    // Nothing is put over an alert.
    if (dynamic_cast<platform::AlertController*>(top))
        return nullptr;
    return top;
}

bool DVAClickThroughOpener::shouldPerformOpenActionWithOrientations(unsigned orientationMask)
{
    return DVAApplication::sharedInstance().supportsOrientations(orientationMask);
}

void DVAClickThroughOpener::didClickURL(const std::optional<platform::URL>& url)
{
    auto* slot = this->slot();
    if (!slot)
        return;
    // One touch counts one click, however many opens the page asks for after it.
    auto* adView = this->adView();
    if (adView && adView->touched()) {
        if (adView->touchNumber() == m_touchCountedAsClick)
            return;
        m_touchCountedAsClick = adView->touchNumber();
    }
    slot->adWasClicked();
    if (adView && url)
        DVAAdURLStash::sharedInstance().adViewDidClickThroughToURL(*adView, *url);
    slot->pingClickURLs();
}

void DVAClickThroughOpener::willLeaveApplication()
{
    auto* slot = this->slot();
    if (slot)
        slot->adWillLeaveApplication();
    setDidOpenAnotherApplication(true);
    if (slot)
        slot->willLeaveAppDueToClick();
}

void DVAClickThroughOpener::performOpenApp(const platform::URL& url)
{
    MAIN_THREAD_ONLY();
    // An address no application here opens leaves nothing and is no click; one that needs confirming
    // is asked about only when it could open.
    if (!DVAApplication::sharedInstance().canOpenURL(url) || !shouldOpenURL(url))
        return;
    willLeaveApplication();
    didClickURL(url);
    // After the current navigation decision, as the system opens other apps.
    platform::DispatchQueue::main().async([url] { DVAApplication::sharedInstance().openURL(url); });
}

void DVAClickThroughOpener::performOpenAppLinkWithEventID(const platform::URL& url,
                                                          const std::string& eventID)
{
    MAIN_THREAD_ONLY();
    // A web address may open only as a universal link, which nothing here claims: the page hears that
    // it did not open, and the app does not hear that it is left.
    if (!DVAApplication::sharedInstance().canOpenURLStrictUniversalLink(url, true) || !shouldOpenURL(url)) {
        reportDeepLinkResult(url, eventID, false);
        return;
    }
    willLeaveApplication();
    platform::WeakPtr<DVAClickThroughOpener> weakThis(this);
    platform::DispatchQueue::main().async([weakThis, url, eventID] {
        DVAApplication::sharedInstance().openURLStrictUniversalLink(
            url, true, [weakThis, url, eventID](bool success) {
                auto* opener = weakThis.get();
                if (!opener)
                    return;
                if (success)
                    opener->didClickURL(url);
                opener->reportDeepLinkResult(url, eventID, success);
            });
    });
}

void DVAClickThroughOpener::performOpenBrowserToURLSupportedOrientations(const platform::URL& url,
                                                                         unsigned orientationMask)
{
    // The system's own browser view does not exist here: "show_landing_page_in_custom_browser"
    // finds no such class, so landing pages always take the in-app browser.
    openWebViewBrowserToURLSupportedOrientations(url, orientationMask);
}

void DVAClickThroughOpener::openWebViewBrowserToURLSupportedOrientations(const platform::URL& url,
                                                                         unsigned orientationMask)
{
    if (!shouldPerformOpenActionWithOrientations(orientationMask))
        return;
    auto* presenter = topViewController();
    if (!presenter) {
        performOpenApp(url);
        return;
    }
    // One browser at a time: a second would only stack its page process over the first.
    if (browserIsShown()) {
        DVALogPublicMessage("Ignoring the ad's request to open a landing page: the in-app browser is already "
                            "open.");
        return;
    }
    auto browser = std::make_shared<DVABrowserViewController>();
    browser->setSupportedInterfaceOrientations(orientationMask);
    browser->setOpenerSlot(weakSlot());
    browser->loadReferringURL(url, referringURL());
    browser->presentFromViewController(presenter, {});
    didClickURL(url);
}

void DVAClickThroughOpener::performOpenSafariViewControllerToURLSupportedOrientations(
    const platform::URL& url, unsigned orientationMask)
{
    // There is no system browser view to show inside the app: the address leaves the app.
    if (shouldPerformOpenActionWithOrientations(orientationMask))
        performOpenApp(url);
}

void DVAClickThroughOpener::performOpenInAppStoreWithProductIDFallbackURLShouldWaitForFetch(
    const std::optional<std::string>& productID, const std::optional<platform::URL>& fallbackURL,
    bool shouldWaitForFetch)
{
    MAIN_THREAD_ONLY();
    std::string identifier = productID.value_or("");
    std::optional<platform::URL> clickURL;
    if (auto parsed = platform::URL::parse("iTunesApp:" + identifier); !parsed.isError())
        clickURL = parsed.releaseValue();
    m_storeKitProduct = DVAStoreKitProduct::takeFromAdViewOrMake(adView(), identifier);
    m_storeKitProductOpener = DVAStoreKitProductOpener::initWithStoreKitProduct(m_storeKitProduct);
    // A product some other click already used has no sheet to show, and no fallback either.
    if (!m_storeKitProductOpener)
        return;
    struct Outcome {
        bool completed{false};
        bool succeeded{false};
    };
    auto outcome = std::make_shared<Outcome>();
    platform::WeakPtr<DVAClickThroughOpener> weakThis(this);
    std::weak_ptr<DVAStoreKitProductOpener> sheetOpener = m_storeKitProductOpener;
    m_storeKitProduct->fetchInAppStoreWithCompletionBlock([=](bool success, const auto&) {
        platform::DispatchQueue::main().async([=] {
            auto* opener = weakThis.get();
            auto latest = sheetOpener.lock();
            // Only the latest store click acts on its product's load.
            if (!opener || !latest || opener->m_storeKitProductOpener != latest)
                return;
            outcome->succeeded = success;
            outcome->completed = true;
            if (success) {
                if (shouldWaitForFetch)
                    opener->openStoreKitProductSheet(clickURL);
                return;
            }
            if (latest->dismissed()) {
                if (shouldWaitForFetch)
                    opener->openStoreKitProductSheet(clickURL);
                return;
            }
            // No sheet stays on screen for a product that did not load: the fallback opens instead.
            latest->dismiss();
            if (fallbackURL)
                opener->performOpenApp(*fallbackURL);
        });
    });
    if (!shouldWaitForFetch && !(outcome->completed && !outcome->succeeded))
        openStoreKitProductSheet(clickURL);
}

void DVAClickThroughOpener::openStoreKitProductSheet(const std::optional<platform::URL>& clickURL)
{
    platform::WeakPtr<DVAClickThroughOpener> weakThis(this);
    m_storeKitProductOpener->openWithRootViewControllerSlotCompletionBlock(
        topViewController(), weakSlot(), [weakThis, clickURL](bool success, const auto&) {
            // Only a sheet that showed is a click.
            if (auto* opener = weakThis.get(); opener && success)
                opener->didClickURL(clickURL);
        });
}

void DVAClickThroughOpener::performFetchInAppStoreWithProductIDRequestID(
    const std::optional<std::string>& productID, const std::optional<std::string>& requestID)
{
    MAIN_THREAD_ONLY();
    auto* adView = this->adView();
    if (!adView || !productID)
        return;
    auto& cache = adView->cachedStoreKitProducts();
    auto& cached = cache[*productID];
    auto product = std::dynamic_pointer_cast<DVAStoreKitProduct>(cached);
    if (!product) {
        if (cache.size() > DVAAdView::kMaximumCachedStoreKitProducts) {
            cache.erase(*productID);
            return;
        }
        product = DVAStoreKitProduct::initWithProductID(DVAStoreKitProduct::productIDFromString(*productID));
        cached = product;
    }
    platform::WeakPtr<DVAClickThroughOpener> weakThis(this);
    product->fetchInAppStoreWithCompletionBlock([weakThis, requestID](bool success, const auto&) {
        auto* opener = weakThis.get();
        auto* liveAdView = opener ? opener->adView() : nullptr;
        if (!requestID || !liveAdView)
            return;
        liveAdView->postJSNotificationUserInfo("in_app_store",
                                               platform::Dictionary{{"action", "fetch_completed"},
                                                                    {"result", int64_t{success ? 1 : 0}},
                                                                    {"request_id", *requestID}});
    });
}

std::shared_ptr<DVASlot> DVAClickThroughOpener::adSlot() const
{
    // The slot as the full-screen controllers take it: the one the ad's own ad view is bound to.
    auto* binding = dynamic_cast<DVABannerAdViewDelegate*>(slot());
    return binding ? binding->slot() : nullptr;
}

bool DVAClickThroughOpener::mayExpandWithOrientations(unsigned orientationMask)
{
    if (shouldPerformOpenActionWithOrientations(orientationMask))
        return true;
    reportMRAIDErrorForAction(kExpandBeforeInteractionMessage, "expand");
    return false;
}

void DVAClickThroughOpener::configureOverlay(DVAAdAppViewController& controller, unsigned orientationMask,
                                             bool usingCustomClose)
{
    controller.setSupportedInterfaceOrientations(orientationMask);
    controller.setSlot(adSlot());
    controller.setUseCustomClose(usingCustomClose);
}

std::shared_ptr<DVASupplementalAdAppViewController>
DVAClickThroughOpener::overlayWithOrientations(unsigned orientationMask, bool usingCustomClose)
{
    // The web app's page runs on the same engine as the ad that opened it.
    DVAWebViewConfiguration configuration;
    if (auto* adView = this->adView())
        configuration.setWebViewClassKey(adView->configuration().webViewClassKey());
    auto adView = DVAAdView::create({}, configuration);
    if (!adView)
        return nullptr;
    auto* shown = adView.get();
    auto controller = DVASupplementalAdAppViewController::create(std::move(adView));
    shown->setViewController(controller.get());
    configureOverlay(*controller, orientationMask, usingCustomClose);
    return controller;
}

DVAMRAIDResizeOverlayPresenter* DVAClickThroughOpener::resizePresenterOnTop() const
{
    auto* fullScreen = dynamic_cast<DVAViewController*>(topViewController());
    return fullScreen ? dynamic_cast<DVAMRAIDResizeOverlayPresenter*>(fullScreen->presenter()) : nullptr;
}

void DVAClickThroughOpener::disableAutoCollapseForResize()
{
    // A resized ad that something opens over is not back in its default state when it goes.
    if (auto* presenter = resizePresenterOnTop())
        presenter->setDismissToDefaultState(false);
}

void DVAClickThroughOpener::openWebApp(unsigned orientationMask, bool usingCustomClose,
                                       const std::function<void(DVAAdAppViewController&)>& load,
                                       const std::optional<platform::URL>& clickURL)
{
    MAIN_THREAD_ONLY();
    if (!mayExpandWithOrientations(orientationMask))
        return;
    disableAutoCollapseForResize();
    auto overlay = overlayWithOrientations(orientationMask, usingCustomClose);
    if (!overlay)
        return;
    load(*overlay);
    overlay->presentFromViewController(topViewController(), nullptr);
    didClickURL(clickURL);
}

void DVAClickThroughOpener::performOpenWebAppSupportedOrientationsUsingCustomClose(const platform::URL& url,
                                                                                   unsigned orientationMask,
                                                                                   bool usingCustomClose)
{
    openWebApp(
        orientationMask, usingCustomClose, [&](DVAAdAppViewController& overlay) { overlay.load(url); }, url);
}

void DVAClickThroughOpener::performOpenWebAppWithHTMLBaseURLSupportedOrientationsUsingCustomClose(
    const std::string& html, const std::optional<platform::URL>& baseURL, unsigned orientationMask,
    bool usingCustomClose)
{
    // The click is recorded as the page's own address; one that is no address is still counted.
    std::optional<platform::URL> clickURL;
    if (auto parsed = platform::URL::parse("data:text/html," + html); !parsed.isError())
        clickURL = parsed.releaseValue();
    openWebApp(
        orientationMask, usingCustomClose,
        [&](DVAAdAppViewController& overlay) { overlay.loadHTMLBaseURL(html, baseURL); }, clickURL);
}

void DVAClickThroughOpener::performExpandToWebAppWithSupportedOrientationsUsingCustomClose(
    unsigned orientationMask, bool usingCustomClose)
{
    MAIN_THREAD_ONLY();
    if (!mayExpandWithOrientations(orientationMask))
        return;
    auto* adView = this->adView();
    if (!adView)
        return;
    auto* top = topViewController();
    // Over a full-screen controller only a resized ad expands; any other is full screen already.
    if (dynamic_cast<DVAViewController*>(top)) {
        auto* resize = resizePresenterOnTop();
        if (!resize)
            return;
        resize->setDismissToDefaultState(false);
    }
    auto controller = DVAExpandedAdAppViewController::create(adView);
    configureOverlay(*controller, orientationMask, usingCustomClose);
    platform::WeakPtr<DVAAdView> weakAdView(adView);
    std::weak_ptr<DVASlot> weakSlot = adSlot();
    controller->setDismissalCompletion([weakAdView, weakSlot] {
        if (auto* collapsed = weakAdView.get()) {
            collapsed->dispatchSDKEventParameters("collapsed", std::nullopt);
            reportStateChange(*collapsed, weakSlot, "default");
        }
    });
    controller->presentFromViewController(top, [weakAdView, weakSlot] {
        if (auto* expanded = weakAdView.get())
            reportStateChange(*expanded, weakSlot, "expanded");
    });
    if (auto* expanding = weakAdView.get())
        expanding->dispatchSDKEventParameters("expanding", std::nullopt);
    didClickURL(std::nullopt);
}

void DVAClickThroughOpener::reportResized(DVAAdView& adView, const std::weak_ptr<DVASlot>& slot,
                                          const DVAMRAIDResizeProperties& properties)
{
    reportStateChange(adView, slot, "resized");
    adView.dispatchSDKEventParameters(
        "onSizeChanged", platform::Dictionary{{"width", properties.width}, {"height", properties.height}});
}

void DVAClickThroughOpener::performOpenWebAppWithResizeProperties(const DVAMRAIDResizeProperties& properties)
{
    MAIN_THREAD_ONLY();
    auto* adView = this->adView();
    if (!adView)
        return;
    auto* top = topViewController();
    if (auto* fullScreen = dynamic_cast<DVAViewController*>(top)) {
        // An ad already resized takes its new size in place; over any other full-screen ad nothing
        // resizes.
        auto* resize = resizePresenterOnTop();
        if (!resize)
            return;
        resize->setResizeProperties(properties);
        resize->repositionContentIfNeeded();
        if (auto* adApp = dynamic_cast<DVAAdAppViewController*>(fullScreen))
            adApp->setCustomClosePosition(properties.customClosePosition);
        reportResized(*adView, adSlot(), properties);
        return;
    }
    // The ad resizes relative to where it sits: one in no view has no place to resize from.
    auto presenter = DVAMRAIDResizeOverlayPresenter::initWithReferenceView(adView->superview());
    if (!presenter)
        return;
    auto slot = adSlot();
    presenter->setMRAIDEventHandler(slot);
    presenter->setResizeProperties(properties);
    // Properties that do not fit were refused with the creative's error: nothing shows, no click counts.
    if (!presenter->resizeProperties())
        return;
    auto controller = DVAExpandedAdAppViewController::create(adView);
    configureOverlay(*controller, platform::InterfaceOrientationMaskAll, true);
    controller->setPresenter(presenter);
    controller->setCustomClosePosition(properties.customClosePosition);
    platform::WeakPtr<DVAAdView> weakAdView(adView);
    std::weak_ptr<DVASlot> weakSlot = slot;
    controller->setDismissalCompletion([weakAdView, weakSlot, weakPresenter = std::weak_ptr(presenter)] {
        auto resize = weakPresenter.lock();
        auto* resized = weakAdView.get();
        if (resized && resize && resize->dismissToDefaultState())
            reportStateChange(*resized, weakSlot, "default");
    });
    controller->presentFromViewController(top, [weakAdView, weakSlot, properties] {
        if (auto* resized = weakAdView.get())
            reportResized(*resized, weakSlot, properties);
    });
    didClickURL(std::nullopt);
}

void DVAClickThroughOpener::performOpenEmailComposer(const platform::URL& url)
{
    // No composer can send mail here: the desktop's mail program writes it, told only the fields a
    // composer would take.
    if (auto message = DVAMailtoMessage::fromURL(url))
        performOpenApp(message->mailtoURL());
}

void DVAClickThroughOpener::performOpenSmsComposer(const platform::URL&)
{
    // No device here sends text messages, so there is no composer to show and nothing opens.
}

} // namespace ads
