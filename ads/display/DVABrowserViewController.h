#pragma once

// The in-app browser: a full-screen controller that shows an ad's landing page in a web view above a
// toolbar with Back, Forward, Reload (a turning spinner in its place while a page loads), "Open in
// Browser" and Done. Every navigation loads inside it; none counts as an ad click. It records the landing
// page's load times ("tlanding_page_load_start" once, "tlanding_page_load_end" at every finished page) and
// its followed links ("plpnc" for http, "plpsnc" for https) in the statistics of its slot's ad.
// "Open in Browser" leaves the app for the desktop's browser through the registered opener ("pcbo").
// The page view (DVABrowserAdView) is made when the browser first appears and hears each turn of the
// interface.
//
// A full-screen controller of the slot (DVAViewController): made shared by the opener, which presents
// it; it takes part in the slot's full-screen session while shown, and Done gives the screen back
// through that session. Holds its slot weakly. Main thread only.

#include "ads/display/DVAAdViewDelegate.h"
#include "ads/display/DVAViewController.h"
#include "ads/display/DVAWebView.h"
#include "platform/foundation/NotificationCenter.h"

#include <memory>
#include <optional>

namespace platform {
class ActivityIndicatorView;
class Button;
} // namespace platform

namespace ads {

class DVABrowserAdView;
class DVABrowserViewController;

// The browser page's ad-view delegate: loads every http(s) navigation in place and counts followed
// links; each event refreshes the toolbar. It finds its browser through the page view, so on any other
// ad view, or one no browser shows, it does only what every ad-view delegate does.
class DVABrowserAdViewDelegate final : public DVAAdViewDelegate {
public:
    bool handlesClicks() const override { return false; }
    bool adViewDelegateAdViewShouldStartLoadWithRequestNavigationType(DVAAdView&, const platform::URLRequest&,
                                                                      platform::NavigationType) override;
    void adViewDidStartLoad(DVAAdView&) override;
    void adViewDidFinishLoad(DVAAdView&) override;
    void adViewDidFailLoadWithError(DVAAdView&, const platform::Error&) override;
    // The browser showing the ad view, when it is a browser's page view.
    static DVABrowserViewController* browserControllerForAdView(DVAAdView&);
};

class DVABrowserViewController final : public DVAViewController {
public:
    static constexpr double kToolbarHeight = 44.0;
    // A phone in landscape has less height to spare.
    static constexpr double kCompactToolbarHeight = 30.0;

    // Tests give their own web views.
    explicit DVABrowserViewController(DVAWebView::PlatformWebViewFactory factory = nullptr);
    ~DVABrowserViewController() override;

    std::string_view className() const override { return "DVABrowserViewController"; }

    // The slot as the ad's opener sees it: "Open in Browser" opens through it, and the browser takes
    // part in the full-screen session of the slot behind it.
    DVAOpenerSlot* openerSlot() const { return m_openerSlot.get(); }
    void setOpenerSlot(platform::WeakPtr<DVAOpenerSlot> slot);
    // The page view; null until the browser first appears.
    DVABrowserAdView* adView() const { return m_adView.get(); }

    // Loads the page now, or when the browser first appears. The referrer sent is the referring
    // page's host alone.
    void loadReferringURL(const std::optional<platform::URL>& url,
                          const std::optional<platform::URL>& referringURL);
    void back();
    void forward();
    void stop();
    void reload();
    void openInSafari();
    // Gives the screen back through the full-screen session.
    void doneButtonPressed();
    // The page hears the interface's new orientation.
    void didRotateFromInterfaceOrientation(platform::InterfaceOrientation fromInterfaceOrientation);
    // Back and Forward as the history allows; the spinner while loading, else Reload; "Open in Browser"
    // while idle.
    void refreshToolbar();

    // The ad's statistics from the slot, when it still has an ad.
    std::shared_ptr<DVAStatisticDictionary> adStatistics() const;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void createAdViewAndToolbar();
    void observeInterfaceOrientation();
    void addSpinnerItem(platform::View& toolbar);
    platform::Button& addToolbarButton(platform::View& toolbar, const char* title, const char* name,
                                       void (DVABrowserViewController::*action)());

    DVAWebView::PlatformWebViewFactory m_factory;
    platform::WeakPtr<DVAOpenerSlot> m_openerSlot;
    std::optional<platform::URL> m_URLToLoad;
    std::optional<platform::URL> m_referringURLToLoad;
    std::unique_ptr<DVABrowserAdViewDelegate> m_adViewDelegate;
    platform::WeakPtr<DVABrowserAdView> m_adView;
    // The platform tells no controller of a turn: the status bar's orientation changes say it.
    std::unique_ptr<platform::ObserverToken> m_orientationObserver;
    platform::InterfaceOrientation m_interfaceOrientation{platform::InterfaceOrientation::Unknown};
    platform::WeakPtr<platform::Button> m_backButton;
    platform::WeakPtr<platform::Button> m_forwardButton;
    platform::WeakPtr<platform::View> m_spinnerContainingButton;
    platform::WeakPtr<platform::ActivityIndicatorView> m_spinner;
    platform::WeakPtr<platform::Button> m_reloadButton;
    platform::WeakPtr<platform::Button> m_safariButton;
};

} // namespace ads
