/*
 * Drives the in-app browser through a recording web-view factory, a manual clock, a recording
 * opener slot and a real window whose root controller presents it. The fixture holds the shared
 * state every test relies on, and present() builds and shows a browser the way the opener does.
 * Tests then simulate loads, failures and navigations on the last web view the factory made, and
 * read the slot's statistics only after draining the main loop. Because the window, the status bar
 * orientation and the device idiom are process-wide, the fixture's destructor dismisses any
 * browser, drains, and puts the orientation back to Portrait before the next test.
 */
#include "ads/display/DVABrowserViewController.h"

#include "ads/display/DVABrowserAdView.h"
#include "ads/display/DVADisplayTestSupport.h"
#include "ads/display/DVAFullScreenTestSupport.h"
#include "ads/display/DVARecordingOpener.h"
#include "ads/display/DVAWebKitWebView.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/foundation/DVAStatisticDictionary.h"
#include "platform/foundation/ValuesForTesting.h"
#include "platform/runloop/ManualClock.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImagePixels.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace ads {
namespace {

using platform::NavigationType;
using Strings = std::vector<std::string>;

using platform::values_for_testing::url;

// Hands out recording openers that all append to the same caller-owned list, so a test can see
// what "Open in Browser" asked to open.
class RecordingOpenerMaker final : public DVAOpenerMaker {
public:
    explicit RecordingOpenerMaker(Strings& opened) : m_opened(opened) {}
    std::unique_ptr<DVAOpener> makeOpener() override
    {
        return std::make_unique<DVARecordingOpener>(m_opened);
    }

private:
    // Borrowed from the test body; the list must outlive every opener this maker creates.
    Strings& m_opened;
};

class DVABrowserViewControllerTest : public testing::Test {
protected:
    DVABrowserViewControllerTest()
    {
        // A root controller is needed so a browser has something to be presented from.
        m_window.setRootViewController(std::make_unique<platform::ViewController>());
        m_window.makeKeyAndVisible();
        // Each test starts with an empty statistics dictionary, so counts read later come only
        // from that test.
        m_slot.statistics = DVAStatisticDictionary::create();
        // The recording slot reports m_owner as its owner, which is the slot the browser reads
        // back and whose full-screen session m_screenEvents watches.
        m_slot.owner = m_owner;
    }
    ~DVABrowserViewControllerTest() override
    {
        // Tests that do not press Done leave the browser presented; dismissing it here keeps one
        // test's browser from staying on screen into the next test.
        if (m_window.rootViewController()->presentedViewController())
            m_window.rootViewController()->dismissViewControllerAnimated(false);
        // Runs work still queued by the dismissal before the members, the window among them, are
        // destroyed.
        platform::drainMainLoop();
        // Several tests turn the status bar, so this global state is reset rather than left for
        // the next test.
        platform::Application::shared().setStatusBarOrientation(platform::InterfaceOrientation::Portrait);
    }

    // A browser for the landing page, presented as the opener presents it.
    DVABrowserViewController& present(std::optional<platform::URL> referrer = std::nullopt)
    {
        // Made shared, the way the opener makes it; the caller keeps the returned reference only
        // while the browser stays presented.
        auto browser = std::make_shared<DVABrowserViewController>(m_factory.factory());
        browser->setOpenerSlot(&m_slot);
        browser->loadReferringURL(url("https://landing.example.test/page"), referrer);
        browser->presentFromViewController(m_window.rootViewController(), {});
        // Ends the presentation animation at once, so the browser has appeared and made its page
        // view before the test goes on.
        platform::Animation::finishAllForTesting();
        return *browser;
    }
    // The web view made most recently, which is the browser's page only until another ad view is
    // created.
    platform::RecordingWebView& page() { return m_factory.last(); }
    std::optional<platform::Value> statistic(std::string_view key)
    {
        // Lets work posted by the events just simulated run before the dictionary is read, so a
        // missing key means nothing was recorded.
        platform::drainMainLoop();
        return m_slot.statistics->objectForKeyedSubscript(key);
    }

    // Declaration order fixes teardown: members are destroyed bottom-up, so the window goes first
    // and the registrations and settings are undone last, after everything that used them.
    DVAScopedRegistrations m_registrations;
    platform::ScopedManualClock m_clock;
    DVAScopedSettings m_settings;
    DVARecordingWebViewFactory m_factory;
    std::shared_ptr<DVASlot> m_owner{DVASlot::initWithoutAdView()};
    // Built from *m_owner, so it must be declared after m_owner.
    DVAScreenEventRecorder m_screenEvents{*m_owner};
    DVARecordingOpenerSlot m_slot;
    platform::Window m_window;
};

TEST_F(DVABrowserViewControllerTest, TheLandingPageLoadsOnceShownWithOnlyTheReferrersHost)
{
    // Shown without setOpenerSlot: loading and the referrer need no slot.
    auto browser = std::make_unique<DVABrowserViewController>(m_factory.factory());
    // This first address is replaced by the next call before anything loads, so it must never
    // reach the page.
    browser->loadReferringURL(url("https://first.example.test/"), std::nullopt);
    browser->loadReferringURL(url("https://landing.example.test/page"),
                              url("https://ads.example.test/creative/42?adurl=secret"));
    // The factory's list stays empty because the page view is made only when the browser first
    // appears.
    EXPECT_TRUE(m_factory.made.empty()) << "nothing is made before the browser shows";
    m_window.rootViewController()->presentViewController(std::move(browser), false);
    platform::Animation::finishAllForTesting();
    ASSERT_EQ(page().requestLoads().size(), 1u) << "only the last address loads";
    const auto& request = page().requestLoads()[0];
    EXPECT_EQ(request.url().absoluteString(), "https://landing.example.test/page");
    // The path and query of the referring address are dropped; only "ads.example.test" is sent.
    EXPECT_EQ(request.valueForHTTPHeaderField("Referer"), "ads.example.test");
}

TEST_F(DVABrowserViewControllerTest, TheToolbarIsLowerOnAPhoneInLandscape)
{
    struct Case {
        platform::UserInterfaceIdiom idiom;
        platform::InterfaceOrientation orientation;
        double toolbarHeight;
    };
    // Only a phone in landscape gets the compact 30-point toolbar; a pad stays at 44 whatever the
    // orientation.
    const std::vector<Case> cases = {
        {platform::UserInterfaceIdiom::Phone, platform::InterfaceOrientation::Portrait, 44},
        {platform::UserInterfaceIdiom::Phone, platform::InterfaceOrientation::LandscapeLeft, 30},
        {platform::UserInterfaceIdiom::Pad, platform::InterfaceOrientation::LandscapeRight, 44},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.toolbarHeight);
        platform::Device::current().setUserInterfaceIdiom(testCase.idiom);
        platform::Application::shared().setStatusBarOrientation(testCase.orientation);
        // A fresh browser for each case, because the toolbar height is read from the idiom and
        // orientation set just above.
        auto& browser = present();
        browser.view().layoutIfNeeded();
        double height = browser.view().bounds().size.height;
        ASSERT_NE(browser.adView(), nullptr);
        // The page view overlaps the toolbar by one point: in a 480-high view with a 44-point
        // toolbar it is 480 - 44 + 1 = 437 high.
        EXPECT_EQ(browser.adView()->frame().size.height, height - testCase.toolbarHeight + 1);
        // Dismissed and drained so the next case presents from an empty root controller.
        m_window.rootViewController()->dismissViewControllerAnimated(false);
        platform::drainMainLoop();
    }
}

// On the narrowest phone the toolbar's titles show whole, side by side, inside the screen.
TEST_F(DVABrowserViewControllerTest, EveryToolbarButtonFitsItsTitleOnANarrowPhone)
{
    auto& browser = present();
    for (double width : {320.0, 375.0}) {
        SCOPED_TRACE(width);
        // 320 and 375 points wide at 568 high, the narrowest phone widths the layout has to fit.
        browser.view().setFrame({0, 0, width, 568});
        browser.view().layoutIfNeeded();
        std::vector<platform::View*> buttons;
        // Buttons are gathered from the subviews of the browser's direct subviews, that is, from
        // the toolbar row.
        for (auto* view : browser.view().subviews()) {
            for (auto* item : view->subviews()) {
                if (dynamic_cast<platform::Button*>(item))
                    buttons.push_back(item);
            }
        }
        // Back, Forward, Reload, "Open in Browser" and Done; while idle the spinner item is not
        // shown, so it is not counted.
        ASSERT_EQ(buttons.size(), 5u);
        // Buttons are checked in subview order: each has to start at or after the previous one's
        // right edge, the first at or after zero.
        double previousEnd = 0;
        for (auto* button : buttons) {
            SCOPED_TRACE(button->accessibilityLabel());
            EXPECT_GE(button->frame().size.width, button->intrinsicContentSize().width);
            EXPECT_GE(button->frame().origin.x, previousEnd);
            previousEnd = button->frame().origin.x + button->frame().size.width;
        }
        // The last button's right edge has to lie inside the screen width.
        EXPECT_LE(previousEnd, width);
    }
}

TEST_F(DVABrowserViewControllerTest, FollowedLinksAndPageLoadsCountInTheAdsStatistics)
{
    auto& browser = present();
    auto* adView = browser.adView();
    ASSERT_NE(adView, nullptr);
    page().simulateStartLoad(url("https://landing.example.test/page"));
    m_clock.advance(std::chrono::milliseconds(40));
    // The 40 ms clock advance puts the first end strictly after the first start.
    page().simulateFinishLoad();
    auto firstStart = statistic("tlanding_page_load_start");
    auto firstEnd = statistic("tlanding_page_load_end");
    ASSERT_TRUE(firstStart && firstEnd);

    struct Navigation {
        const char* to;
        NavigationType type;
    };
    // Six navigations of different kinds, all of which must load in place; between them the counts
    // end up at two for https and one for http.
    const std::vector<Navigation> navigations = {
        {"https://landing.example.test/a", NavigationType::LinkClicked},
        {"http://landing.example.test/b", NavigationType::LinkClicked},
        {"https://landing.example.test/form", NavigationType::FormSubmitted},
        {"https://landing.example.test/c", NavigationType::BackForward},
        {"https://landing.example.test/d", NavigationType::Reload},
        {"https://landing.example.test/e", NavigationType::Other},
    };
    // The page is marked touched before the links are followed.
    adView->setTouched(true);
    for (const auto& navigation : navigations) {
        SCOPED_TRACE(navigation.to);
        EXPECT_TRUE(page().simulateNavigation(
            {.request = platform::URLRequest(url(navigation.to)), .navigationType = navigation.type}))
            << "every page loads in the browser";
    }
    EXPECT_EQ(statistic("plpsnc"), platform::Value(int64_t{2}));
    EXPECT_EQ(statistic("plpnc"), platform::Value(int64_t{1}));
    // The slot's click count stays zero, since the browser's delegate reports that it does not
    // handle clicks.
    EXPECT_EQ(m_slot.clicks, 0) << "nothing in the browser is an ad click";

    // Advancing the clock again makes the second end time larger than the first one, so the test
    // can tell it was written again.
    m_clock.advance(std::chrono::milliseconds(40));
    page().simulateStartLoad(url("https://landing.example.test/a"));
    page().simulateFinishLoad();
    EXPECT_EQ(statistic("tlanding_page_load_start"), firstStart) << "the first page's start is kept";
    EXPECT_GT(statistic("tlanding_page_load_end")->doubleValue(), firstEnd->doubleValue());
}

TEST_F(DVABrowserViewControllerTest, OpenInBrowserLeavesThroughTheOpenerAndDoneGivesTheScreenBack)
{
    Strings opened;
    // Registered before present(), so "Open in Browser" goes through this recording maker.
    DVARegisterOpenerMaker(std::make_shared<RecordingOpenerMaker>(opened));
    auto& browser = present();
    // The page has to finish loading first, since "Open in Browser" is enabled only while nothing
    // is loading.
    page().simulateStartLoad(url("https://landing.example.test/page"));
    page().simulateFinishLoad();
    browser.openInSafari();
    EXPECT_EQ(opened, Strings{"app https://landing.example.test/page"});
    EXPECT_EQ(statistic("pcbo"), platform::Value(true));

    // Presenting the browser posts will-present into the slot's full-screen session, and nothing
    // more happens until Done.
    EXPECT_EQ(m_screenEvents.log, (Strings{"posted will-present", "will-present"}))
        << "the browser covers the app in its slot's full-screen session";
    EXPECT_FALSE(browser.adView()->showDebug()) << "a landing page has no debug menu";

    browser.doneButtonPressed();
    platform::Animation::finishAllForTesting();
    platform::drainMainLoop();
    EXPECT_EQ(m_window.rootViewController()->presentedViewController(), nullptr);
    // After Done the log matches a complete full-screen session, so the browser ends the session
    // it joined.
    EXPECT_EQ(m_screenEvents.log, kDVAWholeFullScreenSession);
}

// The indicator inside the toolbar's spinner item.
platform::ActivityIndicatorView* spinnerIn(platform::View* item)
{
    // The spinner item holds exactly one subview, the indicator; anything else gives null.
    if (!item || item->subviewCount() != 1)
        return nullptr;
    return dynamic_cast<platform::ActivityIndicatorView*>(item->subviews()[0]);
}

// The first direct subview of the toolbar with this accessibility label; null when there is none
// or when it is not a Button.
platform::Button* toolbarButton(platform::View& toolbar, std::string_view label)
{
    for (auto* item : toolbar.subviews()) {
        if (item->accessibilityLabel() == label)
            return dynamic_cast<platform::Button*>(item);
    }
    return nullptr;
}

// While a page loads, a turning spinner takes Reload's place between Forward and "Open in Browser";
// once it has loaded, or failed, Reload is back and the spinner stops.
TEST_F(DVABrowserViewControllerTest, TheToolbarShowsATurningSpinnerInReloadsPlaceWhileAPageLoads)
{
    present();
    EXPECT_NE(m_window.viewWithAccessibilityLabel("Reload"), nullptr);
    EXPECT_EQ(m_window.viewWithAccessibilityLabel("Spinner"), nullptr);
    // The same checks run once for a page that finishes and once for a page that fails, since
    // either one has to end the loading state.
    const std::vector<std::function<void()>> endings = {
        [&] { page().simulateFinishLoad(); },
        [&] { page().simulateFailLoad(platform::Error("test", 1, "offline")); },
    };
    for (size_t index = 0; index < endings.size(); ++index) {
        SCOPED_TRACE(index == 0 ? "finished" : "failed");
        page().simulateStartLoad(url("https://landing.example.test/page"));
        platform::drainMainLoop();
        auto* item = m_window.viewWithAccessibilityLabel("Spinner");
        auto* spinner = spinnerIn(item);
        ASSERT_NE(spinner, nullptr);
        EXPECT_EQ(m_window.viewWithAccessibilityLabel("Reload"), nullptr);
        EXPECT_TRUE(spinner->isAnimating());
        // The indicator is 20 by 20 and sits in the middle of its slot.
        EXPECT_EQ(spinner->frame().size, (platform::Size{20, 20}));
        EXPECT_EQ(spinner->center(), item->bounds().center()) << "centred in its slot";
        auto* forward = toolbarButton(*item->superview(), "Forward");
        auto* safari = toolbarButton(*item->superview(), "Open in Browser");
        ASSERT_TRUE(forward && safari);
        // The spinner's slot lies between Forward's right edge and the left edge of "Open in
        // Browser".
        EXPECT_GE(item->frame().minX(), forward->frame().maxX());
        EXPECT_LE(item->frame().maxX(), safari->frame().minX());
        EXPECT_FALSE(safari->isEnabled());

        // Two renders 100 ms apart on the manual clock have to differ in their pixels, which shows
        // the spinner is animated by the clock and not merely shown.
        auto before = platform::Renderer::renderToImage(*spinner);
        m_clock.advance(std::chrono::milliseconds(100));
        auto after = platform::Renderer::renderToImage(*spinner);
        EXPECT_NE(platform::premultipliedRGBAPixels(*before), platform::premultipliedRGBAPixels(*after))
            << "it turns";

        endings[index]();
        platform::drainMainLoop();
        EXPECT_EQ(m_window.viewWithAccessibilityLabel("Spinner"), nullptr);
        auto* reload = m_window.viewWithAccessibilityLabel("Reload");
        ASSERT_NE(reload, nullptr);
        // item was removed from the toolbar, but its frame can still be read and is compared with
        // Reload's new frame.
        EXPECT_EQ(reload->frame(), item->frame()) << "Reload comes back to the same slot";
        EXPECT_FALSE(spinner->isAnimating());
        EXPECT_TRUE(safari->isEnabled());
    }
}

TEST_F(DVABrowserViewControllerTest, ToolbarButtonsThatCannotActLookDimmed)
{
    present();
    auto* done = m_window.viewWithAccessibilityLabel("Done");
    ASSERT_NE(done, nullptr);
    auto& toolbar = *done->superview();
    // A button counts as enabled exactly when its title is black; the lambda checks that match and
    // returns true when the title is not black.
    auto looksDimmed = [&](std::string_view label) {
        auto* button = toolbarButton(toolbar, label);
        EXPECT_NE(button, nullptr) << label;
        if (!button)
            return false;
        EXPECT_EQ(button->isEnabled(), button->titleLabel().textColor() == platform::Color::blackColor())
            << label << " shows whether it can act";
        return button->titleLabel().textColor() != platform::Color::blackColor();
    };
    // Done can always act.
    EXPECT_FALSE(looksDimmed("Done"));

    page().simulateStartLoad(url("https://landing.example.test/page"));
    platform::drainMainLoop();
    // The page has no history to go back or forward in.
    EXPECT_TRUE(looksDimmed("Back"));
    EXPECT_TRUE(looksDimmed("Forward"));
    EXPECT_TRUE(looksDimmed("Open in Browser")) << "while the page loads";

    // Back stays dimmed after the load too, since one page gives no history.
    page().simulateFinishLoad();
    platform::drainMainLoop();
    EXPECT_FALSE(looksDimmed("Open in Browser"));
    EXPECT_TRUE(looksDimmed("Back"));
}

// True when any user script in the page's configuration mentions a viewport.
bool hasViewportScript(const platform::RecordingWebView& page)
{
    const auto& scripts = page.configuration().userScripts;
    return std::any_of(scripts.begin(), scripts.end(), [](const platform::UserScript& script) {
        return script.source.string().find("viewport") != std::string::npos;
    });
}

// An ad's page is pinned to its view's width; a landing page keeps its own viewport, so its reader may
// zoom it.
TEST_F(DVABrowserViewControllerTest, ThePageViewFindsEveryDataKindAndLetsThePageKeepItsViewport)
{
    // Chooses the full web engine ("wk") for the views made after this point.
    m_settings.set("wv_class", "wk");
    auto& browser = present();
    auto* adView = browser.adView();
    ASSERT_NE(adView, nullptr);
    // Every data-detector bit is set, so the page finds every kind of data.
    EXPECT_EQ(adView->configuration().dataDetectorType(), std::numeric_limits<uint64_t>::max());
    EXPECT_TRUE(adView->configuration().scalesPageToFit());
    ASSERT_NE(dynamic_cast<DVAWebKitWebView*>(&adView->webView()), nullptr) << "the full engine, as set";
    ASSERT_EQ(page().requestLoads().size(), 1u);
    EXPECT_FALSE(hasViewportScript(page()));

    // Making this ordinary ad view replaces page() with its web view, so the next checks look at
    // the ad's page, not the browser's.
    auto adsView = DVAAdView::create({0, 0, 320, 50}, {}, m_factory.factory());
    adsView->loadRequest(platform::URLRequest(url("https://ads.example.test/creative")));
    EXPECT_TRUE(hasViewportScript(page())) << "an ad's view under the same settings pins its viewport";
    EXPECT_FALSE(page().configuration().scalesPageToFit);

    // Either engine asks the platform to fit a wide page to the view.
    for (const char* engine : {"wk", "ui"}) {
        SCOPED_TRACE(engine);
        m_settings.set("wv_class", engine);
        // Each new page view becomes page(), so each engine's configuration is read from the view
        // just made.
        auto browserPage = DVABrowserAdView::create({0, 0, 320, 480}, m_factory.factory());
        ASSERT_NE(browserPage, nullptr);
        EXPECT_TRUE(page().configuration().scalesPageToFit);
    }
}

TEST_F(DVABrowserViewControllerTest, ThePageViewTakesOnlyABrowserAsItsController)
{
    auto adView = DVABrowserAdView::create({0, 0, 320, 480}, m_factory.factory());
    ASSERT_NE(adView, nullptr);
    DVAAdView& asAdView = *adView;
    auto browser = std::make_shared<DVABrowserViewController>(m_factory.factory());
    auto fullScreenAd = std::make_shared<DVAViewController>();
    platform::ViewController plain;

    // setViewController is called through the DVAAdView reference, so the page view's override
    // decides what it keeps; a full-screen ad controller and a plain controller are both refused.
    asAdView.setViewController(fullScreenAd.get());
    asAdView.setViewController(&plain);
    EXPECT_EQ(adView->viewController(), nullptr);
    EXPECT_EQ(adView->browserViewController(), nullptr);

    asAdView.setViewController(browser.get());
    EXPECT_EQ(adView->browserViewController(), browser.get());
    // Once a browser is set, no later controller, null included, takes its place.
    for (platform::ViewController* other :
         std::vector<platform::ViewController*>{fullScreenAd.get(), &plain, nullptr})
        asAdView.setViewController(other);
    EXPECT_EQ(adView->viewController(), browser.get()) << "the browser stays";
}

// The delegate counts and times only for a browser it finds through the page view; on any other ad
// view it does what every ad-view delegate does.
TEST_F(DVABrowserViewControllerTest, WithoutABrowserBehindThePageTheDelegateOnlyDoesTheCommonHandling)
{
    // Never presented: the delegate has to rely only on the ad view's controller, not on an
    // appearance.
    auto browser = std::make_shared<DVABrowserViewController>(m_factory.factory());
    browser->setOpenerSlot(&m_slot);
    auto fullScreenAd = std::make_shared<DVAViewController>();
    const platform::Rect frame{0, 0, 320, 480};
    struct Case {
        const char* name;
        std::function<std::unique_ptr<DVAAdView>()> make;
        platform::ViewController* controller;
    };
    // One case has the wrong kind of view with the right controller, the other the right kind of
    // view with the wrong controller; neither leads the delegate to a browser.
    const std::vector<Case> cases = {
        {"an ad's view shown by a browser", [&] { return DVAAdView::create(frame, {}, m_factory.factory()); },
         browser.get()},
        {"a page view shown by another controller",
         [&] { return DVABrowserAdView::create(frame, m_factory.factory()); }, fullScreenAd.get()},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto made = testCase.make();
        ASSERT_NE(made, nullptr);
        auto& adView = *made;
        auto& page = m_factory.last();
        adView.setViewController(testCase.controller);
        adView.setTouched(true);
        DVABrowserAdViewDelegate delegate;
        adView.setDelegate(&delegate);

        EXPECT_TRUE(
            page.simulateNavigation({.request = platform::URLRequest(url("https://landing.example.test/a")),
                                     .navigationType = NavigationType::LinkClicked}));
        // A file address is refused even though a browser is nearby, which is part of the handling
        // every ad-view delegate does.
        EXPECT_FALSE(page.simulateNavigation({.request = platform::URLRequest(url("file:///etc/passwd")),
                                              .navigationType = NavigationType::LinkClicked}));
        page.simulateStartLoad(url("https://landing.example.test/a"));
        page.simulateFinishLoad();
        // Portrait, the orientation the fixture's destructor leaves for each following test.
        EXPECT_EQ(adView.orientation(), platform::InterfaceOrientation::Portrait)
            << "the page was told its orientation when it finished";
        // Nothing is counted or timed without a browser behind the page.
        for (const char* key : {"plpsnc", "tlanding_page_load_start", "tlanding_page_load_end"})
            EXPECT_FALSE(statistic(key)) << key;
    }
}

TEST_F(DVABrowserViewControllerTest, FirstAppearanceReadsTheSlotAgainFromTheOpenersSlot)
{
    DVARecordingOpenerSlot openerSlot;
    auto browser = std::make_shared<DVABrowserViewController>(m_factory.factory());
    // The opener slot has no owner yet, so the browser's slot stays null until it is read again.
    browser->setOpenerSlot(&openerSlot);
    EXPECT_EQ(browser->slot(), nullptr);
    // Set after setOpenerSlot but before the browser appears, so only a read on first appearance
    // can find it.
    openerSlot.owner = m_owner;
    m_window.rootViewController()->presentViewController(browser, false);
    platform::Animation::finishAllForTesting();
    ASSERT_NE(browser->adView(), nullptr);
    EXPECT_EQ(browser->slot(), m_owner);
}

TEST_F(DVABrowserViewControllerTest, ThePageHearsTheInterfaceTurnWhileTheBrowserLives)
{
    auto& browser = present();
    ASSERT_NE(browser.adView(), nullptr);
    for (auto orientation :
         {platform::InterfaceOrientation::LandscapeRight, platform::InterfaceOrientation::Portrait}) {
        // Changing the status bar's orientation is the signal the browser listens to, and its page
        // view should take the new value straight away.
        platform::Application::shared().setStatusBarOrientation(orientation);
        EXPECT_EQ(browser.adView()->orientation(), orientation);
    }
    // Done dismisses and frees the browser, after which its orientation observer must no longer
    // fire.
    browser.doneButtonPressed();
    platform::Animation::finishAllForTesting();
    platform::drainMainLoop();
    ASSERT_EQ(m_window.rootViewController()->presentedViewController(), nullptr);
    // The browser is gone; a later turn must not reach it.
    platform::Application::shared().setStatusBarOrientation(platform::InterfaceOrientation::LandscapeLeft);
}

} // namespace
} // namespace ads
