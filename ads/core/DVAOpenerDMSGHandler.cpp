/*
 * Routes dmsg messages from an ad's page to a weakly held opener: actionBlockDictionary maps each
 * message name to a member, and "open" dispatches a second time through a table keyed by its "a"
 * argument. Each action reads what it needs from the parameters (a URL from "u", an orientation
 * mask from "o", the custom-close flag) and then makes at most one call, or none when the opener
 * is gone or a required argument is missing. Clicks are pinged through the registered click
 * tracking, and deep links are deferred to the main queue.
 */
#include "ads/core/DVAOpenerDMSGHandler.h"

#include "ads/core/DVAClickURLTracking.h"
#include "ads/core/DVADMSGSlot.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"

namespace ads {

namespace {

// An HTML web app arrives whole in the message; a creative's page is allowed more than other texts.
constexpr std::size_t kMaximumWebAppHTMLLength = 512 * 1024;

} // namespace

// Only the exact values "p", "l" and "c" pick a family; a missing "o" or any other text falls
// through to all four, so "o=x" gives the same mask as no "o".
unsigned DVAOpenerDMSGHandler::orientationMaskFromParameters(const platform::Dictionary& parameters)
{
    auto orientation = stringParameter(parameters, "o");
    if (orientation == "p")
        return platform::InterfaceOrientationMaskPortrait |
               platform::InterfaceOrientationMaskPortraitUpsideDown;
    if (orientation == "l")
        return platform::InterfaceOrientationMaskLandscape;
    // The status bar is read when the message arrives: landscape left gives the landscape mask,
    // portrait gives the portrait pair.
    if (orientation == "c") {
        return platform::isLandscape(platform::Application::shared().statusBarOrientation())
                   ? platform::InterfaceOrientationMaskLandscape
                   : platform::InterfaceOrientationMaskPortrait |
                         platform::InterfaceOrientationMaskPortraitUpsideDown;
    }
    return platform::InterfaceOrientationMaskAll;
}

// Only "1" turns custom close on; "true" or any other text leaves it off.
bool DVAOpenerDMSGHandler::usesCustomCloseFromParameters(const platform::Dictionary& parameters)
{
    return stringParameter(parameters, "custom_close") == "1";
}

// Built once on first use and shared by every instance of this handler.
const DVADMSGHandler::ActionTable* DVAOpenerDMSGHandler::actionBlockDictionary() const
{
    static const ActionTable table{
        {"click", method(&DVAOpenerDMSGHandler::adViewDidReceiveClickNotification)},
        {"unconfirmedClick", method(&DVAOpenerDMSGHandler::adViewDidReceiveUnconfirmedClickNotification)},
        {"open", method(&DVAOpenerDMSGHandler::adViewDidReceiveOpenNotification)},
        {"fetchAppStore", method(&DVAOpenerDMSGHandler::adViewFetchInAppStore)},
    };
    return &table;
}

void DVAOpenerDMSGHandler::adViewDidReceiveClickNotification(DVADMSGAdView*,
                                                             const platform::Dictionary& parameters)
{
    auto url = URLFromParams(parameters, "u");
    // The slot comes from the opener, so a gone opener also means no slot and no ping.
    auto* slot = m_opener ? m_opener->DMSGSlot() : nullptr;
    auto tracking = DVARegisteredClickURLTracking();
    // A click with no "u", no slot or no registered tracking is dropped silently; handleRequest
    // still reports the message as handled.
    if (!url || !slot || !tracking)
        return;
    // The slot wraps the landing URL into its gesture click address before the ping; nothing is
    // opened.
    tracking->trackURL(slot->gestureClickURLWithURL(*url));
}

void DVAOpenerDMSGHandler::adViewDidReceiveUnconfirmedClickNotification(
    DVADMSGAdView* adView, const platform::Dictionary& parameters)
{
    if (!adView)
        return;
    platform::Dictionary clickInfo;
    // Only these three keys are copied, each only when present as a string, so a bare unconfirmed
    // click passes an empty dictionary and extra keys never reach the ad view.
    for (const char* key : {"timestamp", "asset_id", "id"}) {
        if (auto value = stringParameter(parameters, key))
            clickInfo.set(key, *value);
    }
    adView->didReceiveUnconfirmedClickWithClickInfo(clickInfo);
}

void DVAOpenerDMSGHandler::adViewDidReceiveOpenNotification(DVADMSGAdView* adView,
                                                            const platform::Dictionary& parameters)
{
    // Built once on first use; "call" and "app" share one method.
    static const ActionTable subActions{
        {"in_app_store", method(&DVAOpenerDMSGHandler::adViewActionOpenInAppStore)},
        {"browser", method(&DVAOpenerDMSGHandler::adViewActionOpenBrowser)},
        // The page's video landing pages open in the browser too.
        {"video", method(&DVAOpenerDMSGHandler::adViewActionOpenBrowser)},
        {"webapp", method(&DVAOpenerDMSGHandler::adViewActionOpenWebApp)},
        {"expand", method(&DVAOpenerDMSGHandler::adViewActionExpand)},
        {"call", method(&DVAOpenerDMSGHandler::adViewActionOpenApp)},
        {"app", method(&DVAOpenerDMSGHandler::adViewActionOpenApp)},
        {"deep_link", method(&DVAOpenerDMSGHandler::adViewActionOpenAppLink)},
        {"inline_browser", method(&DVAOpenerDMSGHandler::adViewActionOpenInlineSafari)},
    };
    // An "a" that names no entry, including a missing "a", falls back to opening another app with
    // "u".
    if (!performSubAction(subActions, "a", adView, parameters))
        adViewActionOpenApp(adView, parameters);
}

// Both IDs go through as optionals, so a missing "request_id" reaches the opener as nothing rather
// than as an empty string.
void DVAOpenerDMSGHandler::adViewFetchInAppStore(DVADMSGAdView*, const platform::Dictionary& parameters)
{
    if (m_opener)
        m_opener->fetchInAppStoreWithProductIDRequestID(stringParameter(parameters, "product_id"),
                                                        stringParameter(parameters, "request_id"));
}

void DVAOpenerDMSGHandler::adViewActionOpenInAppStore(DVADMSGAdView*, const platform::Dictionary& parameters)
{
    if (!m_opener)
        return;
    // Waiting is the default: any "wait_for_fetch" other than "true", such as "false" or "1",
    // turns it off. The fallback "u" may be missing.
    auto wait = stringParameter(parameters, "wait_for_fetch");
    m_opener->openInAppStoreWithProductIDFallbackURLShouldWaitForFetch(
        stringParameter(parameters, "product_id"), URLFromParams(parameters, "u"), !wait || *wait == "true");
}

void DVAOpenerDMSGHandler::adViewActionOpenBrowser(DVADMSGAdView*, const platform::Dictionary& parameters)
{
    auto url = URLFromParams(parameters, "u");
    if (m_opener && url)
        m_opener->openBrowserToURLSupportedOrientations(*url, orientationMaskFromParameters(parameters));
}

void DVAOpenerDMSGHandler::adViewActionOpenWebApp(DVADMSGAdView*, const platform::Dictionary& parameters)
{
    if (!m_opener)
        return;
    unsigned mask = orientationMaskFromParameters(parameters);
    bool customClose = usesCustomCloseFromParameters(parameters);
    // A usable "u" wins over inline HTML; "html" and "baseurl" are then ignored.
    if (auto url = URLFromParams(parameters, "u")) {
        m_opener->openWebAppSupportedOrientationsUsingCustomClose(*url, mask, customClose);
        return;
    }
    // The HTML is read with the larger kMaximumWebAppHTMLLength limit; with neither "u" nor "html"
    // nothing opens.
    if (auto html = stringParameter(parameters, "html", kMaximumWebAppHTMLLength))
        m_opener->openWebAppWithHTMLBaseURLSupportedOrientationsUsingCustomClose(
            *html, URLFromParams(parameters, "baseurl"), mask, customClose);
}

// Needs no URL: only the orientation mask and the custom-close flag travel with the expand.
void DVAOpenerDMSGHandler::adViewActionExpand(DVADMSGAdView*, const platform::Dictionary& parameters)
{
    if (m_opener)
        m_opener->expandToWebAppWithSupportedOrientationsUsingCustomClose(
            orientationMaskFromParameters(parameters), usesCustomCloseFromParameters(parameters));
}

void DVAOpenerDMSGHandler::adViewActionOpenApp(DVADMSGAdView*, const platform::Dictionary& parameters)
{
    auto url = URLFromParams(parameters, "u");
    auto* slot = m_opener ? m_opener->DMSGSlot() : nullptr;
    if (!url || !m_opener)
        return;
    // Without a slot the bare URL is opened instead of the slot's gesture click address.
    m_opener->openApp(slot ? slot->gestureClickURLWithURL(*url) : *url);
}

void DVAOpenerDMSGHandler::adViewActionOpenAppLink(DVADMSGAdView*, const platform::Dictionary& parameters)
{
    auto url = URLFromParams(parameters, "u");
    auto eventID = stringParameter(parameters, "event_id");
    // Both "u" and "event_id" are required; a deep link missing either is dropped before anything
    // is queued.
    if (!url || !eventID)
        return;
    // After the current message, as every deep link opens.
    platform::DispatchQueue::main().async(
        [opener = m_opener, url = std::move(*url), eventID = std::move(*eventID)] {
            // The opener is captured as a weak pointer, so if it goes away before the queued block
            // runs, the link is not opened.
            if (opener)
                opener->openAppLinkWithEventID(url, eventID);
        });
}

// Like the browser action but for the in-app browser; a missing "u" or opener opens nothing.
void DVAOpenerDMSGHandler::adViewActionOpenInlineSafari(DVADMSGAdView*,
                                                        const platform::Dictionary& parameters)
{
    auto url = URLFromParams(parameters, "u");
    if (m_opener && url)
        m_opener->openSafariViewControllerToURLSupportedOrientations(
            *url, orientationMaskFromParameters(parameters));
}

} // namespace ads
