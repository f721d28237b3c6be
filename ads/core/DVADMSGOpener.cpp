/*
 * Gates every request from an ad to open something before handing it to the perform hooks.
 * shouldPerformOpenAction demands a touch, allowsURL checks the scheme, and takeTouchForOpening
 * lets each touch number open one thing, recorded in two optional touch numbers that persist
 * across calls. The checks run in that order, so a request refused earlier never spends the touch.
 * MRAID refusals go through reportMRAIDErrorForAction, which tells the slot when there is one and
 * otherwise posts to the page.
 */
#include "ads/core/DVADMSGOpener.h"

#include "ads/core/DVADMSGAdView.h"
#include "ads/core/DVADMSGSlot.h"
#include "ads/foundation/DVALogger.h"
#include "platform/runloop/MainThread.h"

namespace ads {

bool DVADMSGOpener::shouldPerformOpenAction()
{
    // Before a touch, the concrete opener's hook is told of the attempt, and only then is false
    // returned.
    if (adWasTouched())
        return true;
    didBlockOpenActionBeforeTouch();
    return false;
}

bool DVADMSGOpener::takeTouchForOpening()
{
    // Worked case: touch 7 opens and is stored. A second request under 7 is refused and logged. A
    // third under 7 is refused silently. Touch 8 may open again.
    auto touch = adTouchNumber();
    if (touch != m_touchThatOpened) {
        m_touchThatOpened = touch;
        return true;
    }
    // A page may ask again and again after one tap (a loop of open messages): said once per touch.
    if (touch != m_touchWhoseExtraOpeningsWereLogged) {
        m_touchWhoseExtraOpeningsWereLogged = touch;
        DVALogPublicMessage("Ignoring the ad's further requests to open content: one touch of the ad opens "
                            "one thing, and this touch already opened one.");
    }
    return false;
}

void DVADMSGOpener::reportDeepLinkResult(const platform::URL& url, const std::string& eventID, bool opened)
{
    // With no ad view the result goes nowhere. The dictionary maps the address's absolute text to
    // the boolean outcome.
    if (auto* adView = DMSGAdView())
        adView->postJSNotificationUserInfo(
            "openDeepLink", platform::Dictionary{{url.absoluteString(), opened}, {"event_id", eventID}});
}

void DVADMSGOpener::openApp(const platform::URL& url)
{
    MAIN_THREAD_ONLY();
    if (mayOpenURL(url))
        performOpenApp(url);
}

void DVADMSGOpener::openAppLinkWithEventID(const platform::URL& url, const std::string& eventID)
{
    MAIN_THREAD_ONLY();
    // A refused deep link is still reported as not opened, so the page learns the result.
    if (!mayOpenURL(url)) {
        reportDeepLinkResult(url, eventID, false);
        return;
    }
    performOpenAppLinkWithEventID(url, eventID);
}

void DVADMSGOpener::openBrowserToURLSupportedOrientations(const platform::URL& url, unsigned orientationMask)
{
    MAIN_THREAD_ONLY();
    if (mayOpenURL(url))
        performOpenBrowserToURLSupportedOrientations(url, orientationMask);
}

void DVADMSGOpener::openSafariViewControllerToURLSupportedOrientations(const platform::URL& url,
                                                                       unsigned orientationMask)
{
    MAIN_THREAD_ONLY();
    if (mayOpenURL(url))
        performOpenSafariViewControllerToURLSupportedOrientations(url, orientationMask);
}

void DVADMSGOpener::openInAppStoreWithProductIDFallbackURLShouldWaitForFetch(
    const std::optional<std::string>& productID, const std::optional<platform::URL>& fallbackURL,
    bool shouldWaitForFetch)
{
    MAIN_THREAD_ONLY();
    // The store sheet is shown in the app, but only for a user's touch, like every opening.
    if (!shouldPerformOpenAction() || !takeTouchForOpening())
        return;
    // A fallback with a disallowed scheme is dropped, but the store sheet still opens; the product
    // ID is not checked here.
    auto fallback = fallbackURL && allowsURL(*fallbackURL) ? fallbackURL : std::nullopt;
    performOpenInAppStoreWithProductIDFallbackURLShouldWaitForFetch(productID, fallback, shouldWaitForFetch);
}

void DVADMSGOpener::fetchInAppStoreWithProductIDRequestID(const std::optional<std::string>& productID,
                                                          const std::optional<std::string>& requestID)
{
    MAIN_THREAD_ONLY();
    // Fetching shows nothing: the page may ask before any touch.
    performFetchInAppStoreWithProductIDRequestID(productID, requestID);
}

void DVADMSGOpener::openWebAppSupportedOrientationsUsingCustomClose(const platform::URL& url,
                                                                    unsigned orientationMask,
                                                                    bool usingCustomClose)
{
    MAIN_THREAD_ONLY();
    // A refusal before a touch is reported twice: as a blocked click by shouldPerformOpenAction,
    // and as an MRAID "expand" error to the creative.
    if (!shouldPerformOpenAction()) {
        reportMRAIDErrorForAction(kExpandBeforeInteractionMessage, "expand");
        return;
    }
    // A disallowed scheme returns silently with no MRAID error, and the touch stays unspent.
    if (allowsURL(url) && takeTouchForOpening())
        performOpenWebAppSupportedOrientationsUsingCustomClose(url, orientationMask, usingCustomClose);
}

void DVADMSGOpener::openWebAppWithHTMLBaseURLSupportedOrientationsUsingCustomClose(
    const std::string& html, const std::optional<platform::URL>& baseURL, unsigned orientationMask,
    bool usingCustomClose)
{
    MAIN_THREAD_ONLY();
    if (!shouldPerformOpenAction()) {
        reportMRAIDErrorForAction(kExpandBeforeInteractionMessage, "expand");
        return;
    }
    // HTML has no address to check, so only the one-opening-per-touch rule applies.
    if (!takeTouchForOpening())
        return;
    performOpenWebAppWithHTMLBaseURLSupportedOrientationsUsingCustomClose(html, baseURL, orientationMask,
                                                                          usingCustomClose);
}

void DVADMSGOpener::expandToWebAppWithSupportedOrientationsUsingCustomClose(unsigned orientationMask,
                                                                            bool usingCustomClose)
{
    MAIN_THREAD_ONLY();
    if (!shouldPerformOpenAction()) {
        reportMRAIDErrorForAction(kExpandBeforeInteractionMessage, "expand");
        return;
    }
    // No takeTouchForOpening, so an expand neither needs the touch's single opening nor uses it
    // up.
    performExpandToWebAppWithSupportedOrientationsUsingCustomClose(orientationMask, usingCustomClose);
}

void DVADMSGOpener::openWebAppWithResizeProperties(const std::optional<DVAMRAIDResizeProperties>& properties)
{
    MAIN_THREAD_ONLY();
    if (!shouldPerformOpenAction()) {
        reportMRAIDErrorForAction(kResizeBeforeInteractionMessage, "resize");
        return;
    }
    // The touch is checked first, so invalid properties sent before a touch get the interaction
    // error rather than this one.
    if (!properties) {
        reportMRAIDErrorForAction("Invalid resize properties.", "resize");
        return;
    }
    performOpenWebAppWithResizeProperties(*properties);
}

void DVADMSGOpener::openCalendarWithDictionary(const platform::Dictionary&)
{
    // Refused whether or not the ad was touched; the dictionary is ignored.
    reportMRAIDErrorForAction(kCalendarRefusalMessage, "createCalendarEvent");
}

void DVADMSGOpener::openPromptToStorePictureAtURL(const std::optional<platform::URL>&)
{
    reportMRAIDErrorForAction(kStorePictureRefusalMessage, "storePicture");
}

void DVADMSGOpener::reportMRAIDErrorForAction(const std::string& message, const std::string& action)
{
    MAIN_THREAD_ONLY();
    // The slot takes precedence, and the early return keeps the page from also receiving
    // "onError".
    if (auto* slot = DMSGSlot()) {
        slot->handleErrorAction(message, action);
        return;
    }
    if (auto* adView = DMSGAdView())
        adView->postJSNotificationUserInfo("onError",
                                           platform::Dictionary{{"message", message}, {"action", action}});
}

} // namespace ads
