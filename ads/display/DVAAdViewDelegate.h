#pragma once

// The delegate of one DVAAdView that decides, for every navigation its web view is about to make,
// whether the page may load it, whether it is a dmsg message for native code, whether it opens a
// composer, another app or a deep link, and whether it is a click on the ad. It owns the ad's opener
// and the ordered list of dmsg handlers, and offers each dmsg message to them in order: handlers that
// work synchronously first, at once, then every handler one main-queue turn later; a message that no
// handler takes is posted through the default notification center under its own name, with the ad
// view as object and the message's parameters as user info.
//
// Ad content opens outside the app only for allow-listed schemes (DVAOpenerAllowsURL) and only once
// the user has touched the ad; creatives' own file, javascript, data and about pages (but about:blank)
// never load.
//
// Subclasses bind it to a slot (banner delegate), the in-app browser and full-screen controllers; the
// SDK-core web view and overlays use the class itself. Owned by whoever owns the ad view; the ad view
// holds it weakly. Main thread only.

#include "ads/core/DVACSIDMSGHandler.h"
#include "ads/core/DVADMSGHandler.h"
#include "ads/display/DVAAdViewEventDelegate.h"
#include "ads/display/DVAOpener.h"
#include "platform/foundation/WeakPtr.h"

#include <memory>
#include <vector>

namespace ads {

// The CSI object of the page's timings is the subclass's to name (the banner delegate's slot has one).
class DVAAdViewDelegate : public platform::Weakable,
                          public DVAAdViewEventDelegate,
                          public DVACSIDMSGHandlerDelegate {
public:
    // A navigation this soon after the ad finished loading is the page's own doing, not a click.
    static constexpr uint64_t kMinimumMillisecondsFromLoadToClick = 150;

    // Without an opener nothing opens outside the page.
    explicit DVAAdViewDelegate(std::unique_ptr<DVAOpener> opener = nullptr);
    ~DVAAdViewDelegate() override;

    DVAOpener* opener() const { return m_opener.get(); }
    // The opener, bound to the ad view and its controller as a navigation of the page binds it: a
    // page's script panel may come before the page made any navigation since this delegate took the
    // ad view (an expanded banner's page), and only a bound opener knows whether the ad was touched.
    DVAOpener* openerBoundToAdView(DVAAdView&);
    bool hasLoadedAtLeastOnce() const { return m_hasLoadedAtLeastOnce; }
    const std::vector<std::shared_ptr<DVADMSGHandler>>& DMSGHandlers() const { return m_DMSGHandlers; }
    // The list starts with the registered makers' handlers (DVADMSGHandlerRegistry.h); subclasses add
    // theirs after them.
    void addDMSGHandler(std::shared_ptr<DVADMSGHandler> handler);
    virtual bool handlesClicks() const { return true; }

    void handleDMSGURLAdView(const platform::URL&, DVAAdView&);
    // The navigation policy; subclasses override it and call up to it.
    virtual bool adViewDelegateAdViewShouldStartLoadWithRequestNavigationType(DVAAdView&,
                                                                              const platform::URLRequest&,
                                                                              platform::NavigationType);
    bool shouldTreatNavigationTypeAsClick(platform::NavigationType, const DVAAdView&) const;
    // "deeplink+://navigate?primaryUrl=...": the primary address when it can be opened, else the
    // fallback, each with its click trackers.
    void handleDeeplinkPlusURL(const platform::URL&);

    // DVAAdViewEventDelegate.
    bool adViewShouldStartLoadWithRequestNavigationType(DVAAdView&, const platform::URLRequest&,
                                                        platform::NavigationType) override;
    void adViewDidFinishLoad(DVAAdView&) override;
    void adViewDidMoveToPlacement(DVAAdView&, platform::View& placement) override;
    void adViewWebProcessDidTerminate(DVAAdView&) override;

private:
    void prepareOpener(DVAAdView&, const platform::URLRequest&);
    void open(void (DVAOpener::*open)(const platform::URL&), const platform::URL&);
    bool openClick(DVAAdView&, const platform::URLRequest&);
    // Pings the click trackers a deeplink names, through the registered tracking.
    static void trackClickURLs(const std::vector<std::string>& URLStrings);

    std::unique_ptr<DVAOpener> m_opener;
    std::vector<std::shared_ptr<DVADMSGHandler>> m_DMSGHandlers;
    bool m_hasLoadedAtLeastOnce{false};
    // The ad view's touch (DVAAdView::touchNumber) the last click counted here was paid for with.
    uint64_t m_touchCountedAsClick{0};
};

} // namespace ads
