#pragma once

// What the dmsg handlers and the ad-view delegate ask of an ad view's click-through opener: every way
// an ad may open something (the browser, another app, a full-screen web app, an MRAID expand or
// resize, the store sheet) and the slot the ad belongs to.
//
// The public entry points carry the rules that hold whoever does the opening: an address opens only
// when its scheme is allowed and the user has touched the ad; an MRAID expand, web app or resize
// before the user's first touch, a calendar event and a stored picture are refused with the MRAID
// error the creative gets ("error" through its slot, or straight to its page when it has no slot).
// One touch opens one thing (an app or address, a landing page, the store sheet, a web app, a
// composer): what the page asks to open after that, before the next touch, is refused, and logged
// once per touch. The ad's own expand and resize, and its script panels, are not openings.
// What passes goes to the protected `perform…` hooks, which the formats library's opener implements.
//
// The display library's opener is one. Owned by the ad-view delegate; handlers hold it weakly, since
// a queued message may outlive it. Main thread only.

#include "ads/core/DVAMRAIDResizeProperties.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/WeakPtr.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform {
class ViewController;
}

namespace ads {

class DVADMSGAdView;
class DVADMSGSlot;

class DVADMSGOpener : public platform::Weakable {
public:
    static constexpr const char* kExpandBeforeInteractionMessage =
        "Expanding an ad is not allowed until the user interacts with the ad.";
    static constexpr const char* kResizeBeforeInteractionMessage =
        "Resizing an ad is not allowed until the user interacts with the ad.";
    static constexpr const char* kCalendarRefusalMessage = "Creating calendar events is not supported.";
    static constexpr const char* kStorePictureRefusalMessage =
        "Saving pictures is not permitted in this application.";

    ~DVADMSGOpener() override = default;

    // The slot of the ad; null when there is none or it is gone.
    virtual DVADMSGSlot* DMSGSlot() const = 0;
    // The ad view the opener acts for; null when it is gone.
    virtual DVADMSGAdView* DMSGAdView() const = 0;
    virtual platform::ViewController* viewController() const = 0;
    // Whether the user has touched the ad.
    virtual bool adWasTouched() const = 0;
    // Tells the user's touches apart: a new number for each touch of the ad.
    virtual std::uint64_t adTouchNumber() const = 0;
    // Whether ad content may open the address outside the page at all (the scheme allow-list).
    virtual bool allowsURL(const platform::URL&) const = 0;

    // Whether anything may open now: only after the user's touch. An attempt before it is refused
    // and reported as a blocked automatic click.
    bool shouldPerformOpenAction();
    // An allowed scheme, after a touch of the user's that opened nothing yet; the touch then has.
    bool mayOpenURL(const platform::URL& url)
    {
        return shouldPerformOpenAction() && allowsURL(url) && takeTouchForOpening();
    }

    void openApp(const platform::URL&);
    void openAppLinkWithEventID(const platform::URL&, const std::string& eventID);
    void openBrowserToURLSupportedOrientations(const platform::URL&, unsigned orientationMask);
    void openSafariViewControllerToURLSupportedOrientations(const platform::URL&, unsigned orientationMask);
    // The fallback is offered only when it may be opened.
    void
    openInAppStoreWithProductIDFallbackURLShouldWaitForFetch(const std::optional<std::string>& productID,
                                                             const std::optional<platform::URL>& fallbackURL,
                                                             bool shouldWaitForFetch);
    void fetchInAppStoreWithProductIDRequestID(const std::optional<std::string>& productID,
                                               const std::optional<std::string>& requestID);
    void openWebAppSupportedOrientationsUsingCustomClose(const platform::URL&, unsigned orientationMask,
                                                         bool usingCustomClose);
    void openWebAppWithHTMLBaseURLSupportedOrientationsUsingCustomClose(
        const std::string& html, const std::optional<platform::URL>& baseURL, unsigned orientationMask,
        bool usingCustomClose);
    void expandToWebAppWithSupportedOrientationsUsingCustomClose(unsigned orientationMask,
                                                                 bool usingCustomClose);
    // Nothing when the page's properties were invalid: the resize is refused with its error.
    void openWebAppWithResizeProperties(const std::optional<DVAMRAIDResizeProperties>&);
    void openCalendarWithDictionary(const platform::Dictionary&);
    void openPromptToStorePictureAtURL(const std::optional<platform::URL>&);

    // Tells the creative of a refused MRAID action.
    void reportMRAIDErrorForAction(const std::string& message, const std::string& action);

protected:
    // An opening the page tried before the user's touch; the concrete opener reports it.
    virtual void didBlockOpenActionBeforeTouch() {}
    // After shouldPerformOpenAction: whether the current touch may open something, which it then has.
    bool takeTouchForOpening();
    // Tells the page whether its deep link opened ("openDeepLink", the address's text → the result).
    void reportDeepLinkResult(const platform::URL&, const std::string& eventID, bool opened);

    virtual void performOpenApp(const platform::URL&) = 0;
    virtual void performOpenAppLinkWithEventID(const platform::URL&, const std::string& eventID) = 0;
    virtual void performOpenBrowserToURLSupportedOrientations(const platform::URL&,
                                                              unsigned orientationMask) = 0;
    virtual void performOpenSafariViewControllerToURLSupportedOrientations(const platform::URL&,
                                                                           unsigned orientationMask) = 0;
    virtual void performOpenInAppStoreWithProductIDFallbackURLShouldWaitForFetch(
        const std::optional<std::string>& productID, const std::optional<platform::URL>& fallbackURL,
        bool shouldWaitForFetch) = 0;
    virtual void
    performFetchInAppStoreWithProductIDRequestID(const std::optional<std::string>& productID,
                                                 const std::optional<std::string>& requestID) = 0;
    virtual void performOpenWebAppSupportedOrientationsUsingCustomClose(const platform::URL&,
                                                                        unsigned orientationMask,
                                                                        bool usingCustomClose) = 0;
    virtual void performOpenWebAppWithHTMLBaseURLSupportedOrientationsUsingCustomClose(
        const std::string& html, const std::optional<platform::URL>& baseURL, unsigned orientationMask,
        bool usingCustomClose) = 0;
    virtual void performExpandToWebAppWithSupportedOrientationsUsingCustomClose(unsigned orientationMask,
                                                                                bool usingCustomClose) = 0;
    virtual void performOpenWebAppWithResizeProperties(const DVAMRAIDResizeProperties&) = 0;

private:
    // The touch that last opened something, and the touch whose further requests were logged.
    std::optional<std::uint64_t> m_touchThatOpened;
    std::optional<std::uint64_t> m_touchWhoseExtraOpeningsWereLogged;
};

} // namespace ads
