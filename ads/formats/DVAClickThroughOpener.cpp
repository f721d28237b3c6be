#include "ads/formats/DVAClickThroughOpener.h"

#include "ads/display/DVAAdURLStash.h"
#include "ads/display/DVAAdView.h"
#include "ads/display/DVABrowserViewController.h"
#include "ads/formats/DVAMailtoMessage.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVASettings.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Window.h"

#include <charconv>

namespace ads {

namespace {

// A server's table may name many schemes; the alert needs only a short button title.
constexpr size_t kMaximumConfirmationTitleLength = 64;

// The leading decimal number of the text, as the store reads a product id; 0 when there is none.
int64_t integerValue(const std::string& text)
{
    int64_t value = 0;
    auto start = text.data() + (text.starts_with('-') || text.starts_with('+') ? 1 : 0);
    std::from_chars(start, text.data() + text.size(), value);
    return text.starts_with('-') ? -value : value;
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
            opener->openApp(url);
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
    slot->adWasClicked();
    if (auto* adView = this->adView(); adView && url)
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
    if (!shouldOpenURL(url))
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
    if (!shouldOpenURL(url)) {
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
    auto browser = std::make_unique<DVABrowserViewController>();
    browser->setSupportedInterfaceOrientations(orientationMask);
    browser->setSlot(weakSlot());
    browser->loadReferringURL(url, referringURL());
    presenter->presentViewController(std::move(browser), true);
    didClickURL(url);
}

void DVAClickThroughOpener::performOpenSafariViewControllerToURLSupportedOrientations(
    const platform::URL& url, unsigned orientationMask)
{
    // There is no system browser view to show inside the app: the address leaves the app.
    if (shouldPerformOpenActionWithOrientations(orientationMask))
        performOpenApp(url);
}

std::shared_ptr<DVAStoreKitProduct> DVAClickThroughOpener::takeStoreKitProduct(const std::string& productID)
{
    if (auto* adView = this->adView()) {
        auto& cache = adView->cachedStoreKitProducts();
        if (auto cached = cache.find(productID); cached != cache.end()) {
            auto product = std::dynamic_pointer_cast<DVAStoreKitProduct>(cached->second);
            cache.erase(cached);
            if (product)
                return product;
        }
    }
    return DVAStoreKitProduct::initWithProductID(integerValue(productID));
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
    m_storeKitProduct = takeStoreKitProduct(identifier);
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
    platform::WeakPtr<DVAStoreKitProductOpener> sheetOpener(m_storeKitProductOpener.get());
    m_storeKitProduct->fetchInAppStoreWithCompletionBlock([=](bool success, const auto&) {
        platform::DispatchQueue::main().async([=] {
            auto* opener = weakThis.get();
            if (!opener || !sheetOpener || opener->m_storeKitProductOpener.get() != sheetOpener.get())
                return;
            outcome->succeeded = success;
            outcome->completed = true;
            if (success) {
                if (shouldWaitForFetch)
                    opener->openStoreKitProductSheet(clickURL);
                return;
            }
            // No sheet stays on screen for a product that did not load: the fallback opens instead.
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
        product = DVAStoreKitProduct::initWithProductID(integerValue(*productID));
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

void DVAClickThroughOpener::performOpenWebAppSupportedOrientationsUsingCustomClose(const platform::URL&,
                                                                                   unsigned, bool)
{
    // FIXME: opens the full-screen ad controller once the formats library has one.
}

void DVAClickThroughOpener::performOpenWebAppWithHTMLBaseURLSupportedOrientationsUsingCustomClose(
    const std::string&, const std::optional<platform::URL>&, unsigned, bool)
{
    // FIXME: opens the full-screen ad controller once the formats library has one.
}

void DVAClickThroughOpener::performExpandToWebAppWithSupportedOrientationsUsingCustomClose(unsigned, bool)
{
    // FIXME: expands into the full-screen ad controller once the formats library has one.
}

void DVAClickThroughOpener::performOpenWebAppWithResizeProperties(const DVAMRAIDResizeProperties&)
{
    // FIXME: resizes through the MRAID resize presenter once the formats library has one.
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
