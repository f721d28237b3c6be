/*
 * Exercises DVAAdView through a recording web-view factory, a manual clock and scoped settings.
 * Together these let each test drive page loads, navigations and time by hand. The fixture builds
 * a 320x50 ad view whose delegate records every callback as a string. Work the ad view posts only
 * runs when platform::drainMainLoop is called, so many checks come after a drain. Tests that move
 * the ad view into a view tree hand it back to m_adView so that the fixture's destructor tears it
 * down.
 */
#include "ads/display/DVAAdView.h"

#include "ads/display/DVAAdViewDelegate.h"
#include "ads/display/DVABrowserAdView.h"
#include "ads/display/DVADebugOptionsViewController.h"
#include "ads/display/DVADisplayTestSupport.h"
#include "ads/display/DVAFullScreenTestSupport.h"
#include "ads/display/DVARecordingOpener.h"
#include "ads/display/DVATwoFingersLongPressGestureRecognizer.h"
#include "ads/display/DVAWiggleGestureRecognizer.h"
#include "ads/foundation/DVANetwork.h"
#include "ads/foundation/DVASDKVersion.h"
#include "ads/loading/DVASlot.h"
#include "ads/loading/DVASlotTestSupport.h"
#include "platform/foundation/ValuesForTesting.h"
#include "platform/net/URLError.h"
#include "platform/runloop/ManualClock.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "platform/web/ScriptOnlyWebView.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace ads {
namespace {

using platform::values_for_testing::url;

// Each callback becomes one string, so a test can compare the whole sequence; a failure carries
// the error's code and description.
class RecordingAdViewDelegate : public platform::Weakable, public DVAAdViewEventDelegate {
public:
    void adViewWebProcessDidTerminate(DVAAdView&) override { events.push_back("terminated"); }
    void adViewDidStartLoad(DVAAdView&) override { events.push_back("start"); }
    void adViewDidFinishLoad(DVAAdView&) override { events.push_back("finish"); }
    void adViewDidFailLoadWithError(DVAAdView&, const platform::Error& error) override
    {
        events.push_back("fail " + std::to_string(error.code()) + " " + error.localizedDescription());
    }
    std::vector<std::string> events;
};

class DVAAdViewTest : public testing::Test {
protected:
    DVAAdViewTest()
    {
        m_adView = DVAAdView::create({0, 0, 320, 50}, {}, m_factory.factory());
        m_adView->setDelegate(&m_delegate);
    }
    // The ad view goes first and the loop is drained before the clock, settings and factory
    // members are destroyed, so work posted during teardown still finds them.
    ~DVAAdViewTest() override
    {
        m_adView.reset();
        platform::drainMainLoop();
    }

    // The most recently made web view from the factory.
    platform::RecordingWebView& page() { return m_factory.last(); }
    void finishLoad()
    {
        page().simulateFinishLoad();
        platform::drainMainLoop();
    }
    // The names of the ZEVA_ReceiveMessage calls the page got, in order.
    std::vector<std::string> deliveredEvents()
    {
        std::vector<std::string> names;
        for (const auto& call : page().functionCalls()) {
            EXPECT_EQ(call.functionPath, "ZEVA_ReceiveMessage");
            names.push_back(call.arguments.at(0).stringValue());
        }
        return names;
    }
    std::shared_ptr<const DVAAd> content(std::string html,
                                         std::string_view base = "https://ads.example.test/creative")
    {
        return DVAMakeHTMLAd(std::move(html), base);
    }

    platform::ScopedManualClock m_clock;
    DVAScopedSettings m_settings;
    DVARecordingWebViewFactory m_factory;
    RecordingAdViewDelegate m_delegate;
    std::unique_ptr<DVAAdView> m_adView;
};

TEST_F(DVAAdViewTest, EventsWaitForTheLoadedPageAndArriveInOrderTwentyAtMost)
{
    m_adView->setAd(content("<p>ad</p>"));
    // Twenty-five events are sent before the page has loaded; only kMaximumQueuedEvents of them
    // are kept, and the expectation below shows these are the first twenty, with the last five
    // dropped.
    for (int index = 0; index < 25; ++index)
        m_adView->dispatchSDKEventParameters("event" + std::to_string(index), std::nullopt);
    platform::drainMainLoop();
    // Nothing reaches the page before its load finishes, even after a drain.
    EXPECT_TRUE(page().functionCalls().empty());
    EXPECT_EQ(m_adView->queuedEventCount(), DVAAdView::kMaximumQueuedEvents);

    finishLoad();
    std::vector<std::string> expected;
    for (int index = 0; index < 20; ++index)
        expected.push_back("event" + std::to_string(index));
    EXPECT_EQ(deliveredEvents(), expected);

    // Once the page has loaded, an event is delivered after the next drain instead of being
    // queued.
    m_adView->dispatchSDKEventParameters("afterLoad", std::nullopt);
    platform::drainMainLoop();
    expected.push_back("afterLoad");
    EXPECT_EQ(deliveredEvents(), expected);
    EXPECT_EQ(m_delegate.events, std::vector<std::string>{"finish"});
}

TEST_F(DVAAdViewTest, ANewPageCancelsWhatWasQueuedOrPostedForTheOldOne)
{
    m_adView->setAd(content("<p>one</p>"));
    m_adView->dispatchSDKEventParameters("queuedForOne", std::nullopt);
    finishLoad();
    m_adView->dispatchSDKEventParameters("postedForOne", std::nullopt);
    m_adView->executeJavaScriptAsynchronouslyFromString("one();");
    // Setting a new ad drops the event and script posted for the first page. The request loaded
    // next drops queuedForTwo in the same way, so only the event delivered at the first finish is
    // recorded.
    m_adView->setAd(content("<p>two</p>"));
    m_adView->dispatchSDKEventParameters("queuedForTwo", std::nullopt);
    m_adView->loadRequest(platform::URLRequest(url("https://ads.example.test/three")));
    finishLoad();
    EXPECT_EQ(deliveredEvents(), std::vector<std::string>{"queuedForOne"});
    EXPECT_TRUE(page().evaluatedScripts().empty());
}

TEST_F(DVAAdViewTest, EventParametersCarryVersionAndDeviceUnlessTheCallerGivesThem)
{
    m_adView->setAd(content("<p>ad</p>"));
    finishLoad();
    m_adView->dispatchSDKEventParameters("plain", std::nullopt);
    // Version and device are added only when the caller gives no parameters; a caller's dictionary
    // keeps its own version and its other keys.
    m_adView->dispatchSDKEventParameters("own", platform::Dictionary{{"version", "mine"}, {"x", 1}});
    platform::drainMainLoop();
    ASSERT_EQ(page().functionCalls().size(), 2u);
    const auto& plain = *page().functionCalls()[0].arguments.at(1).asDictionary();
    EXPECT_EQ(plain.valueForKey("version").stringValue(), kDVASDKVersion);
    EXPECT_TRUE(plain.get("device"));
    const auto& own = *page().functionCalls()[1].arguments.at(1).asDictionary();
    EXPECT_EQ(own.valueForKey("version").stringValue(), "mine");
    EXPECT_EQ(own.valueForKey("x").integerValue(), 1);
}

TEST_F(DVAAdViewTest, OrientationIsToldOncePerChangeWithItsAngle)
{
    m_adView->setAd(content("<p>ad</p>"));
    finishLoad();
    m_adView->didRotateToOrientation(platform::InterfaceOrientation::LandscapeRight);
    // Repeating the current orientation evaluates no script. The forced rotation gives -90 along
    // with an orientationchange event. Unknown evaluates nothing, which leaves two scripts in all.
    m_adView->didRotateToOrientation(platform::InterfaceOrientation::LandscapeRight);
    m_adView->forceRotateHTMLToOrientation(platform::InterfaceOrientation::LandscapeLeft);
    m_adView->didRotateToOrientation(platform::InterfaceOrientation::Unknown);
    platform::drainMainLoop();
    const auto& scripts = page().evaluatedScripts();
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_EQ(scripts[0], "window.__defineGetter__('orientation',function(){return 90;});");
    EXPECT_TRUE(scripts[1].starts_with("window.__defineGetter__('orientation',function(){return -90;});"));
    EXPECT_NE(scripts[1].find("orientationchange"), std::string::npos);
}

TEST_F(DVAAdViewTest, TheScriptDelaySettingHoldsScriptsBackOnTheClock)
{
    // A delay of 0.5 seconds: at 499 ms the script is still held, and it runs once the clock
    // reaches 500 ms.
    m_settings.set("dvas:js_async_delay_time", 0.5);
    m_adView->setAd(content("<p>ad</p>"));
    finishLoad();
    m_adView->executeJavaScriptAsynchronouslyFromString("late();");
    m_clock.advance(std::chrono::milliseconds(499));
    platform::drainMainLoop();
    EXPECT_TRUE(page().evaluatedScripts().empty());
    m_clock.advance(std::chrono::milliseconds(1));
    platform::drainMainLoop();
    EXPECT_EQ(page().evaluatedScripts(), std::vector<std::string>{"late();"});
}

TEST_F(DVAAdViewTest, LoadFailuresReachTheDelegateButCancelledOnesOnlyWhenAsked)
{
    auto cancelled = platform::makeURLError(platform::URLErrorCode::Cancelled);
    // With the setting at its default, a cancelled load failure is not passed to the delegate.
    page().simulateFailLoad(cancelled);
    EXPECT_TRUE(m_delegate.events.empty());
    m_settings.set("use_cancelled_url_error", true);
    page().simulateFailLoad(cancelled);
    EXPECT_EQ(m_delegate.events.size(), 1u);

    m_delegate.events.clear();
    // A web process termination is reported twice, first as a termination and then as a load
    // failure.
    page().simulateProcessTermination();
    EXPECT_EQ(m_delegate.events,
              (std::vector<std::string>{"terminated", "fail 11 Web view content process did terminate."}));
}

// A page that floods the app with navigations and messages (here dmsg navigations, as hidden frames
// re-pointed every tick make them) has the excess refused, then its web process ended, which the
// delegate hears as a crash: the ad fails. A page within the budget loses nothing, and the next ad's page
// in the same view has a budget of its own.
TEST_F(DVAAdViewTest, APageThatFloodsTheAppIsEndedAsACrashedOne)
{
    m_adView->setAd(content("<p>flood</p>"));
    finishLoad();
    m_delegate.events.clear();
    auto navigate = [&](int index) {
        return page().simulateNavigation(
            {.request = platform::URLRequest(url("dmsg://doruva/flood?n=" + std::to_string(index)))});
    };
    int passed = 0;
    // All 1000 navigations arrive with no time passing, so only the burst is allowed through.
    for (int index = 0; index < 1000; ++index)
        passed += navigate(index);
    EXPECT_EQ(passed, int(DVAPageTrafficBudget::kBurst)) << "the burst reaches the delegate, no more";
    // The process is ended once, not once per refused navigation.
    EXPECT_EQ(std::ranges::count(page().calls(), "terminateWebContentProcess"), 1);
    platform::drainMainLoop();
    EXPECT_EQ(m_delegate.events,
              (std::vector<std::string>{"terminated", "fail 11 Web view content process did terminate."}));

    // The next ad's page, at a steady pace well within the budget, keeps every navigation.
    m_delegate.events.clear();
    // Ten seconds pass before the next ad, and each of its navigations comes 20 ms after the last,
    // which is 50 per second; all 1000 pass and no second termination happens.
    m_clock.advance(std::chrono::seconds(10));
    m_adView->setAd(content("<p>calm</p>"));
    finishLoad();
    int allowed = 0;
    for (int index = 0; index < 1000; ++index) {
        m_clock.advance(std::chrono::milliseconds(20));
        allowed +=
            page().simulateNavigation({.request = platform::URLRequest(
                                           url("https://ads.example.test/frame#" + std::to_string(index)))});
    }
    EXPECT_EQ(allowed, 1000);
    EXPECT_EQ(std::ranges::count(page().calls(), "terminateWebContentProcess"), 1);

    // A flood from a later ad in the same view is ended as well: each ad's page counts from nothing.
    for (int index = 0; index < 1000; ++index)
        navigate(index);
    EXPECT_EQ(std::ranges::count(page().calls(), "terminateWebContentProcess"), 2);
}

TEST_F(DVAAdViewTest, CreativesLoadOnlyWithAnHttpBase)
{
    struct Case {
        const char* base;
        // Empty means the HTML was loaded with no base URL: file:, data: and app schemes are
        // stripped, while http and https are kept as given.
        std::optional<std::string> loadedBase;
    };
    for (const auto& testCase :
         std::vector<Case>{{"https://ads.example.test/a", "https://ads.example.test/a"},
                           {"http://ads.example.test/a", "http://ads.example.test/a"},
                           {"file:///etc/passwd", std::nullopt},
                           {"data:text/html,x", std::nullopt},
                           {"myapp://x", std::nullopt}}) {
        SCOPED_TRACE(testCase.base);
        m_adView->setAd(content("<p>ad</p>", testCase.base));
        // The HTML load that this setAd made.
        auto loaded = page().htmlLoads().back().baseURL;
        EXPECT_EQ(loaded ? std::optional(loaded->absoluteString()) : std::nullopt, testCase.loadedBase);
    }
}

TEST_F(DVAAdViewTest, AFluidAdViewTellsTheFinishedLoadOnceItsFrameIsBack)
{
    // The full engine learns its content size after the load finishes.
    DVAWebViewConfiguration configuration;
    // The "wk" key selects the full engine.
    configuration.setWebViewClassKey("wk");
    m_adView = DVAAdView::create({0, 0, 320, 50}, configuration, m_factory.factory());
    m_adView->setDelegate(&m_delegate);
    m_adView->setIsFluidAdView(true);
    m_adView->setAd(content("<p>ad</p>"));
    page().simulateFinishLoad();
    // Right after the finish, the web view is one point high and the delegate has heard nothing.
    EXPECT_EQ(m_adView->webView().frame().height(), 1);
    EXPECT_TRUE(m_delegate.events.empty());
    // After 20 ms and a drain, the web view fills the ad view's bounds and only then is the finish
    // reported.
    m_clock.advance(std::chrono::milliseconds(20));
    platform::drainMainLoop();
    EXPECT_EQ(m_adView->webView().frame(), m_adView->bounds());
    EXPECT_EQ(m_delegate.events, std::vector<std::string>{"finish"});
}

TEST_F(DVAAdViewTest, ANavigationHandsItsUserAgentToTheNetwork)
{
    EXPECT_TRUE(
        page().simulateNavigation({.request = platform::URLRequest(url("https://ads.example.test/next"))}));
    // The navigation is allowed, and the page's user agent becomes the shared network's user
    // agent.
    EXPECT_EQ(DVANetwork::sharedInstance().userAgentString(), page().userAgent());
}

// On the script-only engine: what the page's ZEVA_ReceiveMessage gets is exactly what was sent, and
// nothing in it runs.
TEST(DVAAdViewScriptTest, HostileEventTextArrivesIntactAndNeverRuns)
{
    DVAScopedSettings settings;
    auto adView =
        DVAAdView::create({0, 0, 320, 50}, {}, [](const platform::WebViewConfiguration& configuration) {
            return std::unique_ptr<platform::WebView>(new platform::ScriptOnlyWebView(configuration));
        });
    std::vector<platform::Value> received;
    // The page reports each call it receives through the "test" handler as [name, parameters,
    // window.ran].
    adView->webView().webView().addScriptMessageHandler(
        "test", [&](const platform::ScriptMessage& message) { received.push_back(message.body); });
    adView->setAd(DVAMakeHTMLAd(
        "<script>window.ran = false; function ZEVA_ReceiveMessage(name, parameters) {"
        "window.webkit.messageHandlers.test.postMessage([name, parameters, window.ran]); }</script>",
        "https://ads.example.test/creative"));

    // Text made to end a quoted script argument and a script tag, followed by line-separator
    // bytes, is used both as the event name and as a parameter value.
    const std::string hostile = "');window.ran=true;//\"</script>\xE2\x80\xA8\xE2\x80\xA9";
    // A 1 MiB string checks that large parameters arrive whole.
    const std::string large(1 << 20, 'x');
    adView->dispatchSDKEventParameters(hostile, platform::Dictionary{{"value", hostile}, {"large", large}});
    ASSERT_TRUE(platform::spinUntil([&] { return !received.empty(); }));
    const auto& call = *received[0].asArray();
    EXPECT_EQ(call.at(0).stringValue(), hostile);
    EXPECT_EQ(call.at(1).asDictionary()->valueForKey("value").stringValue(), hostile);
    EXPECT_EQ(call.at(1).asDictionary()->valueForKey("large").stringValue(), large);
    // window.ran is still false, so none of the text ran as script.
    EXPECT_EQ(call.at(2).asBool(), false);
    adView.reset();
    platform::drainMainLoop();
}

TEST_F(DVAAdViewTest, ThePageSwitchesItsViewabilityUpdatesThroughTheSlotsObserver)
{
    class Observer final : public DVAAdViewViewabilityMonitoring {
    public:
        // Start records the receiver, and stop records the receiver plus 10, so {2, 12} shows that
        // receiver 2 both started and stopped.
        void viewabilityVisibilityChanged(bool) override {}
        bool viewabilityMonitoringStarted(uint64_t receiver) override
        {
            receivers.push_back(receiver);
            return true;
        }
        void viewabilityMonitoringDidStop(uint64_t receiver) override { receivers.push_back(receiver + 10); }
        std::vector<uint64_t> receivers;
    };
    auto observer = std::make_shared<Observer>();
    m_adView->setViewabilityObserver(observer);
    auto* reporter = m_adView->DMSGAdView().viewabilityReporter();
    ASSERT_TRUE(reporter);
    reporter->start();
    EXPECT_TRUE(reporter->reporting());
    reporter->stop();
    EXPECT_EQ(observer->receivers, (std::vector<uint64_t>{2, 12})) << "started and stopped as the ad's page";
}

TEST_F(DVAAdViewTest, TheSlotThatUsesTheAdViewHearsItsPageAskForViewability)
{
    auto slot = DVASlot::create({}, false);
    m_adView->useBannerAdViewDelegate(slot);
    m_adView->DMSGAdView().viewabilityReporter()->start();
    // While the reporter runs, the slot's viewability reads 2 measurement receivers, and it reads
    // 0 after the reporter stops.
    EXPECT_EQ(slot->viewability().measurementReceivers(), 2u) << "the ad's page as receiver";
    m_adView->DMSGAdView().viewabilityReporter()->stop();
    EXPECT_EQ(slot->viewability().measurementReceivers(), 0u);
    // The slot is unbound from the ad view before the test ends.
    m_adView->dropDelegate();
}

TEST_F(DVAAdViewTest, RestoringPutsTheAdViewBackWhereTheFirstSaveFoundIt)
{
    platform::View home({0, 0, 320, 480});
    platform::View fullScreen({0, 0, 320, 480});
    RecordingAdViewDelegate borrower;
    auto& adView = home.addSubview(std::move(m_adView));
    adView.setFrame({0, 430, 320, 50});
    adView.setAutoresizingMask(platform::AutoresizingMask::FlexibleTopMargin);
    // First save: the home superview, the bottom frame, the top-margin mask and the fixture's
    // delegate.
    adView.saveState();

    (void)fullScreen.addSubview(static_cast<platform::View&>(adView));
    adView.setFrame(fullScreen.bounds());
    adView.setAutoresizingMask(platform::AutoresizingMask::FlexibleHeight);
    adView.setDelegate(&borrower);
    // This second save, made while a state is already held, does not replace the first one,
    // because the restore goes back to home.
    adView.saveState();
    adView.restoreState();

    EXPECT_EQ(adView.superview(), &home);
    EXPECT_EQ(fullScreen.subviewCount(), 0u);
    EXPECT_EQ(adView.frame(), (platform::Rect{0, 430, 320, 50}));
    EXPECT_EQ(adView.autoresizingMask(), platform::AutoresizingMask::FlexibleTopMargin);
    EXPECT_EQ(adView.delegate(), &m_delegate);
    // Restoring uses up the saved state.
    EXPECT_FALSE(adView.hasSavedState());

    adView.setFrame({10, 10, 100, 20});
    adView.restoreState();
    EXPECT_EQ(adView.frame(), (platform::Rect{10, 10, 100, 20})) << "nothing saved, nothing restored";
    EXPECT_EQ(adView.superview(), &home);
    // Ownership goes back to the fixture so its destructor destroys the ad view.
    m_adView = std::unique_ptr<DVAAdView>(static_cast<DVAAdView*>(adView.removeFromSuperview().release()));
}

TEST_F(DVAAdViewTest, ATouchOnTheAdMarksItTouchedAndStillReachesThePage)
{
    platform::Application::shared().resetForTesting();
    platform::Window window;
    window.makeKeyAndVisible();
    auto& adView = window.addSubview(std::move(m_adView));
    adView.setFrame({0, 100, 320, 50});
    EXPECT_FALSE(adView.touched());
    // The touch at (160, 125) falls inside the ad's frame, which spans y 100 to 150.
    window.sendTouch(platform::TouchPhase::Began, {160, 125}, 0);
    window.sendTouch(platform::TouchPhase::Ended, {160, 125}, 0.1);
    EXPECT_TRUE(adView.touched());
    auto recognizers = platform::gestureRecognizers(adView);
    auto touchRecognizer = std::find_if(recognizers.begin(), recognizers.end(), [](auto& recognizer) {
        return dynamic_cast<DVAGestureRecognizer*>(recognizer.get());
    });
    ASSERT_NE(touchRecognizer, recognizers.end());
    // The recognizer does not cancel touches, so the page still receives the touch it marked.
    EXPECT_FALSE((*touchRecognizer)->cancelsTouchesInView());
    m_adView = std::unique_ptr<DVAAdView>(static_cast<DVAAdView*>(adView.removeFromSuperview().release()));
    platform::Application::shared().resetForTesting();
}

// Every ad page, on either engine, runs in the SDK's one in-memory data store, so ads share their web
// processes, painted on the CPU; the in-app browser's landing pages never join it and keep the GPU.
TEST(DVAAdViewWebsiteDataTest, AdViewsShareOneInMemoryDataStoreThatTheBrowserKeepsOutOf)
{
    // An empty key means the older engine; "wk" means the full engine.
    for (std::optional<std::string> engine :
         {std::optional<std::string>(), std::optional<std::string>("wk")}) {
        SCOPED_TRACE(engine.value_or("older engine"));
        DVAWebViewConfiguration configuration;
        configuration.setWebViewClassKey(engine);
        DVARecordingWebViewFactory factory;
        auto banner = DVAAdView::create({0, 0, 320, 50}, configuration, factory.factory());
        auto interstitial = DVAAdView::create({0, 0, 320, 480}, configuration, factory.factory());
        auto browser = DVABrowserAdView::create({0, 0, 320, 480}, factory.factory());
        // The factory records every web view it makes: two ad views and then the browser.
        ASSERT_EQ(factory.made.size(), 3u);
        auto store = factory.made[0]->configuration().websiteDataStore;
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(factory.made[1]->configuration().websiteDataStore, store);
        // The browser gets no shared store and keeps GPU compositing, while both ad views share
        // one store and paint without it.
        EXPECT_EQ(factory.made[2]->configuration().websiteDataStore, nullptr) << "a store of its own";
        EXPECT_FALSE(factory.made[0]->configuration().gpuCompositing);
        EXPECT_FALSE(factory.made[1]->configuration().gpuCompositing);
        EXPECT_TRUE(factory.made[2]->configuration().gpuCompositing);
    }
}

TEST(DVAAdViewDebugGestureTest, TheSettingChoosesAWiggleOverTheTwoFingerPress)
{
    for (bool wiggle : {false, true}) {
        DVAScopedSettings settings;
        settings.set("dvas:wiggle_debug_gesture:enable", wiggle);
        DVARecordingWebViewFactory factory;
        auto adView = DVAAdView::create({0, 0, 320, 50}, {}, factory.factory());
        auto* recognizer = adView->debugGestureRecognizer();
        // Exactly one of the two debug recognizer kinds is made, and the setting decides which.
        EXPECT_EQ(dynamic_cast<DVAWiggleGestureRecognizer*>(recognizer) != nullptr, wiggle);
        EXPECT_EQ(dynamic_cast<DVATwoFingersLongPressGestureRecognizer*>(recognizer) != nullptr, !wiggle);
        ASSERT_TRUE(recognizer);
        // The debug gesture recognizes alongside a tap, but not alongside either debug gesture
        // kind.
        EXPECT_FALSE(
            recognizer->recognizesSimultaneouslyWith(*std::make_shared<DVAWiggleGestureRecognizer>()));
        EXPECT_FALSE(recognizer->recognizesSimultaneouslyWith(
            *std::make_shared<DVATwoFingersLongPressGestureRecognizer>()));
        EXPECT_TRUE(
            recognizer->recognizesSimultaneouslyWith(*std::make_shared<platform::TapGestureRecognizer>()));
    }
}

// An ad view on a screen, bound through its opener to a slot whose ad carries debug signals.
TEST(DVAAdViewDebugGestureTest, TheGestureOpensTheMenuOfTheSlotsAdInTheSlotsSessionWhileDebugIsShown)
{
    DVAFullScreenTestEnvironment environment;
    SlotFixture fixture(SlotKind::Banner);
    fixture.m_slot->setAdUnitID("/1/banner");
    // The fetched ad carries debug signal information, which the menu shows later.
    ASSERT_TRUE(fixture.deliverFetchedAd([](DVAAd& ad) { ad.setDebugSignalInformation("signals: 7"); }));
    fixture.finishRendering();
    std::vector<std::string> opened;
    auto opener = std::make_unique<DVARecordingOpener>(opened);
    DVARecordingOpenerSlot openerSlot;
    // The opener reaches the fixture's slot through this owner link, and the menu's ad unit and
    // signals come from there.
    openerSlot.owner = fixture.m_slot;
    opener->setSlot(&openerSlot);
    DVAAdViewDelegate delegate(std::move(opener));
    DVARecordingWebViewFactory factory;
    auto& root = environment.root();
    auto& adView = root.view().addSubview(DVAAdView::create({0, 100, 320, 50}, {}, factory.factory()));
    adView.setDelegate(&delegate);
    adView.setViewController(&root);
    adView.setAdDebugDialogString("Creative: 12");
    auto& gesture = *adView.debugGestureRecognizer();

    // While debug is hidden, the gesture presents nothing.
    adView.setShowDebug(false);
    adView.handleGesture(gesture);
    environment.settle();
    EXPECT_EQ(root.presentedViewController(), nullptr) << "the in-app browser's ad view shows no menu";

    adView.setShowDebug(true);
    adView.handleGesture(gesture);
    environment.settle();
    auto* menu = dynamic_cast<DVADebugOptionsViewController*>(root.presentedViewController());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->adUnitID(), "/1/banner");
    EXPECT_EQ(menu->adDebugDialogString(), "Creative: 12");
    EXPECT_EQ(menu->adDebugSignalsString(), "signals: 7");
    // Presenting the menu opens the slot's session, and the slot's owner hears only "will
    // present".
    EXPECT_EQ(fixture.m_owner.events, std::vector<std::string>{"will present"});

    auto* dialog = dynamic_cast<platform::AlertController*>(menu->presentedViewController());
    ASSERT_NE(dialog, nullptr);
    // Choosing the dialog's first action closes the menu, and the session then reports that it
    // will dismiss and did dismiss.
    dialog->chooseAction(*dialog->actions().front());
    environment.settle();
    EXPECT_EQ(root.presentedViewController(), nullptr);
    EXPECT_EQ(fixture.m_owner.events,
              (std::vector<std::string>{"will present", "will dismiss", "did dismiss"}))
        << "the menu's session ends when it closes itself";
}

} // namespace
} // namespace ads
