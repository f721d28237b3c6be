/*
 * Runs a native ad's JSON through a script on a hidden support page and hands back the script's
 * result. The constructor builds a slot owned by this object and subscribes to two messages from
 * its ad view. preprocessNativeAdJSONCompletionHandler stores the completion and then loads the
 * support page into the slot. Once the page's script says it has loaded, the entry and the
 * environment go to a script function. The script's reply, a timeout started when the slot
 * finishes loading, or a load failure ends the request through
 * callAndClearCompletionHandlerWithAdConfigurationSlotError, which calls the completion at most
 * once, on a later main-queue turn.
 */
#include "ads/loading/DVAAdPreprocessor.h"

#include "ads/core/DVASDKCoreController.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVASDKVersion.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/loading/DVAExtras.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Json.h"
#include "platform/runloop/MainThread.h"
#include "platform/runloop/RunLoop.h"

namespace ads {

namespace {

// Falls back to the support page file that sits next to the page of the active core web view.
// Gives nothing when no controller is registered or it has no active web view.
std::optional<platform::URL> supportPageBesideCorePage()
{
    auto controller = DVARegisteredSDKCoreController();
    auto coreWebView = controller ? controller->activeSDKCoreWebView() : nullptr;
    if (!coreWebView)
        return std::nullopt;
    return DVAURLOfSiblingFile(coreWebView->pageURL(), DVAAdPreprocessor::kSupportPageFileName);
}

} // namespace

std::unique_ptr<DVAAdPreprocessor> DVAAdPreprocessor::initWithAdUnitID(std::string adUnitID)
{
    return std::make_unique<DVAAdPreprocessor>(PrivateTag{}, std::move(adUnitID));
}

DVAAdPreprocessor::DVAAdPreprocessor(PrivateTag, std::string adUnitID)
{
    MAIN_THREAD_ONLY();
    // The optional "native_preprocess_wv_config" dictionary configures the slot's web view;
    // without it a default slot is made.
    auto settings = DVASettingsObject("native_preprocess_wv_config");
    const platform::Dictionary* webViewSettings = settings ? settings->asDictionary() : nullptr;
    m_slot = webViewSettings ? DVASlot::createWithWebViewSettings({}, webViewSettings) : DVASlot::create();
    m_slot->setOwner(platform::WeakPtr<DVASlotOwner>(this));
    m_slot->setAdUnitID(std::move(adUnitID));
    // Without an ad view nothing can send the messages; a null sender would hear every ad view.
    auto* adView = m_slot->adView();
    if (!adView)
        return;
    // Both observers match on the address of the ad view's view as the sender.
    const void* sender = &adView->view();
    auto& center = platform::NotificationCenter::defaultCenter();
    // The observers capture a weak pointer, so a message that arrives after destruction does
    // nothing.
    platform::WeakPtr<DVAAdPreprocessor> weakSelf(this);
    m_javaScriptLoadedObserver =
        center.addObserver(kJavaScriptLoadedMessage, sender, [weakSelf](const auto&) {
            if (auto* self = weakSelf.get())
                self->handleJavaScriptLoadedNotification();
        });
    m_preprocessorObserver =
        center.addObserver(kPreprocessorMessage, sender, [weakSelf](const auto& notification) {
            if (auto* self = weakSelf.get())
                self->handlePreprocessorNotification(notification);
        });
}

DVAAdPreprocessor::~DVAAdPreprocessor()
{
    // The pending timeout holds only a weak pointer, but cancelling it keeps it from firing at
    // all.
    m_timeout.cancel();
}

std::optional<platform::URL> DVAAdPreprocessor::supportHTMLURL()
{
    // A setting that parses and has a non-empty scheme wins. A string that fails to parse or has
    // no scheme falls through to the sibling page.
    if (auto setting = DVASettingsObject("native_ad_support_url"); setting && setting->isString()) {
        if (auto url = platform::URL::parse(*setting->asString()); !url.isError() && !url->scheme().empty())
            return url.value();
    }
    return supportPageBesideCorePage();
}

platform::Dictionary DVAAdPreprocessor::environment()
{
    return {{"sdk_version", kDVASDKVersionNumber}};
}

void DVAAdPreprocessor::preprocessNativeAdJSONCompletionHandler(std::string nativeAdJSON,
                                                                CompletionHandler completionHandler)
{
    MAIN_THREAD_ONLY();
    // Stored first so that every failure path below can report through it. A second call replaces
    // a handler that has not yet been called.
    m_completionHandler = std::move(completionHandler);
    // The entry reaches the page's script as JSON data we wrote ourselves, never as received.
    auto entry = platform::parseJson(nativeAdJSON);
    if (entry.isError()) {
        callAndClearCompletionHandlerWithAdConfigurationSlotError(
            std::nullopt, nullptr, DVARequestErrorWithDefaultDescription(kDVAErrorReceivedInvalidResponse));
        return;
    }
    m_nativeAdEntry = entry.releaseValue();
    auto pageURL = supportHTMLURL();
    if (!pageURL) {
        callAndClearCompletionHandlerWithAdConfigurationSlotError(
            std::nullopt, nullptr,
            DVARequestErrorWithDescription(kDVAErrorInternalError, "No native ad support page."));
        return;
    }
    auto extras = std::make_shared<DVAExtras>();
    // The page URL reaches the slot's load only as the "_requestUrl" additional parameter of the
    // request's extras.
    extras->setAdditionalParameters({{"_requestUrl", DVAURLValue(*pageURL)}});
    DVARequest request;
    request.registerAdNetworkExtras(std::move(extras));
    m_slot->loadRequest(request);
}

void DVAAdPreprocessor::handleJavaScriptLoadedNotification()
{
    auto* adView = m_slot->adView();
    // Nothing is sent once the request has ended, because the handler has been cleared by then.
    if (!adView || !m_completionHandler)
        return;
    adView->callScriptFunctionAsynchronously("doruva.zeva.nativeAds.preProcessJsonDmsg",
                                             {m_nativeAdEntry, platform::Value(environment())});
}

void DVAAdPreprocessor::handlePreprocessorNotification(const platform::Notification& notification)
{
    // Any reply without a "success" string that parses as JSON counts as an invalid response.
    const platform::Value* answer = notification.userInfo.get("success");
    if (answer && answer->isString()) {
        if (auto adConfiguration = platform::parseJson(*answer->asString()); !adConfiguration.isError()) {
            // Only this success path hands the slot to the caller, together with the parsed
            // configuration.
            callAndClearCompletionHandlerWithAdConfigurationSlotError(adConfiguration.value(), m_slot,
                                                                      std::nullopt);
            return;
        }
    }
    callAndClearCompletionHandlerWithAdConfigurationSlotError(
        std::nullopt, nullptr, DVARequestErrorWithDefaultDescription(kDVAErrorReceivedInvalidResponse));
}

void DVAAdPreprocessor::slotFinishedLoadingAdContent(DVASlot&)
{
    // Each finished load restarts the wait, so kTimeout counts from the latest load. When it runs
    // out, the request ends with an internal error that names both messages.
    m_timeout.cancel();
    m_timeout = platform::RunLoop::main().performAfterDelay(
        kTimeout, [weakSelf = platform::WeakPtr<DVAAdPreprocessor>(this)] {
            auto* self = weakSelf.get();
            if (!self)
                return;
            self->callAndClearCompletionHandlerWithAdConfigurationSlotError(
                std::nullopt, nullptr,
                DVARequestErrorWithDescription(kDVAErrorInternalError,
                                               DVAFormat("Timed out waiting for %@ or %@ DMSGs.",
                                                         {kJavaScriptLoadedMessage, kPreprocessorMessage})));
        });
}

void DVAAdPreprocessor::slotDidFailToLoadAdContentWithError(DVASlot&, const platform::Error& error)
{
    callAndClearCompletionHandlerWithAdConfigurationSlotError(std::nullopt, nullptr, error);
}

void DVAAdPreprocessor::callAndClearCompletionHandlerWithAdConfigurationSlotError(
    std::optional<platform::Value> adConfiguration, std::shared_ptr<DVASlot> slot,
    std::optional<platform::Error> error)
{
    // Deferring the call means the handler never runs inside its caller's stack. The weak pointer
    // and the check of m_completionHandler turn every result after the first into a no-op, so the
    // first result queued wins.
    platform::DispatchQueue::main().async([weakSelf = platform::WeakPtr<DVAAdPreprocessor>(this),
                                           adConfiguration = std::move(adConfiguration),
                                           slot = std::move(slot), error = std::move(error)]() mutable {
        auto* self = weakSelf.get();
        if (!self || !self->m_completionHandler)
            return;
        auto handler = std::exchange(self->m_completionHandler, nullptr);
        self->m_timeout.cancel();
        // Clearing the owner stops slot callbacks from reaching this preprocessor once the caller
        // holds the slot.
        if (slot)
            slot->setOwner(nullptr);
        // The handler may let this preprocessor go.
        handler(std::move(adConfiguration), std::move(slot), std::move(error));
    });
}

} // namespace ads
