/*
 * Builds the in-app browser: a root view that lays the page over a bottom toolbar, a controller
 * that makes page and toolbar at its first appearance, and an ad view delegate that writes
 * landing-page loads into the opener's statistics and refreshes the toolbar. A URL asked for
 * before the page exists is kept and loaded in viewWillAppear. Toolbar buttons run back, forward,
 * reload, open-in-browser and Done through pointer-to-member actions. refreshToolbar swaps Reload
 * for the spinner while loading, which changes the items BrowserRootView spreads. The page and
 * buttons are owned by the view tree and held here by pointer.
 */
#include "ads/display/DVABrowserViewController.h"

#include "ads/display/DVABrowserAdView.h"
#include "ads/foundation/DVAClocks.h"
#include "ads/foundation/DVADevice.h"
#include "ads/foundation/DVAStatisticDictionary.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <vector>

namespace ads {

namespace {

// The narrowest a toolbar item gets, whatever its title.
constexpr double kToolbarButtonWidth = 27.0;

// Lays the page out over the toolbar and spreads the toolbar's buttons, at whatever size the
// browser is shown.
class BrowserRootView final : public platform::View {
public:
    using View::View;

    // Holds both views weakly; layout does nothing until both are set and still alive.
    void setContent(platform::View& page, platform::View& toolbar, double toolbarHeight)
    {
        m_page = &page;
        m_toolbar = &toolbar;
        m_toolbarHeight = toolbarHeight;
        setNeedsLayout();
    }

    void layoutSubviews() override
    {
        View::layoutSubviews();
        auto* page = m_page.get();
        auto* toolbar = m_toolbar.get();
        if (!page || !toolbar)
            return;
        auto size = bounds().size;
        // The page runs one point into the toolbar, which sits one point below the bottom edge.
        page->setFrame({0, 0, size.width, size.height - m_toolbarHeight + 1.0});
        toolbar->setFrame({0, size.height - m_toolbarHeight + 1.0, size.width, m_toolbarHeight});
        // Each button as wide as its title needs, the room left spread evenly around them, as flexible
        // spaces between the items spread them, so "Open in Browser" shows whole on a narrow phone. A
        // hidden item (Reload or the spinner, whichever is not shown) takes no room.
        std::vector<platform::View*> buttons;
        // Reload and the spinner item swap visibility in refreshToolbar, so the visible items are
        // collected afresh at each layout.
        for (auto* item : toolbar->subviews()) {
            if (!item->isHidden())
                buttons.push_back(item);
        }
        std::vector<double> widths;
        double room = size.width;
        for (auto* button : buttons) {
            // Each width is at least kToolbarButtonWidth, so one-glyph titles still get that much.
            widths.push_back(std::max(kToolbarButtonWidth, button->intrinsicContentSize().width));
            room -= widths.back();
        }
        // With 320 points and items of 27, 27, 27, 120 and 40, room is 79 and the gap 15.8; the
        // first item starts at 7.9, half a gap from the edge. If the titles need more than the
        // width, the gap is zero.
        double gap = std::max(0.0, room) / static_cast<double>(buttons.size());
        double x = gap / 2;
        for (size_t index = 0; index < buttons.size(); ++index) {
            buttons[index]->setFrame({x, 0, widths[index], m_toolbarHeight});
            x += widths[index] + gap;
        }
    }

private:
    platform::WeakPtr<platform::View> m_page;
    platform::WeakPtr<platform::View> m_toolbar;
    // Used until setContent gives the height chosen for the device.
    double m_toolbarHeight{DVABrowserViewController::kToolbarHeight};
};

} // namespace

// Only a browser ad view leads back to its controller; any other ad view, or one whose controller
// is not a browser, gives null and the statistics are skipped.
DVABrowserViewController* DVABrowserAdViewDelegate::browserControllerForAdView(DVAAdView& adView)
{
    auto* browserAdView = dynamic_cast<DVABrowserAdView*>(&adView);
    return browserAdView ? browserAdView->browserViewController() : nullptr;
}

bool DVABrowserAdViewDelegate::adViewDelegateAdViewShouldStartLoadWithRequestNavigationType(
    DVAAdView& adView, const platform::URLRequest& request, platform::NavigationType type)
{
    auto* controller = browserControllerForAdView(adView);
    auto statistics = controller ? controller->adStatistics() : nullptr;
    // Only link clicks and form submissions count; any other navigation type does not.
    bool followed =
        type == platform::NavigationType::LinkClicked || type == platform::NavigationType::FormSubmitted;
    if (statistics && followed) {
        // http and https links are counted apart, as plpnc and plpsnc; any other scheme counts as
        // neither.
        if (DVAURLHasScheme(request.url(), "http"))
            statistics->incrementNumberForKeyShouldNotifyDelegate("plpnc", true);
        else if (DVAURLHasScheme(request.url(), "https"))
            statistics->incrementNumberForKeyShouldNotifyDelegate("plpsnc", true);
    }
    // The base delegate still decides whether the load goes ahead.
    return DVAAdViewDelegate::adViewDelegateAdViewShouldStartLoadWithRequestNavigationType(adView, request,
                                                                                           type);
}

void DVABrowserAdViewDelegate::adViewDidStartLoad(DVAAdView& adView)
{
    auto* controller = browserControllerForAdView(adView);
    auto statistics = controller ? controller->adStatistics() : nullptr;
    // Only the first start is stamped, so following links keeps the time the landing page began,
    // while each finish overwrites the end time.
    if (statistics && !statistics->objectForKeyedSubscript("tlanding_page_load_start"))
        statistics->setObjectForKeyShouldNotifyDelegate(DVAMonotonicMilliseconds(),
                                                        "tlanding_page_load_start", true);
    // The toolbar is refreshed after the base handling, reading the web view's loading and history
    // state as it now stands.
    DVAAdViewDelegate::adViewDidStartLoad(adView);
    if (controller)
        controller->refreshToolbar();
}

void DVABrowserAdViewDelegate::adViewDidFinishLoad(DVAAdView& adView)
{
    auto* controller = browserControllerForAdView(adView);
    if (auto statistics = controller ? controller->adStatistics() : nullptr)
        statistics->setObjectForKeyShouldNotifyDelegate(DVAMonotonicMilliseconds(), "tlanding_page_load_end",
                                                        true);
    DVAAdViewDelegate::adViewDidFinishLoad(adView);
    if (controller)
        controller->refreshToolbar();
}

void DVABrowserAdViewDelegate::adViewDidFailLoadWithError(DVAAdView& adView, const platform::Error& error)
{
    DVAAdViewDelegate::adViewDidFailLoadWithError(adView, error);
    if (auto* controller = browserControllerForAdView(adView))
        controller->refreshToolbar();
}

DVABrowserViewController::DVABrowserViewController(DVAWebView::PlatformWebViewFactory factory)
    : m_factory(std::move(factory))
{
}

DVABrowserViewController::~DVABrowserViewController()
{
    // The ad view lives in the view tree and may outlast this controller and the delegate it owns;
    // clearing the delegate stops calls into it.
    if (auto* adView = m_adView.get())
        adView->setDelegate(nullptr);
}

void DVABrowserViewController::setOpenerSlot(platform::WeakPtr<DVAOpenerSlot> slot)
{
    // Kept weakly; the controller's slot becomes the opener's slot, or none when the opener is
    // gone.
    m_openerSlot = slot;
    auto* openerSlot = m_openerSlot.get();
    setSlot(openerSlot ? openerSlot->slot() : nullptr);
}

std::shared_ptr<DVAStatisticDictionary> DVABrowserViewController::adStatistics() const
{
    // Null with no opener or a gone one; every statistics write checks for that.
    auto* slot = m_openerSlot.get();
    return slot ? slot->adStatistics() : nullptr;
}

void DVABrowserViewController::loadView()
{
    // Starts at the screen's bounds; its layout follows whatever size the view is then given.
    setView(std::make_unique<BrowserRootView>(platform::Screen::main().bounds()));
}

void DVABrowserViewController::viewDidLoad()
{
    DVAViewController::viewDidLoad();
    view().setBackgroundColor(platform::Color::whiteColor());
}

void DVABrowserViewController::viewWillAppear(bool animated)
{
    MAIN_THREAD_ONLY();
    DVAViewController::viewWillAppear(animated);
    // Page and toolbar are made at the first appearance that manages to make them; later
    // appearances only run the base handling.
    if (m_adView)
        return;
    createAdViewAndToolbar();
    // A URL asked for before the page existed is loaded now and then forgotten, so it loads once.
    if (m_URLToLoad) {
        loadReferringURL(m_URLToLoad, m_referringURLToLoad);
        m_URLToLoad.reset();
        m_referringURLToLoad.reset();
    }
    refreshToolbar();
}

void DVABrowserViewController::createAdViewAndToolbar()
{
    bool pad = platform::Device::current().userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
    // Phones in landscape get the compact toolbar and pads always the full one; the height is
    // chosen once, here.
    double toolbarHeight =
        !pad && DVADevice::sharedInstance().orientationLandscape() ? kCompactToolbarHeight : kToolbarHeight;
    auto adView = DVABrowserAdView::create(view().bounds(), m_factory);
    // Without a web view there is no page or toolbar, and refreshToolbar and the buttons' actions
    // then do nothing.
    if (!adView)
        return;
    adView->setViewController(this);
    // Its page is the landing page, not an ad: no debug menu.
    adView->setShowDebug(false);
    m_adViewDelegate = std::make_unique<DVABrowserAdViewDelegate>();
    // The slot is read again from the opener's, which may have changed since the browser was made.
    setOpenerSlot(m_openerSlot);
    adView->setDelegate(m_adViewDelegate.get());
    auto& page = view().addSubview(std::move(adView));
    // The view tree owns the page; the controller keeps only a pointer to it.
    m_adView = &page;
    observeInterfaceOrientation();

    auto toolbar = std::make_unique<platform::View>(platform::Rect{});
    toolbar->setBackgroundColor(platform::Color::fromWhite(0.97));
    auto& bar = view().addSubview(std::move(toolbar));
    // Added in this order, the items are spread left to right as Back, Forward, spinner, Reload,
    // Open in Browser and Done, with the spinner and Reload never shown together.
    m_backButton = &addToolbarButton(bar, "‹", "Back", &DVABrowserViewController::back);
    m_forwardButton = &addToolbarButton(bar, "›", "Forward", &DVABrowserViewController::forward);
    addSpinnerItem(bar);
    m_reloadButton = &addToolbarButton(bar, "↻", "Reload", &DVABrowserViewController::reload);
    m_safariButton =
        &addToolbarButton(bar, "Open in Browser", "Open in Browser", &DVABrowserViewController::openInSafari);
    addToolbarButton(bar, "Done", "Done", &DVABrowserViewController::doneButtonPressed);
    // Layout needs both views and the chosen height; laying out at once places them before any
    // page loads.
    static_cast<BrowserRootView&>(view()).setContent(page, bar, toolbarHeight);
    view().layoutIfNeeded();
}

void DVABrowserViewController::observeInterfaceOrientation()
{
    auto& application = platform::Application::shared();
    m_interfaceOrientation = application.statusBarOrientation();
    // The last orientation is kept so each change is passed on together with the one it came from.
    m_orientationObserver = platform::NotificationCenter::defaultCenter().addObserver(
        platform::ApplicationDidChangeStatusBarOrientationNotification, nullptr,
        [this](const platform::Notification&) {
            auto from = m_interfaceOrientation;
            m_interfaceOrientation = platform::Application::shared().statusBarOrientation();
            didRotateFromInterfaceOrientation(from);
        });
}

void DVABrowserViewController::didRotateFromInterfaceOrientation(platform::InterfaceOrientation)
{
    MAIN_THREAD_ONLY();
    // The page is handed the orientation now in force.
    if (auto* adView = m_adView.get())
        adView->didRotateToOrientation(platform::Application::shared().statusBarOrientation());
}

void DVABrowserViewController::addSpinnerItem(platform::View& toolbar)
{
    // Gray, not the white of a dark toolbar: white spokes would vanish on our light grey bar.
    auto spinner =
        std::make_unique<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::Gray);
    spinner->setAutoresizingMask(
        platform::AutoresizingMask::FlexibleLeftMargin | platform::AutoresizingMask::FlexibleRightMargin |
        platform::AutoresizingMask::FlexibleTopMargin | platform::AutoresizingMask::FlexibleBottomMargin);
    // The item starts as large as its spinner, so the flexible margins keep it centred as the slot grows.
    auto item = std::make_unique<platform::View>(spinner->frame());
    item->setAccessibilityLabel("Spinner");
    // Hidden until a load starts; refreshToolbar then shows it in Reload's place.
    item->setHidden(true);
    m_spinner = &item->addSubview(std::move(spinner));
    m_spinnerContainingButton = &toolbar.addSubview(std::move(item));
}

platform::Button& DVABrowserViewController::addToolbarButton(platform::View& toolbar, const char* title,
                                                             const char* name,
                                                             void (DVABrowserViewController::*action)())
{
    auto button = std::make_unique<platform::Button>(platform::Rect{});
    button->setTitle(title, platform::ControlState::Normal);
    button->setTitleColor(platform::Color::blackColor(), platform::ControlState::Normal);
    // Back and Forward with no page to go to, and Open in Browser while a page loads, look dimmed.
    button->setTitleColor(platform::Color::lightGrayColor(), platform::ControlState::Disabled);
    button->setAccessibilityLabel(name);
    // The lambda calls the given member on this controller when the button is touched up inside.
    button->addTarget(
        *this, [this, action](platform::Control&) { (this->*action)(); },
        platform::ControlEvents::TouchUpInside);
    return toolbar.addSubview(std::move(button));
}

void DVABrowserViewController::loadReferringURL(const std::optional<platform::URL>& url,
                                                const std::optional<platform::URL>& referringURL)
{
    MAIN_THREAD_ONLY();
    // With no URL nothing loads and any URL already waiting is kept.
    if (!url)
        return;
    auto* adView = m_adView.get();
    // Before the page exists the URL waits for viewWillAppear; a later call before then replaces
    // it.
    if (!adView) {
        m_URLToLoad = url;
        m_referringURLToLoad = referringURL;
        return;
    }
    platform::URLRequest request(*url);
    // Only the host: the landing page learns where the click came from, not the ad's own address.
    if (referringURL && !referringURL->host().empty())
        request.setValueForHTTPHeaderField(referringURL->host(), "Referer");
    adView->loadRequest(request);
}

void DVABrowserViewController::back()
{
    // Each history step does nothing without a page or without history in that direction.
    if (auto* adView = m_adView.get(); adView && adView->webView().canGoBack())
        adView->webView().goBack();
}

void DVABrowserViewController::forward()
{
    if (auto* adView = m_adView.get(); adView && adView->webView().canGoForward())
        adView->webView().goForward();
}

void DVABrowserViewController::stop()
{
    if (auto* adView = m_adView.get())
        adView->webView().stopLoading();
}

void DVABrowserViewController::reload()
{
    if (auto* adView = m_adView.get())
        adView->webView().reload();
}

void DVABrowserViewController::openInSafari()
{
    MAIN_THREAD_ONLY();
    auto* adView = m_adView.get();
    // The page now shown is what opens, not necessarily the landing URL first asked for; with no
    // URL or no opener nothing happens.
    auto url = adView ? adView->URL() : std::nullopt;
    auto opener = DVAMakeOpener();
    if (!url || !opener)
        return;
    opener->setViewController(this);
    opener->setSlot(m_openerSlot);
    // The person pressed the button: that is the touch the opener asks for.
    adView->setTouched(true);
    opener->setAdView(adView);
    opener->openApp(*url);
    if (auto statistics = adStatistics())
        statistics->setObjectForKeyShouldNotifyDelegate(true, "pcbo", true);
}

void DVABrowserViewController::doneButtonPressed()
{
    // Gives the screen back with no completion, which ends the slot's full-screen session.
    relinquishScreenWithCompletion({});
}

void DVABrowserViewController::refreshToolbar()
{
    auto* adView = m_adView.get();
    // The back button is set only together with the rest of the toolbar, so once it is set every
    // toolbar pointer is.
    if (!adView || !m_backButton)
        return;
    auto& webView = adView->webView();
    bool loading = webView.isLoading();
    m_backButton->setEnabled(webView.canGoBack());
    m_forwardButton->setEnabled(webView.canGoForward());
    // While a page loads the spinner turns in Reload's place.
    m_reloadButton->setHidden(loading);
    m_spinnerContainingButton->setHidden(!loading);
    if (loading)
        m_spinner->startAnimating();
    else
        m_spinner->stopAnimating();
    // The browser's view spreads the toolbar's items.
    view().setNeedsLayout();
    // Open in Browser is enabled only while no load is under way.
    m_safariButton->setEnabled(!loading);
}

} // namespace ads
