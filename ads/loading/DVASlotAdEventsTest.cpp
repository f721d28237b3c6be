/*
 * Tests drive a DVASlot through a SlotFixture that delivers a fetched ad and finishes rendering
 * it. The tests then move a manual clock, post notifications or call the slot's event methods
 * directly. Results are read from what the fixture records: requesters the builder made (one per
 * new ad request), events and reload questions on the fake owner, impression monitors on the fake
 * display, and URLs the recording tracker pinged. Table-driven tests build a fresh fixture per
 * case but share the test's manual clock.
 */
#include "ads/loading/DVASlot.h"

#include "ads/core/DVADMSGViewController.h"
#include "ads/core/DVANotification.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "ads/loading/DVAAdTestSupport.h"
#include "ads/loading/DVASlotTestSupport.h"
#include "ads/telemetry/DVAAnalyticsTestSupport.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/ValuesForTesting.h"
#include "platform/runloop/ManualClock.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace ads {
namespace {

using namespace std::chrono_literals;

using platform::values_for_testing::url;

// Holds a DVAScopedSettings for as long as it lives. The domain test makes one per case, so each
// case's setting write is tied to that case's scope.
class ScopedSettings {
public:
private:
    DVAScopedSettings m_defaults;
};

// A banner slot with an ad on show whose owner agrees to every refresh, on a manual clock.
class DVASlotAdEventsTest : public testing::Test {
protected:
    // By default the owner agrees to every refresh; tests that need a declining owner set this to
    // false.
    DVASlotAdEventsTest() { m_fixture.m_owner.reloads = true; }

    DVASlot& slot() { return *m_fixture.m_slot; }
    // Each requester the builder made stands for one ad request, so a rise by one means one
    // reload.
    std::size_t requests() const { return m_fixture.m_builder->requesters.size(); }
    void showAd(const std::function<void(DVAAd&)>& fill = nullptr)
    {
        // An assertion failing inside this void helper returns from the helper only, not from the
        // test that called it.
        ASSERT_TRUE(m_fixture.deliverFetchedAd(fill));
        m_fixture.finishRendering();
    }

    // Declared first, so the manual clock is built before the fixture and outlives it.
    platform::ScopedManualClock m_clock;
    ScopedSettings m_settings;
    DVAScopedRecordingAdTracking m_tracking;
    SlotFixture m_fixture{SlotKind::Banner};
};

TEST_F(DVASlotAdEventsTest, TheServersRefreshRateDecidesWhenTheAdReloads)
{
    // Each case maps the rate the server sends to the interval the reload timer ends up with.
    struct Case {
        const char* name;
        double serverRate;
        double reloadInterval;
    };
    const Case cases[] = {
        {"half a second turns refresh off", 0.5, 0}, {"thirty seconds", 30, 30},
        {"one second is the shortest", 1, 1},        {"zero turns it off", 0, 0},
        {"a negative rate turns it off", -5, 0},     {"no number turns it off", std::nan(""), 0},
        {"no end turns it off", INFINITY, INFINITY},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        SlotFixture fixture(SlotKind::Banner);
        fixture.m_owner.reloads = true;
        fixture.m_slot->setReloadable(true);
        ASSERT_TRUE(fixture.deliverFetchedAd([&](DVAAd& ad) { ad.setReloadInterval(test.serverRate); }));
        fixture.finishRendering();
        EXPECT_EQ(fixture.m_slot->reloadTimer().interval(), test.reloadInterval);
        // Only a positive, finite interval arms the timer. The infinite case keeps INFINITY as its
        // interval yet never schedules.
        bool refreshes = test.reloadInterval > 0 && std::isfinite(test.reloadInterval);
        EXPECT_EQ(fixture.m_slot->reloadTimer().isScheduled(), refreshes);
        auto before = fixture.m_builder->requesters.size();
        if (refreshes) {
            // For thirty seconds the clock first moves 29,999 ms and no request may appear; the 2
            // ms below then carry it past the deadline.
            m_clock.advance(std::chrono::milliseconds(int64_t(test.reloadInterval * 1000) - 1));
            EXPECT_EQ(fixture.m_builder->requesters.size(), before);
        }
        // For a case that does not refresh, this step must produce no request.
        m_clock.advance(2ms);
        EXPECT_EQ(fixture.m_builder->requesters.size(), before + (refreshes ? 1 : 0));
        // However long it waits, nothing else fires.
        m_clock.advance(1h);
        // An hour later the count may have risen by the one refresh, and no more.
        EXPECT_LE(fixture.m_builder->requesters.size(), before + 1);
    }
}

TEST_F(DVASlotAdEventsTest, AnAutomaticRefreshReusesTheRequestAndSaysItIsOne)
{
    slot().setReloadable(true);
    showAd([](DVAAd& ad) { ad.setReloadInterval(30); });
    m_clock.advance(30s);
    // After the thirty seconds the slot is back to requesting an ad URL, and both the slot and its
    // new request say the load was automatic.
    ASSERT_EQ(slot().state(), DVASlotState::AdURLRequested);
    EXPECT_TRUE(slot().hasAutoRefreshed());
    EXPECT_TRUE(slot().loadingRequest()->autoRefresh());
}

TEST_F(DVASlotAdEventsTest, AnOwnerThatDoesNotReloadIsAskedAgainEveryInterval)
{
    m_fixture.m_owner.reloads = false;
    slot().setReloadable(true);
    showAd([](DVAAd& ad) { ad.setReloadInterval(30); });
    auto before = requests();
    // Ninety seconds at a thirty-second interval give three questions. The owner declines each
    // time, so no request is made and the timer keeps being re-armed.
    m_clock.advance(90s);
    EXPECT_EQ(m_fixture.m_owner.reloadQuestions, 3);
    EXPECT_EQ(requests(), before);
    EXPECT_TRUE(slot().reloadTimer().isScheduled());
}

TEST_F(DVASlotAdEventsTest, ASlotThatIsNotReloadableNeverArmsATimer)
{
    // setReloadable is never called here, so the slot stays non-reloadable and even an explicit
    // schedule arms nothing.
    showAd([](DVAAd& ad) { ad.setReloadInterval(30); });
    EXPECT_FALSE(slot().reloadTimer().isScheduled());
    slot().scheduleAdReloadTimer();
    EXPECT_FALSE(slot().reloadTimer().isScheduled());
}

TEST_F(DVASlotAdEventsTest, ResigningAndBecomingActiveAgainRestartsTheFullInterval)
{
    // Each case is a pair of notifications, one that pauses the timer and one that resumes it.
    struct Case {
        const char* name;
        const char* pause;
        const char* resume;
    };
    const Case cases[] = {
        {"application activity", platform::ApplicationWillResignActiveNotification,
         platform::ApplicationDidBecomeActiveNotification},
        {"a full-screen ad", kDVAAdModalViewControllerWillPresentFullScreenNotification,
         kDVAAdModalViewControllerDidDismissFullScreenNotification},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        SlotFixture fixture(SlotKind::Banner);
        fixture.m_owner.reloads = true;
        fixture.m_slot->setReloadable(true);
        ASSERT_TRUE(fixture.deliverFetchedAd([](DVAAd& ad) { ad.setReloadInterval(30); }));
        fixture.finishRendering();
        auto before = fixture.m_builder->requesters.size();
        auto& center = platform::NotificationCenter::defaultCenter();

        // The twenty seconds before the pause are lost. After resuming, 29 s give no request and
        // the 30th second gives one, so the interval restarts in full.
        m_clock.advance(20s);
        center.post(test.pause);
        EXPECT_FALSE(fixture.m_slot->reloadTimer().isScheduled());
        m_clock.advance(20s);
        center.post(test.resume);
        m_clock.advance(29s);
        EXPECT_EQ(fixture.m_builder->requesters.size(), before);
        m_clock.advance(1s);
        EXPECT_EQ(fixture.m_builder->requesters.size(), before + 1);
    }
}

TEST_F(DVASlotAdEventsTest, CancellingPendingActionsStopsTheTimer)
{
    slot().setReloadable(true);
    showAd([](DVAAd& ad) { ad.setReloadInterval(30); });
    // After cancelling, a whole minute passes without a request.
    slot().cancelPendingActions();
    EXPECT_FALSE(slot().reloadTimer().isScheduled());
    auto before = requests();
    m_clock.advance(1min);
    EXPECT_EQ(requests(), before);
}

TEST_F(DVASlotAdEventsTest, TheImpressionMonitorWatchesTheAdViewByTheAdsDefinitionAndCountsOnce)
{
    // Both impression definitions must reach the monitor unchanged.
    for (int64_t definition : {0, 1}) {
        SCOPED_TRACE(definition);
        SlotFixture fixture(SlotKind::Banner);
        ASSERT_TRUE(fixture.deliverFetchedAd([&](DVAAd& ad) {
            ad.setImpressionDefinition(definition);
            ad.addImpressionURLsFromArray({url("https://ads.example/imp")});
            ad.addDownloadedImpressionURLsFromArray({url("https://ads.example/downloaded")});
        }));
        // No monitor exists after the fetch alone; finishing rendering makes exactly one, watching
        // the slot's own ad view.
        EXPECT_TRUE(fixture.m_display->impressionMonitors.empty());
        fixture.finishRendering();
        ASSERT_EQ(fixture.m_display->impressionMonitors.size(), 1u);
        auto* monitor = fixture.m_display->impressionMonitors.back();
        EXPECT_EQ(monitor->view, &fixture.adView());
        EXPECT_EQ(monitor->impressionDefinition, definition);
        EXPECT_EQ(monitor->starts, 1);
        // Downloaded-impression URLs are pinged at render time, while plain impression URLs wait
        // for the monitor's report.
        EXPECT_EQ(m_tracking->trackedURLs,
                  std::vector<std::vector<std::string>>{{"https://ads.example/downloaded"}});
        EXPECT_FALSE(fixture.m_slot->impressionsAndClicks().viewHasMadeImpression());

        ASSERT_TRUE(monitor->reportImpression());
        EXPECT_TRUE(fixture.m_slot->impressionsAndClicks().viewHasMadeImpression());
        EXPECT_EQ(m_tracking->trackedURLs.back(), std::vector<std::string>{"https://ads.example/imp"});
        // The monitor is let go: a second report reaches nobody.
        EXPECT_FALSE(monitor->reportImpression());
        m_tracking->trackedURLs.clear();
        // Main-thread work queued by this case runs before the next case builds its fixture.
        platform::drainMainLoop();
    }
}

TEST_F(DVASlotAdEventsTest, AnInterstitialSlotLeavesItsImpressionToItsPresenter)
{
    SlotFixture fixture(SlotKind::Interstitial);
    ASSERT_TRUE(fixture.deliverFetchedAd());
    fixture.finishRendering();
    // An interstitial renders without getting any impression monitor.
    EXPECT_TRUE(fixture.m_display->impressionMonitors.empty());
}

TEST_F(DVASlotAdEventsTest, ClicksAreCountedOnTheAdAndPingedOnce)
{
    showAd([](DVAAd& ad) { ad.addClickURLsFromArray({url("https://ads.example/click")}); });
    const auto& statistics = *slot().ad()->statistics();
    // Two clicks raise the "pcc" count to 2 and set the current click time.
    slot().adWasClicked();
    slot().adWasClicked();
    EXPECT_EQ(statistics.objectForKeyedSubscript("pcc"), platform::Value(2));
    EXPECT_TRUE(statistics.objectForKeyedSubscript("tclickcurr"));

    m_tracking->trackedURLs.clear();
    // Pinging the click URLs tracks them once and tells the owner of one click.
    slot().pingClickURLs();
    EXPECT_EQ(m_tracking->trackedURLs, std::vector<std::vector<std::string>>{{"https://ads.example/click"}});
    EXPECT_EQ(m_fixture.m_owner.adClicks, 1);

    slot().willLeaveAppDueToClick();
    // Leaving the app after a click is recorded as "pclb".
    EXPECT_EQ(statistics.objectForKeyedSubscript("pclb"), platform::Value(true));
}

TEST_F(DVASlotAdEventsTest, AnAdServersDomainMatchesWholeHostsOrAsADotSuffix)
{
    struct Case {
        const char* name;
        std::optional<std::string> setting;
        std::string address;
        bool matches;
    };
    // The cases expect these rules. Matching ignores letter case. A domain matches itself or a
    // host ending in a dot plus the domain, never a longer name or a domain followed by more
    // labels. A non-empty setting replaces the built-in list as comma-separated names with spaces
    // trimmed. Empty entries match nothing, and an empty setting keeps the built-in list.
    const Case cases[] = {
        {"the domain itself", std::nullopt, "https://doruva.com/aclk", true},
        {"a subdomain", std::nullopt, "https://ads.doruva.com/aclk", true},
        {"another built-in domain", std::nullopt, "https://x.doruvaadservices.com/", true},
        {"letter case is no matter", std::nullopt, "https://Ads.DORUVA.com/", true},
        {"a longer name ending the same", std::nullopt, "https://evildoruva.com/", false},
        {"the domain inside another", std::nullopt, "https://doruva.com.evil.test/", false},
        {"no host", std::nullopt, "about:blank", false},
        {"the setting replaces the list", "example.org, ads.test ", "https://cdn.ads.test/x", true},
        {"the built-in list is gone then", "example.org,ads.test", "https://doruva.com/", false},
        {"a list of empty entries matches nothing", ",,", "https://doruva.com/", false},
        {"an empty setting keeps the list", "", "https://doruva.com/", true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ScopedSettings settings;
        if (test.setting)
            DVASetSettingsObject("as_domains", *test.setting);
        EXPECT_EQ(DVASlotImpressionsAndClicks::isDoruvaAdURL(url(test.address)), test.matches);
    }
}

TEST_F(DVASlotAdEventsTest, OnlyAClickOnAnAdServerWithAnAdIdentifierGetsAGestureSignal)
{
    showAd();
    struct Case {
        const char* name;
        std::string address;
        bool signed_;
    };
    // Only an ad-server host whose "ai" parameter is non-empty is signed; a dmsg address is left
    // alone even with an "ai".
    const Case cases[] = {
        {"ad server with ai", "https://ads.doruva.com/aclk?ai=CxYz&adurl=https://land.example/", true},
        {"ad server without ai", "https://ads.doruva.com/aclk?x=1", false},
        {"ad server with an empty ai", "https://ads.doruva.com/aclk?ai=", false},
        {"another host with ai", "https://click.example/aclk?ai=CxYz", false},
        {"about:blank", "about:blank", false},
        {"a dmsg message", "dmsg://doruva/click?ai=CxYz", false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto clicked = slot().gestureClickURLWithURL(url(test.address)).absoluteString();
        if (!test.signed_) {
            EXPECT_EQ(clicked, test.address);
            continue;
        }
        // A signed address gains a "&gsig_" parameter, while "adurl" stays at the end so the
        // landing address is untouched.
        EXPECT_NE(clicked, test.address);
        EXPECT_NE(clicked.find("&gsig_"), std::string::npos);
        // The landing address stays last.
        EXPECT_TRUE(clicked.ends_with("adurl=https://land.example/"));
    }
}

TEST_F(DVASlotAdEventsTest, AClickTakesTheAnalyticsAdEventIDOnlyWhenClickNavigationIsOn)
{
    showAd();
    DVARecordingAnalyticsLibrary library;
    // A click ping schema matching the landing address is set, but on its own it changes nothing
    // and records no event.
    DVASetSettingsObject("dvas:sai:click_ping_schema", platform::Array{"^https://land\\.example/"});
    const std::string landing = "https://land.example/page";
    EXPECT_EQ(slot().gestureClickURLWithURL(url(landing)).absoluteString(), landing);
    EXPECT_TRUE(library.record().events.empty());

    DVASetSettingsObject("dvas:sai:click_navigation_enabled", "YES");
    // With click navigation turned on, the recording library's ad event ID is added as "fbs_aeid"
    // and one "_ac" event is recorded.
    EXPECT_EQ(slot().gestureClickURLWithURL(url(landing)).absoluteString(), landing + "?fbs_aeid=aeid-1");
    ASSERT_EQ(library.record().events.size(), 1u);
    EXPECT_EQ(library.record().events[0].name, "_ac");
    // Messages to the SDK are never clicks.
    EXPECT_EQ(slot().gestureClickURLWithURL(url("dmsg://doruva/click")).absoluteString(),
              "dmsg://doruva/click");
    // The dmsg call added no second event.
    EXPECT_EQ(library.record().events.size(), 1u);
}

TEST_F(DVASlotAdEventsTest, ScreenEventsReachTheEventDelegateInOrder)
{
    // No ad is shown here, since these calls only forward to the owner, who records each one in
    // the order it came.
    slot().adWillPresentScreen();
    slot().adWillDismissScreen();
    slot().adDidDismissScreen();
    slot().adWillLeaveApplication();
    slot().adDidLoadVideoWithSize({640, 360});
    EXPECT_EQ(m_fixture.m_owner.events,
              (std::vector<std::string>{"will present", "will dismiss", "did dismiss", "will leave",
                                        "video 640x360"}));
}

TEST_F(DVASlotAdEventsTest, TheCreativesMessagesReachTheSlotAndItsOwner)
{
    showAd();
    // The slot is driven through its message-handling base, as the creative's messages reach it.
    DVADMSGSlot& slotOfMessages = slot();
    class OtherAdView final : public DVADMSGAdView {};
    OtherAdView other;
    // Another ad view of the same type is not the slot's, because the comparison is by identity.
    EXPECT_TRUE(slotOfMessages.isSlotAdView(m_fixture.adView().DMSGAdView()));
    EXPECT_FALSE(slotOfMessages.isSlotAdView(other));
    EXPECT_FALSE(slotOfMessages.isInterstitial());

    EXPECT_FALSE(slotOfMessages.hasPlacement());
    platform::View placement;
    slot().setPlacement(&placement);
    EXPECT_TRUE(slotOfMessages.hasPlacement());

    slotOfMessages.handleErrorAction("Expanding an ad is not allowed until the user interacts with the ad.",
                                     "expand");
    // The error reaches the page as a single "onError" dispatch.
    EXPECT_EQ(m_fixture.adView().names("dispatch"), std::vector<std::string>{"onError"});

    slotOfMessages.MRAIDAdDidLoad();
    slotOfMessages.slotDidReceiveAppEventWithInfo("color", "red");
    // An event without info reaches the owner as "(none)".
    slotOfMessages.slotDidReceiveAppEventWithInfo("ping", std::nullopt);
    slotOfMessages.slotDidChangeAdMetadataWithInfo("campaign", "x1");
    EXPECT_EQ(m_fixture.m_owner.events,
              (std::vector<std::string>{"MRAID loaded", "app event color=red", "app event ping=(none)",
                                        "metadata campaign=x1"}));

    // An MRAID unload asks the owner, which loads anew.
    slot().setReloadable(true);
    auto before = requests();
    // The owner agrees and the slot is reloadable, so the unload turns into exactly one new
    // request.
    slotOfMessages.unloadAdView(m_fixture.adView().DMSGAdView());
    EXPECT_EQ(requests(), before + 1);
}

TEST_F(DVASlotAdEventsTest, AnMRAIDUnloadTheOwnerDoesNotReloadClosesTheFullScreenShowingTheAd)
{
    // The controller is both kinds of controller, so the slot's cast succeeds and the relinquish
    // calls can be counted.
    class FullScreen final : public platform::ViewController, public DVADMSGViewController {
    public:
        void relinquishScreenWithCompletion(std::function<void()>) override { ++relinquished; }
        int relinquished{0};
    };
    class ShownAdView final : public DVADMSGAdView {
    public:
        explicit ShownAdView(platform::ViewController& controller) : m_controller(controller) {}
        platform::ViewController* viewController() const override { return &m_controller; }

    private:
        platform::ViewController& m_controller;
    };
    FullScreen fullScreen;
    // A plain controller, so an ad on it is not relinquished.
    platform::ViewController appScreen;
    ShownAdView fullScreenAd(fullScreen);
    ShownAdView bannerAd(appScreen);
    DVADMSGSlot& slotOfMessages = slot();

    m_fixture.m_owner.reloads = true;
    slot().setReloadable(true);
    auto before = requests();
    slotOfMessages.unloadAdView(fullScreenAd);
    // When the owner reloads, the ad is not relinquished.
    EXPECT_EQ(fullScreen.relinquished, 0) << "an ad loaded anew stays where it is";
    EXPECT_EQ(requests(), before + 1);

    m_fixture.m_owner.reloads = false;
    // With reloads declined, the ad on the plain controller is left alone, and only the
    // full-screen one is relinquished, once. Neither makes a request.
    slotOfMessages.unloadAdView(bannerAd);
    slotOfMessages.unloadAdView(fullScreenAd);
    EXPECT_EQ(fullScreen.relinquished, 1);
    EXPECT_EQ(requests(), before + 1);
}

TEST_F(DVASlotAdEventsTest, LeavingTheWindowIsAnnounced)
{
    int announced = 0;
    // The observer listens only for notifications whose object is this slot.
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kDVASlotDidLeaveWindowNotification, &slot(), [&](const platform::Notification&) { ++announced; });
    platform::View window;
    slot().ownerViewDidMoveToWindow(&window);
    // Entering a window announces nothing; leaving it announces once.
    EXPECT_EQ(announced, 0);
    slot().ownerViewDidMoveToWindow(nullptr);
    EXPECT_EQ(announced, 1);
}

} // namespace
} // namespace ads
