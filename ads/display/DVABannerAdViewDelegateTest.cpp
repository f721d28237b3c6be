/*
 * Tests how a slot's ad view delegates turn the ad page's load events and dmsg messages into slot
 * state, owner callbacks and CSI timings. Each fixture makes a slot whose ad view gets its web
 * view from a registered recording maker, then starts a page load and puts the slot into rendering
 * before the test body runs. The tests drive the page with simulated finishes, failures and
 * navigations, and drain the main loop so queued work has run before anything is checked. The
 * script-ad fixture swaps in a delegate with a stubbed pixel check that the manual clock drives,
 * and the last fixture runs whole loads through a slot fixture so one ad's polling can be checked
 * against the next ad.
 */
#include "ads/display/DVABannerAdViewDelegate.h"

#include "ads/core/DVAScopedCoreRegistration.h"
#include "ads/display/DVAAdView.h"
#include "ads/display/DVADisplayTestSupport.h"
#include "ads/display/DVARecordingWebAdViewMaker.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/loading/DVARequest.h"
#include "ads/loading/DVASlotTestSupport.h"
#include "ads/telemetry/DVACSIReporter.h"
#include "platform/foundation/ValuesForTesting.h"
#include "platform/runloop/ManualClock.h"
#include "platform/ui/Image.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

using namespace std::chrono_literals;

using platform::values_for_testing::url;

// Counts finished loads and keeps each failure's code, so tests can check both how many outcomes
// the slot reported to its owner and what kind they were.
class RecordingLoadDelegate final : public platform::Weakable, public DVASlotOwner {
public:
    void slotFinishedLoadingAdContent(DVASlot&) override { ++finished; }
    void slotDidFailToLoadAdContentWithError(DVASlot&, const platform::Error& error) override
    {
        failureCodes.push_back(error.code());
    }
    int finished{0};
    std::vector<int64_t> failureCodes;
};

// A slot whose ad view's page is a recording web view; the slot is rendering its ad.
class DVABannerAdViewDelegateTest : public testing::Test {
protected:
    DVABannerAdViewDelegateTest()
    {
        // Registered before the slot is made, so the slot's ad view gets its web view from m_maker
        // and page() can read that view back as the factory's last.
        DVARegisterSlotDisplayMaker(m_maker);
        // The slot's CSI hub is sampled in, so it keeps the page's timings; no report server is
        // configured, so nothing is sent.
        m_settings.set("csi_reporting_probability", 1);
        // Set before the slot is made so its view_create label has a known time; a test below
        // reads it back as 1'700'000'000'000 milliseconds.
        m_clock.setWallTime(1'700'000'000);
        m_slot = DVASlot::create({0, 0, 320, 50});
        m_slot->setOwner(&m_loadDelegate);
        adView().loadHTMLStringBaseURL("<p>ad</p>", url("https://ads.example.test/creative"));
        page().simulateStartLoad(url("https://ads.example.test/creative"));
        // After the load has started, this puts the slot into rendering, so the fixture's state is
        // a started but unfinished page in a RenderingAd slot.
        m_slot->willLoadAdHTMLInWebView();
    }
    ~DVABannerAdViewDelegateTest() override
    {
        // The slot goes first, and its queued main-loop work is drained while the clock, settings
        // and registration members still exist, because members are destroyed only after this body
        // runs.
        m_slot.reset();
        platform::drainMainLoop();
    }

    DVAAdView& adView() { return *dynamic_cast<DVAAdView*>(&m_slot->adView()->view()); }
    DVABannerAdViewDelegate& delegate()
    {
        // The banner delegate that the slot attached to its ad view.
        return *dynamic_cast<DVABannerAdViewDelegate*>(adView().delegate());
    }
    platform::RecordingWebView& page() { return m_maker->factory.last(); }
    void finishLoad()
    {
        page().simulateFinishLoad();
        // Draining runs whatever the finished load queued, such as the slot's state change and the
        // owner callback, before the test checks them.
        platform::drainMainLoop();
    }
    // A dmsg message from the ad's page, and what it sets off on the main loop.
    void sendMessage(const std::string& message)
    {
        page().simulateNavigation({.request = platform::URLRequest(url("dmsg://ad/" + message)),
                                   .navigationType = platform::NavigationType::Other});
        platform::drainMainLoop();
    }

    // Members are destroyed in reverse order, so the clock, declared first, outlives everything
    // that reads it.
    platform::ScopedManualClock m_clock;
    DVAScopedSettings m_settings;
    DVAScopedCoreRegistration m_coreRegistration;
    // Made inline, so it already exists when the constructor body registers it.
    std::shared_ptr<DVARecordingWebAdViewMaker> m_maker = std::make_shared<DVARecordingWebAdViewMaker>();
    RecordingLoadDelegate m_loadDelegate;
    std::shared_ptr<DVASlot> m_slot;
};

// A rendering slot is hidden; one finished load makes it valid, shows it, tells the owner once and
// stamps a nonzero load time from the manual wall clock.
TEST_F(DVABannerAdViewDelegateTest, AFinishedLoadWhileRenderingMakesTheAdValidAndShowsIt)
{
    ASSERT_TRUE(adView().isHidden());
    finishLoad();
    EXPECT_EQ(m_slot->state(), DVASlotState::ValidAd);
    EXPECT_FALSE(adView().isHidden());
    EXPECT_EQ(m_loadDelegate.finished, 1);
    EXPECT_GT(m_slot->timeLastLoaded(), 0u);
    EXPECT_TRUE(delegate().isLoadFinished());
}

TEST_F(DVABannerAdViewDelegateTest, TheFinishedLoadAndThePagesTicksLandInTheSlotsReport)
{
    auto& CSI = *m_slot->CSI();
    int64_t created = CSI.timestampForLabel("native:view_create");
    // The wall time of 1'700'000'000 seconds is kept in milliseconds, which gives this value.
    ASSERT_EQ(created, int64_t{1'700'000'000'000});
    m_clock.advance(300ms);
    finishLoad();
    // The clock moved 300 ms between the view's creation and the finish, so view_load is created +
    // 300.
    EXPECT_EQ(CSI.timestampForLabel("native:view_load"), created + 300);

    // The tick carries an absolute millisecond timestamp; the report below shows it as
    // ad_ready.250, its offset from native:view_create.
    sendMessage("instrument?action=tick&label=ad_ready&timestamp=" + std::to_string(created + 250));
    // The experiment id is appended after the SDK version in the report's e parameter.
    sendMessage("instrument?action=experiment&value=exp-3");
    // An extra becomes a query parameter of its own, named after the extra.
    sendMessage("instrument?action=extra&name=layout&value=wide");
    EXPECT_EQ(CSI.timestampForLabel("ad_ready"), created + 250);
    // The page's labels are kept under the make_wv action's time recorder, which the report URL is
    // built from.
    auto recorder = CSI.timeRecorderForAction("make_wv");
    ASSERT_TRUE(recorder);
    auto configuration = DVACSIConfiguration::initWithServiceName("gmob_sdk");
    configuration->setServer("https://csi.example.test/csi");
    // Only the report URL is built here, so its query can be read; nothing is sent.
    auto report = DVACSIReporter(configuration).URLForTimeRecorder(*recorder);
    ASSERT_TRUE(report);
    auto query = DVADictionaryFromURLQuery(*report, false);
    EXPECT_EQ(query.valueForKey("it"), platform::Value("ad_ready.250"));
    EXPECT_EQ(query.valueForKey("e"), platform::Value(DVARequest::sdkVersion() + ",exp-3"));
    EXPECT_EQ(query.valueForKey("layout"), platform::Value("wide"));
}

TEST_F(DVABannerAdViewDelegateTest, AFinishedLoadOutsideRenderingTellsTheSlotNothing)
{
    // Cancelling leaves the slot Idle, so the finish that follows stamps its CSI label but changes
    // neither the slot's state nor the owner's count.
    m_slot->cancelLoad();
    finishLoad();
    EXPECT_NE(m_slot->CSI()->timestampForLabel("native:view_load"), 0) << "but the label is kept";
    EXPECT_EQ(m_slot->state(), DVASlotState::Idle);
    EXPECT_TRUE(adView().isHidden());
    EXPECT_EQ(m_loadDelegate.finished, 0);
}

TEST_F(DVABannerAdViewDelegateTest, APageThatDelaysItsLoadIsReportedOnceAfterTheDelayEnds)
{
    // The delay must behave the same whether dmsg messages are handled at once or on the next turn
    // of the main loop.
    for (bool synchronousMessages : {true, false}) {
        SCOPED_TRACE(synchronousMessages ? "messages at once" : "messages on the next turn");
        m_settings.set("enable_sync_dmsg", synchronousMessages);
        // The first pass leaves the slot valid, so each pass puts it back into rendering and
        // clears the count.
        m_slot->willLoadAdHTMLInWebView();
        m_loadDelegate.finished = 0;

        // Two starts need two stops: the delay is counted, so the first stop below still leaves
        // the load held.
        sendMessage("delayPageLoaded?start=1");
        sendMessage("delayPageLoaded?start=1");
        // The page finishes while the load is held; the finish is kept, not reported.
        finishLoad();
        sendMessage("delayPageLoaded?stop=1");
        EXPECT_TRUE(delegate().isLoadDelayed());
        EXPECT_EQ(m_loadDelegate.finished, 0);
        EXPECT_EQ(m_slot->state(), DVASlotState::RenderingAd);

        // The second stop brings the count to zero and reports the held finish exactly once.
        sendMessage("delayPageLoaded?stop=1");
        EXPECT_EQ(m_loadDelegate.finished, 1);
        EXPECT_EQ(m_slot->state(), DVASlotState::ValidAd);
        EXPECT_FALSE(delegate().isLoadDelayed());
    }
}

TEST_F(DVABannerAdViewDelegateTest, ACancelledDelayFailsTheLoadAsANetworkError)
{
    sendMessage("delayPageLoaded?start=1");
    // A cancel after a start fails the slot and hands the owner a network error, not a finish.
    sendMessage("delayPageLoaded?cancel=1");
    EXPECT_EQ(m_loadDelegate.failureCodes, std::vector<int64_t>{kDVAErrorNetworkError});
    EXPECT_EQ(m_slot->state(), DVASlotState::Failed);
}

TEST_F(DVABannerAdViewDelegateTest, TheSlotsOwnMessagesReachItsOwner)
{
    class Owner final : public platform::Weakable, public DVASlotOwner {
    public:
        void slotDidReceiveAppEventWithInfo(DVASlot&, const std::string& name,
                                            const std::optional<std::string>& info) override
        {
            log.push_back(name + "=" + info.value_or(""));
        }
        std::vector<std::string> log;
    };
    Owner owner;
    // Replacing the owner sends the app event to this local Owner instead of the fixture's
    // recorder.
    m_slot->setOwner(&owner);
    platform::View placement;
    m_slot->setPlacement(&placement);
    finishLoad();
    // The name and info query values arrive joined in the owner's log as level=2.
    sendMessage("appEvent?name=level&info=2");
    EXPECT_EQ(owner.log, std::vector<std::string>{"level=2"});
}

TEST_F(DVABannerAdViewDelegateTest, ThePagesOwnDelayMessagesHoldTheFinishedLoadBack)
{
    // Unlike sendMessage this does not drain the main loop, so each check sees only what the
    // navigation callback did at once.
    auto message = [&](const char* query) {
        page().simulateNavigation(
            {.request = platform::URLRequest(url(std::string("dmsg://ad/delayPageLoaded?") + query)),
             .navigationType = platform::NavigationType::Other});
    };
    message("start=1");
    EXPECT_TRUE(delegate().isLoadDelayed()) << "taken at once, inside the navigation callback";
    finishLoad();
    EXPECT_EQ(m_loadDelegate.finished, 0);
    message("stop=1");
    // The held finish is released through the main loop, so the owner hears of it only after
    // draining.
    platform::drainMainLoop();
    EXPECT_EQ(m_loadDelegate.finished, 1);
    EXPECT_EQ(m_slot->state(), DVASlotState::ValidAd);
}

TEST_F(DVABannerAdViewDelegateTest, ALoadFailureCountsOnlyBeforeTheAdIsValid)
{
    // The page failed with a server error, yet the owner gets kDVAErrorNetworkError.
    page().simulateFailLoad(DVARequestErrorWithDefaultDescription(kDVAErrorServerError));
    EXPECT_EQ(m_loadDelegate.failureCodes, std::vector<int64_t>{kDVAErrorNetworkError});

    // Back in rendering, the next finish makes the slot valid.
    m_slot->willLoadAdHTMLInWebView();
    finishLoad();
    // Once the ad is valid, a later page failure neither reaches the owner nor changes the state.
    page().simulateFailLoad(DVARequestErrorWithDefaultDescription(kDVAErrorServerError));
    EXPECT_EQ(m_loadDelegate.failureCodes.size(), 1u);
    EXPECT_EQ(m_slot->state(), DVASlotState::ValidAd);
}

TEST_F(DVABannerAdViewDelegateTest, ImpressionsAndClicksReachOnlyTheMethodsTheEventDelegateHas)
{
    // Each owner overrides only one of the two callbacks; the other call must leave no entry in
    // its log.
    class ClicksOnly final : public platform::Weakable, public DVASlotOwner {
    public:
        void slotDidRecordClick(DVASlot&) override { log.push_back("click"); }
        std::vector<std::string> log;
    };
    class ImpressionsOnly final : public platform::Weakable, public DVASlotOwner {
    public:
        void slotDidRecordImpression(DVASlot&) override { log.push_back("impression"); }
        std::vector<std::string> log;
    };
    ClicksOnly clicksOnly;
    m_slot->setOwner(&clicksOnly);
    // The delegate is called directly here rather than through page messages, so only the
    // forwarding to the owner is tested.
    delegate().adViewDidRecordClick(adView());
    delegate().adViewDidRecordImpression(adView());
    EXPECT_EQ(clicksOnly.log, std::vector<std::string>{"click"});

    ImpressionsOnly impressionsOnly;
    m_slot->setOwner(&impressionsOnly);
    delegate().adViewDidRecordClick(adView());
    delegate().adViewDidRecordImpression(adView());
    EXPECT_EQ(impressionsOnly.log, std::vector<std::string>{"impression"});
}

TEST_F(DVABannerAdViewDelegateTest, ThePagesAnalyticsImpressionAndClickEventsReachTheSlotsEventDelegate)
{
    class Recorder final : public platform::Weakable, public DVASlotOwner {
    public:
        void slotDidRecordImpression(DVASlot&) override { log.push_back("impression"); }
        void slotDidRecordClick(DVASlot&) override { log.push_back("click"); }
        std::vector<std::string> log;
    };
    Recorder recorder;
    m_slot->setOwner(&recorder);
    finishLoad();
    // _ai is forwarded as an impression and _ac as a click.
    sendMessage("logScionEvent?eventName=_ai&eventId=7");
    sendMessage("logScionEvent?eventName=_ac&eventId=7");
    // Without an eventId the event is dropped, so the log ends at the one click.
    sendMessage("logScionEvent?eventName=_ac");
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"impression", "click"}));
}

TEST_F(DVABannerAdViewDelegateTest, TheSlotsScriptEventsReachThePageInTheOrderTheyWereSent)
{
    // Both are sent before the page has finished; they are delivered at the finish, the
    // notification ahead of the SDK event, followed by the volume the finish itself posts.
    adView().dispatchSDKEventParameters("first", std::nullopt);
    adView().postJSNotificationUserInfo("second", std::nullopt);
    finishLoad();
    adView().postJSNotificationUserInfo("third", std::nullopt);
    // The slot's volume notification reaches the page as a call named volume, between third and
    // fifth.
    m_slot->postVolumeNotification();
    adView().dispatchSDKEventParameters("fifth", std::nullopt);
    // Draining lets any queued delivery run before the page's calls are read.
    platform::drainMainLoop();

    std::vector<std::string> names;
    // Each call's first argument is the event's name.
    for (const auto& call : page().functionCalls())
        names.push_back(call.arguments.at(0).stringValue());
    // The finished load itself tells the page the volume once.
    EXPECT_EQ(names, (std::vector<std::string>{"second", "first", "volume", "third", "volume", "fifth"}));
}

// Replaces the banner delegate with the script-ad delegate, whose pixel check is stubbed: each
// check counts itself, answers Rendered from the m_rendersAtCheck-th check on and m_blank before
// that, and may park its answer in m_heldAnswers.
class DVAAdNetworkJavaScriptAdViewDelegateTest : public DVABannerAdViewDelegateTest {
protected:
    DVAAdNetworkJavaScriptAdViewDelegateTest()
    {
        // The network's script draws nothing until the test says so; each picture comes at once
        // unless the test holds it back.
        m_scriptDelegate = new DVAAdNetworkJavaScriptAdViewDelegate(
            m_slot, adView(), nullptr, url("https://network.example/passback/"),
            [this](DVAAdView&, std::function<void(DVARenderedContent)> answer) {
                // With m_rendersAtCheck at 3 the checks answer blank, blank, then rendered; the
                // default of 1000 keeps the ad blank in every test that leaves it alone.
                auto content = ++m_checks >= m_rendersAtCheck ? DVARenderedContent::Rendered : m_blank;
                if (m_holdPictures)
                    m_heldAnswers.push_back([answer, content] { answer(content); });
                else
                    answer(content);
            });
        // The fixture owns the delegate; the raw pointer is kept for the tests' calls, and the ad
        // view is then handed it as its delegate.
        m_ownedScriptDelegate.reset(m_scriptDelegate);
        adView().setDelegate(m_scriptDelegate);
    }

    DVAAdNetworkJavaScriptAdViewDelegate* m_scriptDelegate;
    std::unique_ptr<DVAAdNetworkJavaScriptAdViewDelegate> m_ownedScriptDelegate;
    int m_checks{0};
    int m_rendersAtCheck{1000};
    // What a check answers before rendering; a test sets it to Unknown for an engine that draws no
    // pixels.
    DVARenderedContent m_blank{DVARenderedContent::Blank};
    bool m_holdPictures{false};
    std::vector<std::function<void()>> m_heldAnswers;
};

TEST_F(DVAAdNetworkJavaScriptAdViewDelegateTest, APassbackIsTheSchemeOrThePassbackHostAndPath)
{
    struct Case {
        std::string address;
        bool passback;
    };
    // The passback scheme matches in any case and with any host; otherwise the host must match
    // without regard to case and the path must be the passback path with at most one trailing
    // slash, any query ignored.
    const Case cases[] = {
        {"passback://anything", true},
        {"PASSBACK://x.example/y", true},
        {"https://network.example/passback", true},
        {"https://network.example/passback/", true},
        {"https://NETWORK.example/passback", true},
        {"http://network.example/passback?x=1", true},
        {"https://network.example/passback//", false},
        {"https://network.example/other", false},
        {"https://other.example/passback", false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.address);
        EXPECT_EQ(m_scriptDelegate->isPassbackRequest(platform::URLRequest(url(test.address))),
                  test.passback);
    }
}

TEST_F(DVAAdNetworkJavaScriptAdViewDelegateTest, APassbackNavigationFailsTheRequestAndRearmsTheTimer)
{
    // A slot that has asked for an ad once (its core page is missing here).
    m_slot->loadRequest(DVARequest());
    // That request's own failure is cleared, so the assertions below see only the passback's.
    m_loadDelegate.failureCodes.clear();
    m_slot->setReloadable(true);
    m_slot->reloadTimer().setInterval(30);
    m_slot->willLoadAdHTMLInWebView();
    // The delegate refuses the navigation, fails the request as no fill and schedules the slot's
    // reload timer.
    bool loads =
        page().simulateNavigation({.request = platform::URLRequest(url("https://network.example/passback")),
                                   .navigationType = platform::NavigationType::Other});
    EXPECT_FALSE(loads);
    EXPECT_TRUE(m_scriptDelegate->wasPassbackReceived());
    EXPECT_EQ(m_loadDelegate.failureCodes, std::vector<int64_t>{kDVAErrorNoFill});
    EXPECT_TRUE(m_slot->reloadTimer().isScheduled());

    // Seen before the load finished, it keeps the poll from starting.
    finishLoad();
    // A second is five of the 200 ms steps the other tests poll at, yet no check runs.
    m_clock.advance(1s);
    EXPECT_EQ(m_checks, 0);
}

TEST_F(DVAAdNetworkJavaScriptAdViewDelegateTest, TheLoadCountsOnceTheAdShowsPixels)
{
    m_rendersAtCheck = 3;
    finishLoad();
    EXPECT_EQ(m_slot->state(), DVASlotState::RenderingAd);
    // At 400 ms two checks have answered blank; the third, at 600 ms, answers rendered and the
    // load counts.
    m_clock.advance(400ms);
    EXPECT_EQ(m_loadDelegate.finished, 0);
    m_clock.advance(200ms);
    EXPECT_EQ(m_loadDelegate.finished, 1);
    EXPECT_EQ(m_slot->state(), DVASlotState::ValidAd);
    // Once the ad renders the poll stops: ten more seconds add no check.
    m_clock.advance(10s);
    EXPECT_EQ(m_checks, 3);
}

TEST_F(DVAAdNetworkJavaScriptAdViewDelegateTest, ATickWhileThePictureIsBeingTakenWaitsForIt)
{
    m_holdPictures = true;
    m_rendersAtCheck = 2;
    finishLoad();
    m_clock.advance(1s);
    // The first picture was held, so the later ticks took no second one.
    EXPECT_EQ(m_checks, 1) << "one picture at a time";
    // Answering the first, blank, picture lets the poll take the next at its following tick.
    m_heldAnswers.front()();
    m_heldAnswers.clear();
    m_clock.advance(200ms);
    ASSERT_EQ(m_heldAnswers.size(), 1u);
    // The second check answers rendered, which finishes the load.
    m_heldAnswers.front()();
    EXPECT_EQ(m_loadDelegate.finished, 1);
    EXPECT_EQ(m_slot->state(), DVASlotState::ValidAd);
}

TEST_F(DVAAdNetworkJavaScriptAdViewDelegateTest, OnAnEngineThatDrawsNoPixelsTheAdFailsAtTheFirstCheck)
{
    // Unknown means the engine draws no pixels, so the first check fails the load instead of
    // waiting for more.
    m_blank = DVARenderedContent::Unknown;
    finishLoad();
    m_clock.advance(200ms);
    EXPECT_EQ(m_loadDelegate.failureCodes, std::vector<int64_t>{kDVAErrorNetworkError});
    m_clock.advance(10s);
    EXPECT_EQ(m_checks, 1);
}

TEST_F(DVAAdNetworkJavaScriptAdViewDelegateTest, AnAdThatStaysBlankFailsAfterAHundredAndOneChecks)
{
    finishLoad();
    // 100 ticks of 200 ms give 100 blank checks and no failure yet; the next tick's check is the
    // 101st and fails the load.
    m_clock.advance(100 * 200ms);
    EXPECT_TRUE(m_loadDelegate.failureCodes.empty());
    m_clock.advance(200ms);
    EXPECT_EQ(m_loadDelegate.failureCodes, std::vector<int64_t>{kDVAErrorNetworkError});
    m_clock.advance(10s);
    // Polling stops at the failure.
    EXPECT_EQ(m_checks, 101);
}

// A banner slot over a real ad view, whose page is a recording web view of an engine that paints the
// picture the test sets; the slot's ads come through the recording core page and fetcher. The ad view
// is in no window, as a banner's is before its first ad.
class DVASlotAfterAdNetworkScriptTest : public testing::Test {
protected:
    // The ad view is in no window, so the fixture gives it a banner's size itself.
    DVASlotAfterAdNetworkScriptTest() { adView().setFrame({0, 0, 320, 50}); }

    DVAAdView& adView() { return *dynamic_cast<DVAAdView*>(&m_fixture.m_slot->adView()->view()); }
    platform::RecordingWebView& page() { return m_maker->factory.last(); }
    // The page loaded what the ad view gave it.
    void finishPageLoad()
    {
        // Every ad loads in the same recording web view, so the start and finish are simulated
        // afresh for each.
        page().simulateStartLoad(url("https://network.example/"));
        page().simulateFinishLoad();
        platform::drainMainLoop();
    }
    // An ad network's script ad, loaded; the network's script draws `picture` (nothing when null).
    void loadScriptAdDrawing(std::shared_ptr<const platform::Image> picture)
    {
        // The engine draws pixels and its snapshot is picture, so a null picture leaves every
        // check blank.
        page().setDrawsPixels(true);
        page().setSnapshot(std::move(picture));
        m_fixture.load();
        // The requester answers with headers marking the ad as an ad network's script, with its
        // base and passback URLs.
        m_fixture.lastRequester().loadAdHeaders(
            {{"ad_html", "<script src=\"https://network.example/s.js\"></script>"},
             {"ad_base_url", "https://network.example/"},
             {"ad_is_javascript", true},
             {"ad_passback_url", "https://network.example/passback"}},
            {});
        finishPageLoad();
    }
    void loadHTMLAd()
    {
        // An ordinary HTML ad, with the base URL set by the lambda.
        ASSERT_TRUE(m_fixture.deliverFetchedAd(
            [](DVAAd& ad) { ad.setAdBaseURL(url("https://ads.example.test/creative")); }));
        finishPageLoad();
    }

    platform::ScopedManualClock m_clock;
    DVAScopedSettings m_settings;
    DVAScopedCoreRegistration m_coreRegistration;
    std::shared_ptr<DVARecordingWebAdViewMaker> m_maker = std::make_shared<DVARecordingWebAdViewMaker>();
    SlotFixture m_fixture{SlotKind::Banner, m_maker};
};

TEST_F(DVASlotAfterAdNetworkScriptTest, AnHTMLAdAfterADrawnScriptAdIsValidAndCounted)
{
    loadScriptAdDrawing(platform::Image::createFilled({320, 50}, 0xFF1A73E8));
    // One 200 ms tick runs the first check, which sees the drawn picture and makes the script ad
    // valid.
    m_clock.advance(200ms);
    ASSERT_EQ(m_fixture.m_slot->state(), DVASlotState::ValidAd);
    ASSERT_EQ(m_fixture.m_owner.finished, 1);

    loadHTMLAd();
    EXPECT_EQ(m_fixture.m_slot->state(), DVASlotState::ValidAd);
    // The HTML ad's own finish counts as the second.
    EXPECT_EQ(m_fixture.m_owner.finished, 2);
    EXPECT_TRUE(m_fixture.m_owner.failures.empty());
    EXPECT_FALSE(adView().isHidden());
    // The HTML ad no longer runs on the script delegate.
    EXPECT_EQ(dynamic_cast<DVAAdNetworkJavaScriptAdViewDelegate*>(adView().delegate()), nullptr);
}

TEST_F(DVASlotAfterAdNetworkScriptTest, AScriptAdStillBeingCheckedDoesNotFailTheNextAd)
{
    // With no picture each check is blank, so the script ad is still rendering after two ticks.
    loadScriptAdDrawing(nullptr);
    m_clock.advance(400ms);
    ASSERT_EQ(m_fixture.m_slot->state(), DVASlotState::RenderingAd);

    // The next request takes the script ad's place (its owner lets it, as a ZAR banner's may) and is
    // on its way, then its ad renders, while the script ad would still be polled.
    m_fixture.m_owner.preempts = true;
    m_fixture.load();
    // Thirty seconds is 150 of the 200 ms steps, past the 101 checks after which a blank ad fails.
    m_clock.advance(30s);
    EXPECT_TRUE(m_fixture.m_owner.failures.empty()) << "the poll failed the next request";
    loadHTMLAd();
    m_clock.advance(30s);
    EXPECT_TRUE(m_fixture.m_owner.failures.empty()) << "the poll failed the next ad";
    EXPECT_EQ(m_fixture.m_slot->state(), DVASlotState::ValidAd);
    // The script ad never finished; the one finish is the HTML ad's.
    EXPECT_EQ(m_fixture.m_owner.finished, 1);
}

} // namespace
} // namespace ads
