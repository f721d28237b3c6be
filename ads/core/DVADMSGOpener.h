#pragma once

// What the dmsg handlers need of an ad view's click-through opener: every way an ad's page may open
// something (the browser, another app, a full-screen web app, an MRAID expand or resize, the store
// sheet) and the slot the ad belongs to. The display library's opener is one; the formats library
// does the opening. The opener decides on its own whether an action is allowed (scheme list, user
// gesture) and reports refusals to the page. Owned by the ad-view delegate; handlers hold it
// weakly, since a queued message may outlive it. Main thread only.

#include "ads/core/DVAMRAIDResizeProperties.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/ui/Application.h"

#include <optional>
#include <string>

namespace platform {
class ViewController;
}

namespace ads {

class DVADMSGSlot;

class DVADMSGOpener : public platform::Weakable {
public:
    ~DVADMSGOpener() override = default;

    // The slot of the ad; null when there is none or it is gone.
    virtual DVADMSGSlot* DMSGSlot() const = 0;
    virtual platform::ViewController* viewController() const = 0;

    virtual void openApp(const platform::URL&) = 0;
    virtual void openAppLinkWithEventID(const platform::URL&, const std::string& eventID) = 0;
    virtual void openBrowserToURLSupportedOrientations(const platform::URL&, unsigned orientationMask) = 0;
    virtual void openSafariViewControllerToURLSupportedOrientations(const platform::URL&,
                                                                    unsigned orientationMask) = 0;
    virtual void
    openInAppStoreWithProductIDFallbackURLShouldWaitForFetch(const std::optional<std::string>& productID,
                                                             const std::optional<platform::URL>& fallbackURL,
                                                             bool shouldWaitForFetch) = 0;
    virtual void fetchInAppStoreWithProductIDRequestID(const std::optional<std::string>& productID,
                                                       const std::optional<std::string>& requestID) = 0;
    virtual void openWebAppSupportedOrientationsUsingCustomClose(const platform::URL&,
                                                                 unsigned orientationMask,
                                                                 bool usingCustomClose) = 0;
    virtual void openWebAppWithHTMLBaseURLSupportedOrientationsUsingCustomClose(
        const std::string& html, const std::optional<platform::URL>& baseURL, unsigned orientationMask,
        bool usingCustomClose) = 0;
    virtual void expandToWebAppWithSupportedOrientationsUsingCustomClose(unsigned orientationMask,
                                                                         bool usingCustomClose) = 0;
    // Nothing when the page's properties were invalid; the opener reports that to the page.
    virtual void openWebAppWithResizeProperties(const std::optional<DVAMRAIDResizeProperties>&) = 0;
    virtual void openCalendarWithDictionary(const platform::Dictionary&) = 0;
    virtual void openPromptToStorePictureAtURL(const std::optional<platform::URL>&) = 0;
};

} // namespace ads
