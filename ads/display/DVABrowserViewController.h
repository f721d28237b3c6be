#pragma once

// The in-app browser: a full-screen controller that shows an ad's landing page in a web view above a
// toolbar with Back, Forward, Reload (a "Loading" mark while a page loads), "Open in Browser" and
// Done. Every navigation loads inside it; none counts as an ad click. It records the landing page's
// load times ("tlanding_page_load_start" once, "tlanding_page_load_end" at every finished page) and
// its followed links ("plpnc" for http, "plpsnc" for https) in the statistics of its slot's ad.
// "Open in Browser" leaves the app for the desktop's browser through the registered opener ("pcbo").
//
// A full-screen controller of the slot (DVAViewController): made shared by the opener, which presents
// it; it takes part in the slot's full-screen session while shown, and Done gives the screen back
// through that session. Holds its slot weakly. Main thread only.

#include "ads/display/DVAAdViewDelegate.h"
#include "ads/display/DVAViewController.h"
#include "ads/display/DVAWebView.h"

#include <memory>
#include <optional>

namespace platform {
class Button;
}

namespace ads {

class DVABrowserViewController;
class DVAAdView;

// The browser page's ad-view delegate: loads every http(s) navigation in place and counts followed
// links; each event refreshes the toolbar.
class DVABrowserAdViewDelegate final : public DVAAdViewDelegate {
public:
    explicit DVABrowserAdViewDelegate(DVABrowserViewController& controller);

    bool handlesClicks() const override { return false; }
    bool adViewDelegateAdViewShouldStartLoadWithRequestNavigationType(DVAAdView&, const platform::URLRequest&,
                                                                      platform::NavigationType) override;
    void adViewDidStartLoad(DVAAdView&) override;
    void adViewDidFinishLoad(DVAAdView&) override;
    void adViewDidFailLoadWithError(DVAAdView&, const platform::Error&) override;

private:
    platform::WeakPtr<DVABrowserViewController> m_controller;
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
    DVAAdView* adView() const { return m_adView.get(); }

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
    // Back and Forward as the history allows; "Loading" or Reload; "Open in Browser" while idle.
    void refreshToolbar();

    // The ad's statistics from the slot, when it still has an ad.
    std::shared_ptr<DVAStatisticDictionary> adStatistics() const;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void createAdViewAndToolbar();
    platform::Button& addToolbarButton(platform::View& toolbar, const char* title, const char* name,
                                       void (DVABrowserViewController::*action)());

    DVAWebView::PlatformWebViewFactory m_factory;
    platform::WeakPtr<DVAOpenerSlot> m_openerSlot;
    std::optional<platform::URL> m_URLToLoad;
    std::optional<platform::URL> m_referringURLToLoad;
    std::unique_ptr<DVABrowserAdViewDelegate> m_adViewDelegate;
    platform::WeakPtr<DVAAdView> m_adView;
    platform::WeakPtr<platform::Button> m_backButton;
    platform::WeakPtr<platform::Button> m_forwardButton;
    platform::WeakPtr<platform::Button> m_reloadButton;
    platform::WeakPtr<platform::Button> m_safariButton;
};

} // namespace ads
