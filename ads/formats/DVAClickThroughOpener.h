#pragma once

// The click-through opener the SDK gives every ad view bound to a slot: it carries out what the
// display surface and the dmsg handlers allowed (another app, a deep link, a landing page, the store
// sheet's fallback, a mail) and records each click on the slot. Addresses whose scheme is in the
// confirmation table ("tel" → "Call", "facetime" → "FaceTime", or the server's
// "clickthrough_confirm_schemes"; schemes compared in any case) open only once the person confirmed
// them in an alert; a confirmed address opens without asking again for the life of the opener.
//
// Landing pages open in the in-app browser, one at a time: while one is shown, another is refused.
//
// An MRAID expand shows the ad's own view full screen (DVAExpandedAdAppViewController) and a resize
// shows it at the creative's size and offset through the MRAID resize presenter; a web app opens
// in a full-screen controller with an ad view of its own (DVASupplementalAdAppViewController). Each
// tells the creative its new state, and none opens before the user's touch or for orientations the
// app does not show.
//
// A store click fetches the product and opens its sheet (at once, or once it loaded when the page
// asks to wait); when the load fails, a sheet opened at once closes and the click's fallback address
// opens. There is no app store here, so in the app every store click ends at its fallback.
//
// There is no mail or message composer on the desktop: a mailto address goes to the desktop's mail
// program with only its recipients, subject and body, and an sms address opens nothing. Other apps
// are launched through the platform, which hands the address over as one argument and never for
// file, javascript, data or about addresses. An address no application here opens (mail with no mail
// program, a deep link that may open only as a universal link) opens nothing and counts no click.
//
// Owned by the ad-view delegate; deferred work holds it weakly. Main thread only.

#include "ads/display/DVAOpener.h"
#include "ads/formats/DVAStoreKitProductOpener.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace ads {

class DVAAdAppViewController;
class DVAMRAIDResizeOverlayPresenter;
class DVASupplementalAdAppViewController;

class DVAClickThroughOpener final : public DVAOpener {
public:
    // The alert's button title for the address's scheme; nothing when it needs no confirmation.
    std::optional<std::string> confirmationMessageForURL(const platform::URL&) const;
    // Whether the address may open now; one that needs confirming asks for it and answers no.
    bool shouldOpenURL(const platform::URL&);
    // What to present over: the ad's controller while it is on screen, else the main window's root,
    // followed to what it presents; null over an alert.
    platform::ViewController* topViewController() const override;
    // Whether the app shows at least one of the mask's orientations.
    bool shouldPerformOpenActionWithOrientations(unsigned orientationMask);

    // The click is counted, told to the ad URL stash when it has an address, and pinged.
    void didClickURL(const std::optional<platform::URL>&);
    void willLeaveApplication();

protected:
    void performOpenApp(const platform::URL&) override;
    void performOpenAppLinkWithEventID(const platform::URL&, const std::string& eventID) override;
    void performOpenBrowserToURLSupportedOrientations(const platform::URL&,
                                                      unsigned orientationMask) override;
    void performOpenSafariViewControllerToURLSupportedOrientations(const platform::URL&,
                                                                   unsigned orientationMask) override;
    void performOpenInAppStoreWithProductIDFallbackURLShouldWaitForFetch(
        const std::optional<std::string>& productID, const std::optional<platform::URL>& fallbackURL,
        bool shouldWaitForFetch) override;
    void performFetchInAppStoreWithProductIDRequestID(const std::optional<std::string>& productID,
                                                      const std::optional<std::string>& requestID) override;
    void performOpenWebAppSupportedOrientationsUsingCustomClose(const platform::URL&,
                                                                unsigned orientationMask,
                                                                bool usingCustomClose) override;
    void performOpenWebAppWithHTMLBaseURLSupportedOrientationsUsingCustomClose(
        const std::string& html, const std::optional<platform::URL>& baseURL, unsigned orientationMask,
        bool usingCustomClose) override;
    void performExpandToWebAppWithSupportedOrientationsUsingCustomClose(unsigned orientationMask,
                                                                        bool usingCustomClose) override;
    void performOpenWebAppWithResizeProperties(const DVAMRAIDResizeProperties&) override;
    void performOpenEmailComposer(const platform::URL&) override;
    void performOpenSmsComposer(const platform::URL&) override;

private:
    void confirmClickToURL(const platform::URL&, const std::string& message);
    // Presents the latest store click's sheet; the click counts once it shows.
    void openStoreKitProductSheet(const std::optional<platform::URL>& clickURL);
    void openWebViewBrowserToURLSupportedOrientations(const platform::URL&, unsigned orientationMask);

    // The slot the ad's own ad view is bound to, for the full-screen controllers; null when gone.
    std::shared_ptr<DVASlot> adSlot() const;
    // Whether the app shows one of the mask's orientations; if not, the creative hears its "expand"
    // error.
    bool mayExpandWithOrientations(unsigned orientationMask);
    void configureOverlay(DVAAdAppViewController&, unsigned orientationMask, bool usingCustomClose);
    // A web app's controller with an ad view of its own, on the ad's web engine; null when no web view
    // can be made.
    std::shared_ptr<DVASupplementalAdAppViewController> overlayWithOrientations(unsigned orientationMask,
                                                                                bool usingCustomClose);
    // A web app in its own controller: `load` gives it its page, then it shows and the click counts.
    void openWebApp(unsigned orientationMask, bool usingCustomClose,
                    const std::function<void(DVAAdAppViewController&)>& load,
                    const std::optional<platform::URL>& clickURL);
    // The presenter of the resized ad on top; null when the top is no resized ad.
    DVAMRAIDResizeOverlayPresenter* resizePresenterOnTop() const;
    void disableAutoCollapseForResize();
    // The ad's place (the slot tells it), "resized", then the new size.
    static void reportResized(DVAAdView&, const std::weak_ptr<DVASlot>&, const DVAMRAIDResizeProperties&);

    // Addresses the person confirmed, as text.
    std::set<std::string> m_allowedAppURLs;
    // The latest store click's product and sheet opener: only that sheet opener acts on its load.
    std::shared_ptr<DVAStoreKitProduct> m_storeKitProduct;
    std::shared_ptr<DVAStoreKitProductOpener> m_storeKitProductOpener;
    // The ad view's touch (DVAAdView::touchNumber) the last click counted here was paid for with.
    uint64_t m_touchCountedAsClick{0};
};

} // namespace ads
