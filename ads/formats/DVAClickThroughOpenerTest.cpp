/*
 * Tests the click-through opener against a recording web-view factory, a fake URL launcher and a
 * key window with a plain root controller. Each test touches the ad view or leaves it untouched,
 * asks the opener to open something, then finishes animations and drains the main loop before
 * checking what was launched, presented, counted on the recording slot or sent back to the ad's
 * page. The fixture builds one loaded ad view and an opener bound to the slot and that view, and
 * cases that must not share confirmed addresses, store products or a counted touch call
 * useNewOpener again. The MRAID fixture places the ad in a banner on a 320×480 screen so expands
 * and resizes have a position to start from.
 */
#include "ads/formats/DVAClickThroughOpener.h"

#include "ads/display/DVAAdView.h"
#include "ads/display/DVABrowserViewController.h"
#include "ads/display/DVADisplayTestSupport.h"
#include "ads/display/DVAMRAIDResizeOverlayPresenter.h"
#include "ads/display/DVARecordingOpener.h"
#include "ads/display/DVAScriptPanel.h"
#include "ads/formats/DVAExpandedAdAppViewController.h"
#include "ads/formats/DVAFormatsRegistration.h"
#include "ads/formats/DVAScopedFormatsRegistration.h"
#include "ads/formats/DVAStoreKitProduct.h"
#include "ads/formats/DVASupplementalAdAppViewController.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/foundation/DVASettings.h"
#include "ads/loading/DVAAdTestSupport.h"
#include "platform/foundation/ValuesForTesting.h"
#include "platform/runloop/ManualClock.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/FakeStoreCatalog.h"
#include "platform/ui/Window.h"
#include "platform/web/WebView.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace ads {
namespace {

using Strings = std::vector<std::string>;

using platform::values_for_testing::url;

class DVAClickThroughOpenerTest : public testing::Test {
protected:
    DVAClickThroughOpenerTest()
    {
        // The launcher records every address and reports success, while the second function
        // answers whether a scheme has an application, so putting a scheme in m_unhandledSchemes
        // makes the desktop behave as if nothing opens it.
        platform::Application::shared().setURLLauncherForTesting(
            [this](const std::string& address) {
                m_launched.push_back(address);
                return true;
            },
            [this](const std::string& scheme) { return !m_unhandledSchemes.contains(scheme); });
        // A key window with a root controller gives the opener something to present over, because
        // topViewController falls back to the main window's root, and alerts and sheets are then
        // looked up on screen().
        m_window.setRootViewController(std::make_unique<platform::ViewController>());
        m_window.makeKeyAndVisible();
        // The page is loaded and its finish simulated so that later calls into the page are
        // recorded on m_factory.last(), which deepLinkAnswers and pageEvents read.
        m_adView->loadHTMLStringBaseURL("<p>ad</p>", url("https://ads.example.test/creative"));
        m_factory.last().simulateFinishLoad();
        useNewOpener();
    }
    ~DVAClickThroughOpenerTest() override
    {
        // The opener goes first and the loop drains afterwards, so deferred work it queued still
        // runs and, holding the opener weakly, finds it gone; the launcher is reset last so other
        // tests get the platform's own.
        m_opener.reset();
        platform::drainMainLoop();
        platform::Application::shared().setURLLauncherForTesting(nullptr);
    }

    DVAClickThroughOpener& useNewOpener()
    {
        // A fresh opener starts with no confirmed addresses, no store product and no counted
        // touch; the previous one is destroyed here, so a reference taken from an earlier call
        // must not be used after it.
        m_opener = std::make_unique<DVAClickThroughOpener>();
        m_opener->setSlot(&m_slot);
        m_opener->setAdView(m_adView.get());
        return *m_opener;
    }
    // What left the app once the run loop had its turn.
    const Strings& launched()
    {
        // Leaving the app happens after the current call returns, so a launch only shows once
        // queued work has run.
        platform::drainMainLoop();
        return m_launched;
    }
    platform::ViewController& screen() { return *m_window.rootViewController(); }
    platform::AlertController* alert()
    {
        // Presentations animate, and only once they are finished does presentedViewController
        // report the alert.
        platform::Animation::finishAllForTesting();
        return dynamic_cast<platform::AlertController*>(screen().presentedViewController());
    }
    void choose(const std::string& title)
    {
        auto* shown = alert();
        ASSERT_NE(shown, nullptr);
        // Every action with the matching title is chosen; when none matches, nothing is chosen and
        // the alert stays.
        for (auto* action : shown->actions()) {
            if (action->title() == title)
                shown->chooseAction(*action);
        }
        // Finishing the dismissal and draining lets a chosen confirmation reach the launcher
        // before the caller looks.
        platform::Animation::finishAllForTesting();
        platform::drainMainLoop();
    }
    // The "openDeepLink" answers the ad's page got after its first `skipped` calls, as
    // "<address> <result> <event id>".
    Strings deepLinkAnswers(size_t skipped)
    {
        platform::drainMainLoop();
        Strings answers;
        const auto& calls = m_factory.last().functionCalls();
        // Starting at `skipped` leaves out calls the page got before the case, such as those made
        // while it loaded; callers take functionCalls().size() just before the open.
        for (size_t index = skipped; index < calls.size(); ++index) {
            const auto& call = calls[index];
            if (call.arguments.at(0).stringValue() != "openDeepLink")
                continue;
            // Each answer dictionary holds the address as a key with its result, plus "event_id";
            // every other key gives one line, e.g. "tel:+15550100 1 7".
            for (const auto& [key, value] : *call.arguments.at(1).asDictionary()) {
                if (key != "event_id")
                    answers.push_back(key + " " + value.stringValue() + " " +
                                      call.arguments.at(1).asDictionary()->get("event_id")->stringValue());
            }
        }
        return answers;
    }

    DVAScopedFormatsRegistration m_registrations;
    platform::ScopedManualClock m_clock;
    // Settings changed by a test are scoped to it, so a confirmation table one test sets does not
    // reach the next.
    DVAScopedSettings m_settings;
    // The factory is declared before m_adView, which is made from it.
    DVARecordingWebViewFactory m_factory;
    Strings m_launched;
    // Schemes the desktop has no application for.
    std::set<std::string> m_unhandledSchemes;
    platform::Window m_window;
    // A 320×50 ad view at the origin whose web views come from m_factory; the MRAID fixture moves
    // it into its banner and leaves this pointer empty.
    std::unique_ptr<DVAAdView> m_adView = DVAAdView::create({0, 0, 320, 50}, {}, m_factory.factory());
    // The recording slot counts clicks and lists the calls the opener makes on it, in order.
    DVARecordingOpenerSlot m_slot;
    std::unique_ptr<DVAClickThroughOpener> m_opener;
};

TEST_F(DVAClickThroughOpenerTest, TheSDKsStartMakesItTheOpenerOfEveryAdView)
{
    // Scoped registrations restore the opener maker afterwards; registering null shows
    // DVAMakeOpener gives nothing until registerFormats installs the click-through opener.
    DVAScopedRegistrations registrations;
    DVARegisterOpenerMaker(nullptr);
    EXPECT_EQ(DVAMakeOpener(), nullptr);
    registerFormats();
    EXPECT_NE(dynamic_cast<DVAClickThroughOpener*>(DVAMakeOpener().get()), nullptr);
}

TEST_F(DVAClickThroughOpenerTest, BeforeTheUsersTouchNothingOpensAndAnOnProtectionHearsOfEachAttempt)
{
    // The fixture never touched the ad view, so every one of these attempts comes before the
    // user's touch.
    const std::vector<std::pair<const char*, std::function<void(DVAClickThroughOpener&)>>> attempts = {
        {"another app", [](auto& opener) { opener.openApp(url("https://landing.example.test/")); }},
        {"the browser",
         [](auto& opener) {
             opener.openBrowserToURLSupportedOrientations(url("https://landing.example.test/"), 30);
         }},
        {"a deep link",
         [](auto& opener) { opener.openAppLinkWithEventID(url("https://app.example.test/item"), "7"); }},
        {"a mail", [](auto& opener) { opener.openEmailComposer(url("mailto:a@example.test")); }},
        {"an expand",
         [](auto& opener) { opener.expandToWebAppWithSupportedOrientationsUsingCustomClose(30, false); }},
        {"the store",
         [](auto& opener) {
             opener.openInAppStoreWithProductIDFallbackURLShouldWaitForFetch(
                 "42", url("https://store.example.test/app/42"), false);
         }},
        {"a script's alert", [](auto& opener) { DVARunScriptAlertPanel(&opener, "t", "m", [] {}); }},
    };
    struct Protection {
        const char* name;
        std::shared_ptr<DVAAutoClickProtection> protection;
        size_t reportsPerAttempt;
    };
    // Only this protection is on and has a reporting address, whose {NAVIGATION_URL} placeholder
    // takes the navigation request's address, percent-encoded.
    auto reporting = std::make_shared<DVAAutoClickProtection>(DVAAutoClickProtection::initWithDictionary(
        {{"enable_protection", true},
         {"reporting_urls", platform::Array{"https://report.example.test/?u={NAVIGATION_URL}"}}}));
    // Each protection is paired with the number of reports one refused attempt should send: none
    // and a switched-off one report nothing, an enabled one reports once.
    const std::vector<Protection> protections = {
        {"none", nullptr, 0},
        {"switched off", std::make_shared<DVAAutoClickProtection>(false), 0},
        {"on", reporting, 1},
    };
    for (const auto& protection : protections) {
        for (const auto& [name, attempt] : attempts) {
            SCOPED_TRACE(std::string(protection.name) + ", " + name);
            // Tracking is scoped to each case, so pings count only this attempt.
            DVAScopedRecordingAdTracking tracking;
            auto& opener = useNewOpener();
            opener.setAutoClickProtection(protection.protection);
            // The navigation request is the address the report substitutes into its placeholder.
            opener.setNavigationRequest(platform::URLRequest(url("https://auto.example.test/")));
            attempt(opener);
            EXPECT_TRUE(launched().empty());
            // No attempt may even ask for confirmation or show the script panel's alert.
            EXPECT_EQ(alert(), nullptr);
            EXPECT_EQ(m_slot.clicks, 0);
            EXPECT_EQ(tracking->pings.size(), protection.reportsPerAttempt);
            // Guarded so pings[0] is never read when no report is expected.
            if (!tracking->pings.empty()) {
                EXPECT_EQ(tracking->pings[0],
                          "https://report.example.test/?u=https%3A%2F%2Fauto.example.test%2F");
            }
        }
    }
}

TEST_F(DVAClickThroughOpenerTest, ATouchedClickLeavesTheAppAfterItIsRecordedOnTheSlot)
{
    // One touch pays for this click; without it the open is refused as in the test above.
    m_adView->setTouched(true);
    m_opener->openApp(url("https://landing.example.test/"));
    EXPECT_TRUE(m_launched.empty()) << "the app is left after the current call";
    // The slot hears these three calls in this order during the open itself, before anything is
    // launched.
    EXPECT_EQ(m_slot.calls, (Strings{"adWillLeaveApplication", "willLeaveAppDueToClick", "pingClickURLs"}));
    EXPECT_EQ(m_slot.clicks, 1);
    EXPECT_TRUE(m_opener->didOpenAnotherApplication());
    // launched() drains the loop, and only then does the address reach the launcher.
    EXPECT_EQ(launched(), Strings{"https://landing.example.test/"});
}

// A page that asks for several opens after one tap has one click counted and pinged; the next tap pays for
// the next click.
TEST_F(DVAClickThroughOpenerTest, OneTouchCountsOneClickHoweverManyOpensFollowIt)
{
    // A single touch: the opener remembers the touch it counted, so the second and third opens
    // reuse it and add no click and no ping.
    m_adView->setTouched(true);
    for (auto* address : {"https://landing.example.test/1", "https://landing.example.test/2",
                          "https://landing.example.test/3"})
        m_opener->openApp(url(address));
    EXPECT_EQ(m_slot.clicks, 1);
    EXPECT_EQ(std::ranges::count(m_slot.calls, "pingClickURLs"), 1);

    // A new touch gives the ad view a new touch number, which pays for one more click.
    m_adView->setTouched(true);
    m_opener->openApp(url("https://landing.example.test/4"));
    EXPECT_EQ(m_slot.clicks, 2);
    EXPECT_EQ(std::ranges::count(m_slot.calls, "pingClickURLs"), 2);
}

// One in-app browser at a time: a landing page the ad asks for while one is shown, even for a touch of
// its own, is refused and said.
TEST_F(DVAClickThroughOpenerTest, ALandingPageOpensNoSecondBrowserOverTheFirst)
{
    // Browser web views come from the recording factory for the test's length.
    platform::WebView::setFactoryForTesting(m_factory.factory());
    std::vector<std::string> logged;
    DVALogger::sharedInstance().setLineWriter([&](const std::string& line) { logged.push_back(line); });
    // Counts browser controllers along the whole chain of presentations from the root, so a second
    // browser presented over the first would make it two.
    auto browsers = [&] {
        platform::Animation::finishAllForTesting();
        platform::drainMainLoop();
        int shown = 0;
        for (auto* controller = screen().presentedViewController(); controller;
             controller = controller->presentedViewController())
            shown += dynamic_cast<DVABrowserViewController*>(controller) ? 1 : 0;
        return shown;
    };
    m_adView->setTouched(true);
    m_opener->openBrowserToURLSupportedOrientations(url("https://landing.example.test/1"), 30);
    EXPECT_EQ(browsers(), 1);
    m_adView->setTouched(true);
    m_opener->openBrowserToURLSupportedOrientations(url("https://landing.example.test/2"), 30);
    // The second page is refused although it came with a new touch: still one browser and one
    // click, and the refusal is logged once.
    EXPECT_EQ(browsers(), 1);
    EXPECT_EQ(m_slot.clicks, 1);
    // Waiting lets the logger's pending lines reach the lambda before it is detached and `logged`
    // is read.
    DVALogger::sharedInstance().waitForLogging();
    DVALogger::sharedInstance().setLineWriter({});
    EXPECT_EQ(logged.size(), 1u);
    EXPECT_NE(logged.at(0).find("the in-app browser is already open"), std::string::npos);

    auto* browser = dynamic_cast<DVABrowserViewController*>(screen().presentedViewController());
    ASSERT_TRUE(browser);
    // Closing the browser frees the one slot, so the next touched landing page opens a browser
    // again.
    browser->doneButtonPressed();
    EXPECT_EQ(browsers(), 0);
    m_adView->setTouched(true);
    m_opener->openBrowserToURLSupportedOrientations(url("https://landing.example.test/3"), 30);
    EXPECT_EQ(browsers(), 1);
    platform::WebView::setFactoryForTesting(nullptr);
}

TEST_F(DVAClickThroughOpenerTest, CallsOpenOnlyOnceThePersonConfirmsThem)
{
    // `table` is the server's confirmation table (absent means the built-in one), `button` the
    // confirm title expected (absent means no alert), and `number` the alert's message.
    struct Case {
        const char* address;
        std::optional<platform::Dictionary> table;
        std::optional<std::string> button;
        std::string number = "+15550100";
    };
    // The built-in table confirms "tel" with "Call" in any case of the scheme; a server table
    // replaces it, and its "Tel" key still matches "tel"; an empty table confirms nothing; an
    // https address never asks.
    const std::vector<Case> cases = {
        {"tel:+15550100", std::nullopt, "Call"},
        {"TEL:+15550100", std::nullopt, "Call"},
        {"tel:+15550100", platform::Dictionary{{"Tel", "Dial"}}, "Dial"},
        {"tel:+15550100", platform::Dictionary{}, std::nullopt},
        {"https://landing.example.test/", std::nullopt, std::nullopt},
    };
    // Each case's opener is new and has counted no touch, so this one touch lets each case's first
    // open through.
    m_adView->setTouched(true);
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.address);
        m_launched.clear();
        auto& opener = useNewOpener();
        // Setting or removing the object per case keeps an earlier case's table from leaking into
        // a case that expects the built-in one.
        if (testCase.table)
            DVASetSettingsObject("clickthrough_confirm_schemes", *testCase.table);
        else
            DVARemoveSettingsObject("clickthrough_confirm_schemes");
        opener.openApp(url(testCase.address));
        if (!testCase.button) {
            EXPECT_EQ(alert(), nullptr);
            EXPECT_EQ(launched(), Strings{testCase.address});
            continue;
        }
        ASSERT_NE(alert(), nullptr);
        // The alert shows the address without its scheme.
        EXPECT_EQ(alert()->message(), testCase.number);
        Strings titles;
        for (auto* action : alert()->actions())
            titles.push_back(action->title());
        EXPECT_EQ(titles, (Strings{*testCase.button, "Cancel"}));
        EXPECT_TRUE(launched().empty());

        // Cancel opens nothing and confirms nothing, so the same address asks again next time.
        choose("Cancel");
        EXPECT_TRUE(launched().empty());
        // Each ask comes with a touch of its own: a touch opens one thing.
        m_adView->setTouched(true);
        opener.openApp(url(testCase.address));
        choose(*testCase.button);
        EXPECT_EQ(launched(), Strings{testCase.address});
        m_adView->setTouched(true);
        opener.openApp(url(testCase.address));
        // The confirmed address is remembered as text in the opener, so this open skips the alert.
        EXPECT_EQ(alert(), nullptr) << "a confirmed address opens without asking again";
        EXPECT_EQ(launched(), (Strings{testCase.address, testCase.address}));
    }
}

TEST_F(DVAClickThroughOpenerTest, ADeepLinkTellsThePageWhetherItOpened)
{
    // `touched` sets the ad view's touch, `hasHandler` whether the scheme has an application here,
    // `launches` whether something should leave the app.
    struct Case {
        const char* name;
        const char* address;
        bool touched;
        bool hasHandler;
        bool launches;
    };
    const std::vector<Case> cases = {
        // A web deep link may open only as a universal link, and no application here claims one.
        {"a web address", "https://app.example.test/item", true, true, false},
        {"an app's address", "tel:+15550100", true, true, true},
        {"an app's address nothing handles", "tel:+15550100", true, false, false},
        {"an app's address before the touch", "tel:+15550100", false, true, false},
        {"about", "about:blank", true, true, false},
        {"a file", "file:///etc/passwd", true, true, false},
        {"a script", "javascript:alert(1)", true, true, false},
    };
    // Calls open without the confirming alert, which other tests cover.
    m_settings.set("clickthrough_confirm_schemes", platform::Dictionary{});
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        m_launched.clear();
        m_unhandledSchemes.clear();
        // Marks only this case's scheme as having no application.
        if (!testCase.hasHandler)
            m_unhandledSchemes.insert(url(testCase.address).scheme());
        // Taken before the open so the answers of earlier cases are left out.
        size_t callsBefore = m_factory.last().functionCalls().size();
        m_adView->setTouched(testCase.touched);
        useNewOpener().openAppLinkWithEventID(url(testCase.address), "7");
        EXPECT_EQ(launched().size(), testCase.launches ? 1u : 0u);
        // Every case gets exactly one answer, with result 1 when something launched and 0
        // otherwise, followed by the event id it was asked with.
        EXPECT_EQ(deepLinkAnswers(callsBefore),
                  Strings{url(testCase.address).absoluteString() + (testCase.launches ? " 1 7" : " 0 7")});
        EXPECT_EQ(m_opener->didOpenAnotherApplication(), testCase.launches)
            << "the app hears it is left only when something opens";
    }
}

TEST_F(DVAClickThroughOpenerTest, MailGoesToTheDesktopsMailProgramWithOnlyTheComposersFields)
{
    m_adView->setTouched(true);
    // The attach field is dropped and only the composer's fields go through: cc, with its "@"
    // percent-encoded, and subject; the recipient stays in the path.
    m_opener->openEmailComposer(url("mailto:a@example.test?attach=/etc/passwd&subject=Hi&cc=b@example.test"));
    // The sms address opens nothing, so the one click counted is the mail's.
    m_opener->openSmsComposer(url("sms:+15550100?body=Hi"));
    EXPECT_EQ(launched(), Strings{"mailto:a@example.test?cc=b%40example.test&subject=Hi"})
        << "no device sends text messages";
    EXPECT_EQ(m_slot.clicks, 1);
}

TEST_F(DVAClickThroughOpenerTest, WithoutAMailProgramAMailOpensNothingAndIsNoClick)
{
    // With no application for mailto, neither the composer route nor a plain openApp of a mailto
    // address leaves the app.
    m_unhandledSchemes = {"mailto"};
    m_adView->setTouched(true);
    m_opener->openEmailComposer(url("mailto:a@example.test?subject=Hi"));
    m_opener->openApp(url("mailto:a@example.test"));
    EXPECT_EQ(launched(), Strings{});
    EXPECT_EQ(m_slot.clicks, 0);
    // The app never hears it is left, since nothing opened.
    EXPECT_FALSE(m_opener->didOpenAnotherApplication());
}

TEST_F(DVAClickThroughOpenerTest, WithNoStoreAStoreClickOpensItsFallback)
{
    // `prefetched` puts product 42 in the ad view's cache before the click, `usedBefore` marks it
    // used by an earlier click, and `launched` is what should open.
    struct Case {
        const char* name;
        bool waitForFetch;
        bool prefetched;
        bool usedBefore;
        Strings launched;
    };
    const std::string fallback = "https://store.example.test/app/42";
    // Without a store every load fails, so waiting, opening at once and a prefetched product all
    // end at the fallback; a product another click used opens nothing.
    const std::vector<Case> cases = {
        {"waiting for the load", true, false, false, {fallback}},
        {"opening at once", false, false, false, {fallback}},
        {"a prefetched product", true, true, false, {fallback}},
        {"a product another click used", true, true, true, {}},
    };
    // One touch for all cases; each case's new opener has counted none yet.
    m_adView->setTouched(true);
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        m_launched.clear();
        m_slot.clicks = 0;
        // Cleared per case so a product cached by an earlier case cannot be taken by this one.
        m_adView->cachedStoreKitProducts().clear();
        auto& opener = useNewOpener();
        if (testCase.prefetched) {
            auto product = DVAStoreKitProduct::initWithProductID(42);
            if (testCase.usedBefore)
                product->setUsed();
            m_adView->cachedStoreKitProducts()["42"] = product;
        }
        opener.openInAppStoreWithProductIDFallbackURLShouldWaitForFetch("42", url(fallback),
                                                                        testCase.waitForFetch);
        // Every case, even one whose product was already used, leaves the cache empty.
        EXPECT_TRUE(m_adView->cachedStoreKitProducts().empty()) << "a click takes the prefetched product";
        EXPECT_EQ(launched(), testCase.launched);
        // The click is counted only when the fallback opens, so a case that launches nothing
        // counts none.
        EXPECT_EQ(m_slot.clicks, static_cast<int>(testCase.launched.size())) << "only the fallback counts";
    }
}

TEST_F(DVAClickThroughOpenerTest, WithAStoreAStoreClickShowsTheSheetAndCountsOnceItIsShown)
{
    // The fake catalog gives product 42 a store to load from, so the sheet shows instead of the
    // fallback.
    platform::ScopedFakeStoreCatalog store;
    store->products[42] = {42, "Tonal Phrases", "Example Publisher"};
    m_adView->setTouched(true);
    for (bool waitForFetch : {true, false}) {
        SCOPED_TRACE(waitForFetch ? "waiting for the load" : "opening at once");
        m_slot.clicks = 0;
        useNewOpener().openInAppStoreWithProductIDFallbackURLShouldWaitForFetch(
            "42", url("https://store.example.test/app/42"), waitForFetch);
        // Before the loop drains, only a sheet opened at once is presented; one waiting for its
        // product is not yet.
        platform::Animation::finishAllForTesting();
        EXPECT_EQ(screen().presentedViewController() != nullptr, !waitForFetch)
            << "a sheet waiting for its product shows once it loaded";
        platform::drainMainLoop();
        platform::Animation::finishAllForTesting();
        platform::drainMainLoop();
        // After draining, both ways end with the loaded product's sheet on screen and exactly one
        // click.
        auto* sheet = dynamic_cast<platform::StoreProductViewController*>(screen().presentedViewController());
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->product()->name, "Tonal Phrases");
        EXPECT_EQ(m_slot.clicks, 1);
        EXPECT_EQ(launched(), Strings{}) << "no fallback";
        // Finishing the sheet dismisses it, leaving the screen free for the next case.
        sheet->delegate()->productViewControllerDidFinish(*sheet);
        platform::Animation::finishAllForTesting();
        platform::drainMainLoop();
        EXPECT_EQ(screen().presentedViewController(), nullptr);
    }
}

TEST_F(DVAClickThroughOpenerTest, APrefetchKeepsTheProductAndTellsThePageHowItsLoadEnded)
{
    size_t callsBefore = m_factory.last().functionCalls().size();
    // The product is cached under its id at once, before its load completes.
    m_opener->fetchInAppStoreWithProductIDRequestID("42", "r1");
    ASSERT_TRUE(m_adView->cachedStoreKitProducts().contains("42"));
    platform::drainMainLoop();
    const auto& calls = m_factory.last().functionCalls();
    // Once the loop drains, the page gets exactly one "in_app_store" call reporting
    // fetch_completed with the request id it asked with.
    ASSERT_EQ(calls.size(), callsBefore + 1);
    EXPECT_EQ(calls.back().arguments.at(0).stringValue(), "in_app_store");
    EXPECT_EQ(calls.back().arguments.at(1),
              platform::Value(platform::Dictionary{
                  {"action", "fetch_completed"}, {"result", int64_t{0}}, {"request_id", "r1"}}));

    // Forty more prefetches without a request id; the cache stops at
    // kMaximumCachedStoreKitProducts however many were asked for.
    for (int index = 0; index < 40; ++index)
        m_opener->fetchInAppStoreWithProductIDRequestID(std::to_string(index), std::nullopt);
    EXPECT_EQ(m_adView->cachedStoreKitProducts().size(), DVAAdView::kMaximumCachedStoreKitProducts);
}

// The ad in its banner at (0, 300) of the window's screen, touched, as MRAID creatives expand and
// resize from it.
class DVAClickThroughOpenerMRAIDTest : public DVAClickThroughOpenerTest {
protected:
    DVAClickThroughOpenerMRAIDTest()
    {
        // A 320×480 screen with the banner at (0, 300) gives resize offsets a window position to
        // be measured from.
        screen().view().setFrame({0, 0, 320, 480});
        m_banner =
            &screen().view().addSubview(std::make_unique<platform::View>(platform::Rect(0, 300, 320, 50)));
        // Moving the ad view into the banner leaves m_adView empty; m_placed points at it where it
        // now lives.
        m_placed = &static_cast<DVAAdView&>(m_banner->addSubview(std::move(m_adView)));
        m_placed->setTouched(true);
        m_placed->setViewController(&screen());
        // The ad view and the opener both take the root as their controller, so presentations go
        // over screen().
        m_opener->setViewController(&screen());
    }
    // The page's SDK events since the last look, with the state or size they carry.
    Strings pageEvents()
    {
        platform::Animation::finishAllForTesting();
        platform::drainMainLoop();
        Strings events;
        const auto& calls = m_factory.last().functionCalls();
        // m_eventsSeen moves past every call read, so each call is reported once across successive
        // looks.
        for (; m_eventsSeen < calls.size(); ++m_eventsSeen) {
            const auto& call = calls[m_eventsSeen];
            std::string event = call.arguments.at(0).stringValue();
            const auto* parameters = call.arguments.at(1).asDictionary();
            for (const char* key : {"state", "width", "height"}) {
                const auto* value = parameters ? parameters->get(key) : nullptr;
                // String values are added as they are, others by their description, e.g.
                // "onSizeChanged 300 100".
                if (value)
                    event += " " + (value->asString() ? *value->asString() : value->description());
            }
            events.push_back(event);
        }
        return events;
    }
    platform::ViewController* presented()
    {
        platform::Animation::finishAllForTesting();
        platform::drainMainLoop();
        return screen().presentedViewController();
    }

    platform::View* m_banner{nullptr};
    DVAAdView* m_placed{nullptr};
    size_t m_eventsSeen{0};
};

TEST_F(DVAClickThroughOpenerMRAIDTest, AnExpandShowsTheAdsOwnViewFullScreenAndClosesBack)
{
    // Drops the calls made while the page loaded, so the next look sees only the expand's.
    pageEvents();
    m_opener->expandToWebAppWithSupportedOrientationsUsingCustomClose(30, false);
    auto* expanded = dynamic_cast<DVAExpandedAdAppViewController*>(presented());
    ASSERT_TRUE(expanded);
    // The ad's own view now sits in the expanded controller's view, not a copy.
    EXPECT_EQ(m_placed->superview(), &expanded->view());
    EXPECT_EQ(pageEvents(), (Strings{"expanding", "onStateChanged expanded"}));
    EXPECT_EQ(m_slot.clicks, 1);

    // A second expand, or a resize, while the ad is full screen does nothing.
    m_opener->setViewController(expanded);
    m_opener->expandToWebAppWithSupportedOrientationsUsingCustomClose(30, false);
    m_opener->openWebAppWithResizeProperties(DVAMRAIDResizeProperties{.width = 300, .height = 100});
    EXPECT_EQ(presented(), expanded);
    EXPECT_EQ(expanded->presentedViewController(), nullptr);
    EXPECT_EQ(pageEvents(), Strings{});
    EXPECT_EQ(m_slot.clicks, 1);

    // Closing puts the view back in its banner, and the page hears it collapsed and is back in its
    // default state.
    expanded->closeButtonPressed();
    EXPECT_EQ(presented(), nullptr);
    EXPECT_EQ(m_placed->superview(), m_banner);
    EXPECT_EQ(pageEvents(), (Strings{"collapsed", "onStateChanged default"}));
}

TEST_F(DVAClickThroughOpenerMRAIDTest, AnExpandForOrientationsTheAppDoesNotShowIsRefused)
{
    // A mask of 0 names no orientation, so both the expand and the web app are refused before any
    // presentation.
    m_opener->expandToWebAppWithSupportedOrientationsUsingCustomClose(0, false);
    m_opener->openWebAppSupportedOrientationsUsingCustomClose(url("https://ads.example.test/app"), 0, false);
    EXPECT_EQ(presented(), nullptr);
    // The slot hears the expand error once per refused open, with this message.
    const std::string error = std::string("error expand: ") + DVADMSGOpener::kExpandBeforeInteractionMessage;
    EXPECT_EQ(m_slot.calls, (Strings{error, error}));
    EXPECT_EQ(m_slot.clicks, 0);
}

TEST_F(DVAClickThroughOpenerMRAIDTest, AResizePlacesTheAdRelativeToTheBannerAndResizesAgainInPlace)
{
    pageEvents();
    // Offsets are measured from the banner at (0, 300): x 0 + 10 = 10, y 300 - 50 = 250, giving
    // (10, 250, 300, 100) in window coordinates.
    m_opener->openWebAppWithResizeProperties(DVAMRAIDResizeProperties{
        .width = 300,
        .height = 100,
        .offsetX = 10,
        .offsetY = -50,
        .customClosePosition = DVAMRAIDResizeProperties::CustomClosePosition::BottomLeft});
    platform::Animation::finishAllForTesting();
    platform::drainMainLoop();
    // A resize also presents the ad through an expanded controller, now driven by the MRAID resize
    // presenter instead of covering the screen.
    auto* resized = dynamic_cast<DVAExpandedAdAppViewController*>(m_placed->viewController());
    ASSERT_TRUE(resized);
    auto* presenter = dynamic_cast<DVAMRAIDResizeOverlayPresenter*>(resized->presenter());
    ASSERT_TRUE(presenter);
    EXPECT_EQ(m_placed->superview(), &resized->view());
    // Converting to a null view gives the window's coordinates.
    EXPECT_EQ(resized->view().convertRectToView(resized->view().bounds(), nullptr),
              platform::Rect(10, 250, 300, 100));
    EXPECT_EQ(resized->customClosePosition(), DVAMRAIDResizeProperties::CustomClosePosition::BottomLeft);
    EXPECT_EQ(pageEvents(), (Strings{"onStateChanged resized", "onSizeChanged 300 100"}));
    EXPECT_EQ(m_slot.clicks, 1);

    // The resized ad is on top now: a new size takes effect where it is.
    m_opener->setViewController(resized);
    // From the banner again: x 0, y 300 - 100 = 200, size 320×150.
    m_opener->openWebAppWithResizeProperties(
        DVAMRAIDResizeProperties{.width = 320, .height = 150, .offsetX = 0, .offsetY = -100});
    platform::Animation::finishAllForTesting();
    platform::drainMainLoop();
    EXPECT_EQ(m_placed->viewController(), resized);
    EXPECT_EQ(resized->view().convertRectToView(resized->view().bounds(), nullptr),
              platform::Rect(0, 200, 320, 150));
    EXPECT_EQ(pageEvents(), (Strings{"onStateChanged resized", "onSizeChanged 320 150"}));

    // Closing returns the view to the banner at its original 320×50 frame, and the page hears only
    // that it is back in its default state.
    resized->closeButtonPressed();
    platform::Animation::finishAllForTesting();
    platform::drainMainLoop();
    EXPECT_EQ(m_placed->superview(), m_banner);
    EXPECT_EQ(m_placed->frame(), platform::Rect(0, 0, 320, 50));
    EXPECT_EQ(pageEvents(), (Strings{"onStateChanged default"}));
}

TEST_F(DVAClickThroughOpenerMRAIDTest, AResizeThatDoesNotFitShowsNothingAndCountsNoClick)
{
    // 2000×2000 cannot fit the 320×480 screen, so the ad stays in its banner under the root
    // controller and no click counts.
    m_opener->openWebAppWithResizeProperties(DVAMRAIDResizeProperties{.width = 2000, .height = 2000});
    platform::Animation::finishAllForTesting();
    platform::drainMainLoop();
    EXPECT_EQ(m_placed->superview(), m_banner);
    EXPECT_EQ(m_placed->viewController(), &screen());
    EXPECT_EQ(m_slot.clicks, 0);
}

TEST_F(DVAClickThroughOpenerMRAIDTest, AWebAppOpensInItsOwnAdViewAndCountsTheClickAtItsAddress)
{
    // The overlay's web views come from the recording factory, so m_factory.last() is the page the
    // web app opened.
    platform::WebView::setFactoryForTesting(m_factory.factory());
    struct Case {
        const char* name;
        std::function<void(DVAClickThroughOpener&)> open;
        std::string loaded;
    };
    // The address the page loaded, or the base address of its HTML.
    auto loadedAddress = [](const platform::RecordingWebView& page) -> std::string {
        if (!page.requestLoads().empty())
            return page.requestLoads().back().url().absoluteString();
        if (!page.htmlLoads().empty() && page.htmlLoads().back().baseURL)
            return page.htmlLoads().back().baseURL->absoluteString();
        return "nothing";
    };
    // The address case loads a request, the HTML case loads markup with its base address, and each
    // overlay's page is checked for the one it was given.
    const std::vector<Case> cases = {
        {"address",
         [](auto& opener) {
             opener.openWebAppSupportedOrientationsUsingCustomClose(url("https://ads.example.test/app"), 30,
                                                                    true);
         },
         "https://ads.example.test/app"},
        {"HTML",
         [](auto& opener) {
             opener.openWebAppWithHTMLBaseURLSupportedOrientationsUsingCustomClose(
                 "<p>app</p>", url("https://ads.example.test/"), 30, false);
         },
         "https://ads.example.test/"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        m_slot.clicks = 0;
        // Each open follows a tap of its own: one touch counts one click.
        m_placed->setTouched(true);
        testCase.open(*m_opener);
        auto* overlay = dynamic_cast<DVASupplementalAdAppViewController*>(presented());
        ASSERT_TRUE(overlay);
        ASSERT_TRUE(overlay->adView());
        // The overlay's ad view is a new one whose controller is the overlay, leaving the banner's
        // ad view in place.
        EXPECT_NE(overlay->adView(), m_placed) << "a page of its own";
        EXPECT_EQ(overlay->adView()->viewController(), overlay);
        EXPECT_EQ(loadedAddress(m_factory.last()), testCase.loaded);
        EXPECT_EQ(m_slot.clicks, 1);
        // Closing dismisses the overlay before the next case opens its own.
        overlay->closeButtonPressed();
        EXPECT_EQ(presented(), nullptr);
    }
    platform::WebView::setFactoryForTesting(nullptr);
}

} // namespace
} // namespace ads
