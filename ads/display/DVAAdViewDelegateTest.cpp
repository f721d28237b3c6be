/*
 * Tests how DVAAdViewDelegate decides the ad page's navigations, using a recording web view, a
 * recording opener and a recording slot instead of a real engine. The fixture builds one ad view
 * whose delegate owns the opener, loads a creative and simulates its start. Each test drives the
 * delegate through `navigate`, which returns the web view's allow decision. It then checks what
 * the opener recorded, the slot's click count and calls, which dmsg handlers ran and when, what
 * reached the notification center or the page, and how the delegate and ad view let go of each
 * other.
 */
#include "ads/display/DVAAdViewDelegate.h"

#include "ads/core/DVARecordingDMSGTargets.h"
#include "ads/core/DVAScopedCoreRegistration.h"
#include "ads/display/DVAAdView.h"
#include "ads/display/DVADisplayTestSupport.h"
#include "ads/display/DVARecordingOpener.h"
#include "ads/display/DVAViewController.h"
#include "ads/foundation/DVAClocks.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ValuesForTesting.h"
#include "platform/runloop/ManualClock.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace ads {
namespace {

using platform::NavigationType;

using platform::values_for_testing::url;

// Knows one message; records each it runs, with whether it still had its ad view.
class RecordingHandler final : public DVADMSGHandler {
public:
    // Registers a single action under `name`. `log` is held by reference, so the fixture's vector
    // must outlive the delegate that keeps this handler.
    RecordingHandler(std::vector<std::string>& log, std::string name, bool synchronous)
        : m_log(log), m_synchronous(synchronous)
    {
        m_table.emplace(
            std::move(name), [](DVADMSGHandler& handler, DVADMSGAdView* adView, const platform::Dictionary&) {
                // The cast holds only while the delegate invokes each action with the handler
                // whose table it came from, which is this object.
                auto& self = static_cast<RecordingHandler&>(handler);
                // Logs whether the message still resolves to a live DVAAdView. A deferred message
                // whose ad view was destroyed before it ran logs "without view".
                self.m_log.push_back(DVAAdView::fromDMSGAdView(adView) ? "with view" : "without view");
            });
    }
    // True lets the delegate run the action during the navigation itself. False defers it to a
    // later main-loop turn. The "enable_sync_dmsg" setting turned off defers both kinds.
    bool shouldHandleNotificationSynchronously() const override { return m_synchronous; }

protected:
    // Points at the member table, so the pointer is valid for as long as this handler lives.
    const ActionTable* actionBlockDictionary() const override { return &m_table; }

private:
    std::vector<std::string>& m_log;
    bool m_synchronous;
    ActionTable m_table;
};

// Members are built in declaration order. `m_handled` and `m_slot` exist before the delegate and
// are destroyed after it. `m_opener` is created and then handed to `m_delegate`, so it is a
// non-owning alias that lives as long as the delegate. `m_adView` comes last and is destroyed
// first.
class DVAAdViewDelegateTest : public testing::Test {
protected:
    // The load is only started here, never finished, so `hasLoadedAtLeastOnce` stays false until a
    // test calls `finishLoad`. The click test depends on that.
    DVAAdViewDelegateTest()
    {
        m_opener->setSlot(&m_slot);
        m_adView->setDelegate(&m_delegate);
        m_adView->loadHTMLStringBaseURL("<p>ad</p>", url("https://ads.example.test/creative"));
        page().simulateStartLoad(url("https://ads.example.test/creative"));
    }
    // Runs any deferred message work queued by the test while the delegate, handlers and logs
    // still exist.
    ~DVAAdViewDelegateTest() override { platform::drainMainLoop(); }

    // The factory's most recent web view, which is the one the ad view created in its constructor.
    platform::RecordingWebView& page() { return m_factory.last(); }
    void finishLoad()
    {
        page().simulateFinishLoad();
        // A finished load may queue main-loop work, so the loop is drained before the test goes
        // on.
        platform::drainMainLoop();
    }
    // True means the page may load the address itself. False means it was refused, opened
    // elsewhere or taken as a dmsg message.
    bool navigate(std::string_view to, NavigationType type = NavigationType::LinkClicked)
    {
        return page().simulateNavigation({.request = platform::URLRequest(url(to)), .navigationType = type});
    }
    std::shared_ptr<RecordingHandler> addHandler(std::string name, bool synchronous)
    {
        // The handler writes into `m_handled`, so every handler a test adds shares one ordered
        // log.
        auto handler = std::make_shared<RecordingHandler>(m_handled, std::move(name), synchronous);
        m_delegate.addDMSGHandler(handler);
        return handler;
    }

    // The click window below relies on `advance` moving the value returned by
    // DVAMonotonicMilliseconds.
    platform::ScopedManualClock m_clock;
    DVAScopedSettings m_settings;
    DVAScopedCoreRegistration m_coreRegistration;
    DVARecordingWebViewFactory m_factory;
    std::vector<std::string> m_opened;
    std::vector<std::string> m_handled;
    DVARecordingOpenerSlot m_slot;
    DVARecordingOpener* m_opener = new DVARecordingOpener(m_opened);
    // Takes ownership of `m_opener`. Deleting that pointer anywhere else would free it twice.
    DVAAdViewDelegate m_delegate{std::unique_ptr<DVAOpener>(m_opener)};
    std::unique_ptr<DVAAdView> m_adView = DVAAdView::create({0, 0, 320, 50}, {}, m_factory.factory());
};

TEST_F(DVAAdViewDelegateTest, TheNavigationPolicyDecidesLoadsOpensAndClicks)
{
    // Load means `navigate` returned true. Refuse means false with nothing opened. Open means
    // false with exactly one opener record.
    enum class Outcome { Load, Refuse, Open };
    struct Case {
        const char* name;
        std::string to;
        NavigationType type;
        DVASlotState state;
        bool touched;
        // The gap between the slot's `lastLoaded` and the navigation. At 150 ms a touched link
        // opens, while at 149 ms it still loads, so the threshold falls between the two.
        uint64_t millisecondsSinceLoad;
        Outcome expected;
        // The opener's record, written as a kind followed by an address. Empty means the opener
        // must record nothing.
        std::string opened = "";
    };
    const std::string landing = "https://landing.example.test/";
    // The record expected when a web landing is opened: kind "app", with the click address
    // carrying `adurl` set to the landing.
    const std::string click = "app https://click.example.test/aclk?adurl=" + landing;
    const auto link = NavigationType::LinkClicked;
    const auto valid = DVASlotState::ValidAd;
    const std::vector<Case> cases = {
        {"a touched link is a click", landing, link, valid, true, 150, Outcome::Open, click},
        {"an untouched link loads", landing, link, valid, false, 150, Outcome::Load},
        {"too soon after the load", landing, link, valid, true, 149, Outcome::Load},
        {"a form counts as a click", landing, NavigationType::FormSubmitted, valid, true, 1000, Outcome::Open,
         click},
        {"a script's navigation counts too", landing, NavigationType::Other, valid, true, 1000, Outcome::Open,
         click},
        {"back and forward load", landing, NavigationType::BackForward, valid, true, 1000, Outcome::Load},
        {"reload loads", landing, NavigationType::Reload, valid, true, 1000, Outcome::Load},
        {"while rendering", landing, link, DVASlotState::RenderingAd, true, 1000, Outcome::Load},
        {"after the core failed", landing, link, DVASlotState::SDKCoreFailed, true, 1000, Outcome::Load},
        {"an invalidated slot", landing, link, DVASlotState::Invalidated, true, 1000, Outcome::Load},
        {"an idle slot", landing, link, DVASlotState::Idle, true, 1000, Outcome::Open, click},
        {"http counts as https", "http://landing.example.test/", link, valid, true, 1000, Outcome::Open,
         "app https://click.example.test/aclk?adurl=http://landing.example.test/"},
        {"file never loads", "file:///etc/passwd", NavigationType::Other, valid, true, 1000, Outcome::Refuse},
        {"javascript never opens", "javascript:alert(1)", link, valid, true, 1000, Outcome::Refuse},
        {"data never opens", "data:text/html,x", link, valid, true, 1000, Outcome::Refuse},
        {"about:blank loads", "about:blank", NavigationType::Other, valid, false, 1000, Outcome::Load},
        {"a frame written inline loads", "about:srcdoc", NavigationType::Other, valid, false, 1000,
         Outcome::Load},
        {"other about pages do not", "about:config", NavigationType::Other, valid, true, 1000,
         Outcome::Refuse},
        {"a touched mailto opens the composer", "mailto:a@example.test", link, valid, true, 1000,
         Outcome::Open, "email mailto:a@example.test"},
        {"an untouched mailto does nothing", "mailto:a@example.test", link, valid, false, 1000,
         Outcome::Refuse},
        {"a touched sms opens the composer", "sms:123", link, valid, true, 1000, Outcome::Open,
         "sms sms:123"},
        {"an undeclared scheme never opens", "otherapp://x", link, valid, true, 1000, Outcome::Refuse},
        {"a jump inside the page", "https://ads.example.test/creative#part", link, valid, true, 1000,
         Outcome::Refuse},
        {"the same address as a script's navigation", "https://ads.example.test/creative#part",
         NavigationType::Other, valid, false, 1000, Outcome::Load},
        {"a dmsg is never loaded", "dmsg://doruva/nobody", link, valid, true, 1000, Outcome::Refuse},
    };
    // One finished load covers the whole table, so every case runs after the first load.
    finishLoad();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        m_opened.clear();
        // Every input is set afresh for each case because an opened click consumes the touch, as
        // the click test shows.
        m_slot.slotState = testCase.state;
        m_adView->setTouched(testCase.touched);
        // Setting `lastLoaded` to now and then advancing makes the gap exactly the case's
        // milliseconds, for example 149 versus 150.
        m_slot.lastLoaded = DVAMonotonicMilliseconds();
        m_clock.advance(std::chrono::milliseconds(testCase.millisecondsSinceLoad));
        bool allowed = navigate(testCase.to, testCase.type);
        EXPECT_EQ(allowed, testCase.expected == Outcome::Load);
        EXPECT_EQ(m_opened, testCase.opened.empty() ? std::vector<std::string>{}
                                                    : std::vector<std::string>{testCase.opened});
        // The opener is given the ad view and request for every case, including those that load or
        // are refused.
        EXPECT_EQ(m_opener->adView(), m_adView.get());
        EXPECT_EQ(m_opener->navigationRequest()->url().absoluteString(), testCase.to);
    }
}

// Points the main bundle at a temporary Info.plist that declares "MyApp" and "javascript". The pid
// in the folder name keeps concurrent runs apart, and the original bundle is restored at the end.
TEST_F(DVAAdViewDelegateTest, TheSchemesTheAppDeclaresOpenAfterATouch)
{
    auto original = platform::Bundle::main().resourcePath();
    auto bundle = std::filesystem::temp_directory_path() / ("display-bundle-" + std::to_string(::getpid()));
    std::filesystem::create_directories(bundle);
    std::ofstream(bundle / "Info.plist") << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>LSApplicationQueriesSchemes</key><array><string>MyApp</string><string>javascript</string></array>
</dict></plist>)";
    platform::Bundle::setMainForTesting(bundle);
    finishLoad();
    // A declared scheme is still refused before a touch, and nothing is opened.
    EXPECT_FALSE(navigate("myapp://item/1"));
    EXPECT_TRUE(m_opened.empty()) << "not before a touch";
    m_adView->setTouched(true);
    // The address "myapp" opens although the declaration says "MyApp", so the declared schemes are
    // matched regardless of case.
    EXPECT_FALSE(navigate("myapp://item/1"));
    EXPECT_FALSE(navigate("javascript:alert(1)"));
    EXPECT_FALSE(navigate("otherapp://item/1"));
    EXPECT_EQ(m_opened, std::vector<std::string>{"app myapp://item/1"})
        << "declaring javascript does not allow it";
    platform::Bundle::setMainForTesting(original);
    std::filesystem::remove_all(bundle);
}

TEST_F(DVAAdViewDelegateTest, AClickCountsOnTheSlotAndNamesThePageItCameFrom)
{
    m_adView->setTouched(true);
    // Before the first finished load, even a touched link loads in the page and no click is
    // counted.
    EXPECT_TRUE(navigate("https://landing.example.test/")) << "no click before the first finished load";
    finishLoad();
    m_slot.lastLoaded = DVAMonotonicMilliseconds();
    // One second is well past the 150 ms window measured from `lastLoaded`.
    m_clock.advance(std::chrono::seconds(1));
    EXPECT_FALSE(navigate("https://landing.example.test/"));
    EXPECT_EQ(m_slot.clicks, 1);
    // The opener is told the creative's address as the page the click came from.
    EXPECT_EQ(m_opener->referringURL(), url("https://ads.example.test/creative"));
    EXPECT_TRUE(m_delegate.hasLoadedAtLeastOnce());

    // One touch counts one click: the page's next navigations load in the ad until the next touch.
    EXPECT_TRUE(navigate("https://landing.example.test/again"));
    // The touch was spent on the first click, so further navigations load in the page without
    // counting.
    EXPECT_TRUE(navigate("https://landing.example.test/and-again"));
    EXPECT_EQ(m_slot.clicks, 1);
    m_adView->setTouched(true);
    EXPECT_FALSE(navigate("https://landing.example.test/next"));
    // A new touch makes the next navigation a second click.
    EXPECT_EQ(m_slot.clicks, 2);
}

// Checks when each kind of handler runs, and what a deferred action sees once its ad view is gone.
TEST_F(DVAAdViewDelegateTest, MessagesGoToSynchronousHandlersAtOnceAndToTheRestOneTurnLater)
{
    addHandler("syncMessage", true);
    addHandler("laterMessage", false);
    // A dmsg navigation is refused, not loaded, whether its handler runs now or later.
    EXPECT_FALSE(navigate("dmsg://doruva/syncMessage?a=1"));
    EXPECT_FALSE(navigate("dmsg://doruva/laterMessage"));
    // After the two navigations only the synchronous handler has run. The deferred one waits for
    // the drain.
    EXPECT_EQ(m_handled, std::vector<std::string>{"with view"}) << "the synchronous one at once";
    platform::drainMainLoop();
    EXPECT_EQ(m_handled, (std::vector<std::string>{"with view", "with view"}));

    // A message still waiting when its ad view goes reaches the handler without it.
    m_handled.clear();
    EXPECT_FALSE(navigate("dmsg://doruva/laterMessage"));
    // Destroying the ad view before the drain leaves the queued message with no view to resolve.
    m_adView.reset();
    platform::drainMainLoop();
    EXPECT_EQ(m_handled, std::vector<std::string>{"without view"});
}

TEST_F(DVAAdViewDelegateTest, WithSynchronousMessagesOffEveryHandlerWaitsForTheMainQueuePass)
{
    addHandler("syncMessage", true);
    // Changed after the handler was added, and it still takes effect for the next message.
    m_settings.set("enable_sync_dmsg", false);
    EXPECT_FALSE(navigate("dmsg://doruva/syncMessage"));
    EXPECT_TRUE(m_handled.empty());
    platform::drainMainLoop();
    EXPECT_EQ(m_handled, std::vector<std::string>{"with view"});
}

// A message with no handler is posted to the default notification center under its path name. Its
// query parameters become the userInfo and the ad view becomes the object.
TEST_F(DVAAdViewDelegateTest, AMessageNobodyTakesIsPostedUnderItsNameOneTurnLaterAndNeverVanishes)
{
    std::vector<platform::Dictionary> posted;
    const void* postedObject = nullptr;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        "customMessage", nullptr, [&](const platform::Notification& notification) {
            posted.push_back(notification.userInfo);
            postedObject = notification.object;
        });
    EXPECT_FALSE(navigate("dmsg://doruva/customMessage?key=value"));
    // Handlers added after the message was sent do not see it.
    addHandler("customMessage", false);
    // Posting is deferred like an asynchronous handler's action.
    EXPECT_TRUE(posted.empty());
    platform::drainMainLoop();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].valueForKey("key").stringValue(), "value");
    // The notification's object identifies the ad view the message came from.
    EXPECT_EQ(postedObject, m_adView.get());
    EXPECT_TRUE(m_handled.empty());
}

// Built-in handlers take "video", "videoMeta" and "precache", so none of them is posted as a
// notification. The precache abort is answered to the page.
TEST_F(DVAAdViewDelegateTest, VideoMessagesAreTakenAndPrecacheReachesTheAdViewsOwnHandler)
{
    finishLoad();
    std::vector<std::string> unclaimed;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        "", nullptr,
        [&](const platform::Notification& notification) { unclaimed.push_back(notification.name); });
    for (const char* message :
         {"dmsg://ad/video?action=play", "dmsg://ad/videoMeta?duration=3", "dmsg://ad/precache?abort=1"})
        EXPECT_FALSE(navigate(message));
    platform::drainMainLoop();
    EXPECT_TRUE(std::ranges::none_of(unclaimed, [](const std::string& name) {
        return name == "video" || name == "videoMeta" || name == "precache";
    }));

    std::vector<platform::Value> precacheEvents;
    // Answers to the page appear as two-argument function calls whose first argument names the
    // event. The aborted precache must produce exactly one.
    for (const auto& call : page().functionCalls()) {
        if (call.arguments.size() == 2 && call.arguments[0].stringValue() == "onPrecacheEvent")
            precacheEvents.push_back(call.arguments[1]);
    }
    ASSERT_EQ(precacheEvents.size(), 1u);
    EXPECT_EQ(precacheEvents[0].asDictionary()->valueForKey("event"), platform::Value("precacheCanceled"));
}

// The `animations` parameter is the percent-encoded JSON array shown in the comment below, with a
// 300 ms duration.
TEST_F(DVAAdViewDelegateTest, ThePagesVideoBoxAnimationMovesTheAdViewsVideoFrameAndAnswersWhenDone)
{
    finishLoad();
    // [{"type":"video","final_video_box":{"x":10,"y":20,"w":160,"h":90}}]
    EXPECT_FALSE(
        navigate("dmsg://ad/animateViews?request_id=r1&animation_duration_ms=300&animations="
                 "%5B%7B%22type%22%3A%22video%22%2C%22final_video_box%22%3A%7B%22x%22%3A10%2C%22y%22%3A20"
                 "%2C%22w%22%3A160%2C%22h%22%3A90%7D%7D%5D"));
    platform::drainMainLoop();
    // After one drain the video frame already holds the final box of 10, 20, 160, 90. Only the
    // answer waits for the duration.
    EXPECT_EQ(m_adView->cachedVideoPlayerFrame(), platform::Rect(10, 20, 160, 90));

    // Gathers every "animation" answer sent to the page so far, and is re-run after each clock
    // step.
    auto answers = [&] {
        std::vector<platform::Value> found;
        for (const auto& call : page().functionCalls()) {
            if (call.arguments.size() == 2 && call.arguments[0].stringValue() == "animation")
                found.push_back(call.arguments[1]);
        }
        return found;
    };
    // At 299 ms no completion has been sent. One more millisecond reaches the 300 ms duration and
    // sends a single completion.
    m_clock.advance(std::chrono::milliseconds(299));
    EXPECT_TRUE(answers().empty());
    m_clock.advance(std::chrono::milliseconds(1));
    const platform::Dictionary completed{
        {"action", "completed"}, {"request_id", "r1"}, {"animation_enabled", true}};
    EXPECT_EQ(answers(), std::vector<platform::Value>{completed});
}

// The `url` parameter is itself a percent-encoded dcache address that carries an encoded web
// address. The test only checks that base handlers claim the message, so no "dcache" notification
// is posted.
TEST_F(DVAAdViewDelegateTest, ADCacheMessageIsTakenByTheBaseHandlers)
{
    finishLoad();
    std::vector<std::string> unclaimed;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        "", nullptr,
        [&](const platform::Notification& notification) { unclaimed.push_back(notification.name); });
    EXPECT_FALSE(navigate(
        "dmsg://ad/"
        "dcache?action=start_cache&url=dcache%3A%2F%2Fm%3Furl%3Dhttps%253A%252F%252Fcdn.test%252Fa"));
    platform::drainMainLoop();
    EXPECT_TRUE(std::ranges::none_of(unclaimed, [](const std::string& name) { return name == "dcache"; }));
}

// With "deeplinkplus_enabled" on, a "navigate" deeplink+ whose primary cannot be opened opens its
// fallback. This happens only when that fallback may open. Another host, or the setting off, opens
// nothing.
TEST_F(DVAAdViewDelegateTest, DeeplinkPlusOpensTheFallbackWhenThePrimaryCannotBeOpened)
{
    struct Case {
        const char* name;
        std::string to;
        bool settingOn;
        std::vector<std::string> opened;
    };
    const std::vector<Case> cases = {
        {"fallback",
         "deeplink+://navigate?primaryUrl=otherapp%3A%2F%2Fitem&fallbackUrl=https%3A%2F%2Ffb.example.test%2F",
         true,
         {"app https://fb.example.test/"}},
        {"no fallback", "deeplink+://navigate?primaryUrl=otherapp%3A%2F%2Fitem", true, {}},
        {"another host", "deeplink+://other?primaryUrl=https%3A%2F%2Fa.example.test%2F", true, {}},
        {"a fallback that may not open",
         "deeplink+://navigate?primaryUrl=x%3Ay&fallbackUrl=javascript%3Aalert(1)",
         true,
         {}},
        {"switched off, it is another scheme that is not declared",
         "deeplink+://navigate?primaryUrl=x%3Ay",
         false,
         {}},
    };
    finishLoad();
    m_adView->setTouched(true);
    // The ad view stays touched across cases. Nothing opens in any case but the first, so no touch
    // is consumed before the fallback case.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        m_opened.clear();
        m_settings.set("deeplinkplus_enabled", testCase.settingOn);
        // A deeplink+ address is never loaded in the page, whatever opens.
        EXPECT_FALSE(navigate(testCase.to));
        EXPECT_EQ(m_opened, testCase.opened);
    }
}

// Checks which trackers are pinged: the primary's when the primary opens, and otherwise the
// fallback's, even when nothing opens. Trackers that are not web addresses are skipped.
TEST_F(DVAAdViewDelegateTest, DeeplinkPlusPingsTheTrackersOfTheAddressItOpens)
{
    DVAScopedRegistrations registrations;
    struct Case {
        const char* name;
        std::string query;
        std::vector<std::string> opened;
        std::vector<std::string> tracked;
    };
    const std::string primaryTrackers = "&primaryTrackingUrl=https%3A%2F%2Ft.example.test%2Fp1&"
                                        "primaryTrackingUrl=https%3A%2F%2Ft.example.test%2Fp2";
    const std::string fallbackTracker = "&fallbackTrackingUrl=https%3A%2F%2Ft.example.test%2Ff";
    const std::vector<Case> cases = {
        {"the primary opens",
         "primaryUrl=https%3A%2F%2Fa.example.test%2F" + primaryTrackers + fallbackTracker,
         {"app https://a.example.test/"},
         {"https://t.example.test/p1", "https://t.example.test/p2"}},
        {"the fallback opens",
         "primaryUrl=otherapp%3A%2F%2Fitem&fallbackUrl=https%3A%2F%2Ffb.example.test%2F" + primaryTrackers +
             fallbackTracker,
         {"app https://fb.example.test/"},
         {"https://t.example.test/f"}},
        {"nothing opens, the fallback's trackers still count",
         "primaryUrl=otherapp%3A%2F%2Fitem" + primaryTrackers + fallbackTracker,
         {},
         {"https://t.example.test/f"}},
        {"only web addresses are pinged",
         "primaryUrl=https%3A%2F%2Fa.example.test%2F&primaryTrackingUrl=javascript%3Aalert(1)"
         "&primaryTrackingUrl=file%3A%2F%2F%2Fetc%2Fpasswd&primaryTrackingUrl=http%3A%2F%2Ft.example.test%"
         "2Fok",
         {"app https://a.example.test/"},
         {"http://t.example.test/ok"}},
        {"no trackers", "primaryUrl=https%3A%2F%2Fa.example.test%2F", {"app https://a.example.test/"}, {}},
    };
    // Before 9.0 the platform answers for any scheme, so a web primary can be opened. The settings
    // reset the device when the test ends.
    platform::Device::current().setSystemVersion("8.4");
    // A desktop with an application for every scheme the platform opens.
    platform::Application::shared().setURLLauncherForTesting([](const std::string&) { return true; });
    // Registers a recorder for the pinged addresses. `registrations` undoes the registration when
    // the test ends.
    auto tracking = std::make_shared<DVARecordingClickURLTracking>();
    DVARegisterClickURLTracking(tracking);
    finishLoad();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        m_opened.clear();
        // Cleared per case so each expectation lists only that case's pings.
        tracking->tracked.clear();
        // Each case is a tap of its own: a touch opens one thing.
        m_adView->setTouched(true);
        EXPECT_FALSE(navigate("deeplink+://navigate?" + testCase.query));
        EXPECT_EQ(m_opened, testCase.opened);
        EXPECT_EQ(tracking->tracked, testCase.tracked);
    }
    tracking->tracked.clear();
    // The ad view was touched again in the last case and nothing reset it, so this deeplink+ to
    // another host still counts as no deeplink.
    EXPECT_FALSE(
        navigate("deeplink+://elsewhere?primaryUrl=https%3A%2F%2Fa.example.test%2F" + primaryTrackers));
    EXPECT_TRUE(tracking->tracked.empty()) << "another host is no deeplink";
    // Clears the launcher override. Otherwise every scheme would remain openable for later tests.
    platform::Application::shared().setURLLauncherForTesting(nullptr);
}

// Destroying a delegate clears the ad view's delegate, and with it the opener the ad view
// reported.
TEST_F(DVAAdViewDelegateTest, TheDelegateForgetsItsAdViewWhenItGoes)
{
    // A second delegate with its own opener, separate from the fixture's delegate.
    auto delegate = std::make_unique<DVAAdViewDelegate>(std::make_unique<DVARecordingOpener>(m_opened));
    delegate->opener()->setAdView(m_adView.get());
    m_adView->setDelegate(delegate.get());
    // The ad view reports its delegate's opener once the delegate is set.
    EXPECT_EQ(m_adView->opener(), delegate->opener());
    delegate.reset();
    EXPECT_EQ(m_adView->delegate(), nullptr);
    EXPECT_EQ(m_adView->opener(), nullptr);
}

// An "open" message from the page is acted on only after a touch, and a javascript address in it
// opens nothing.
TEST_F(DVAAdViewDelegateTest, ThePagesOpenMessagesReachTheOpenerOnlyAfterATouch)
{
    const std::string message = "dmsg://ad/open?a=browser&u=https%3A%2F%2Flanding.example.test%2F";
    finishLoad();
    // Sent as a script's navigation, and still refused as a dmsg.
    EXPECT_FALSE(navigate(message, NavigationType::Other));
    platform::drainMainLoop();
    EXPECT_TRUE(m_opened.empty()) << "the page alone opens nothing";

    m_adView->setTouched(true);
    EXPECT_FALSE(navigate(message, NavigationType::Other));
    EXPECT_FALSE(navigate("dmsg://ad/open?a=browser&u=javascript%3Aalert(1)", NavigationType::Other));
    platform::drainMainLoop();
    // The one opened record is the browser open of the landing address. The javascript message
    // added nothing.
    EXPECT_EQ(m_opened, std::vector<std::string>{"browser https://landing.example.test/ 30"});
}

// An expand before any touch goes to the slot as an error call carrying the opener's fixed
// message, and the opener records nothing.
TEST_F(DVAAdViewDelegateTest, AnExpandBeforeATouchIsRefusedThroughTheSlot)
{
    finishLoad();
    EXPECT_FALSE(navigate("dmsg://ad/open?a=expand", NavigationType::Other));
    platform::drainMainLoop();
    EXPECT_TRUE(m_opened.empty());
    EXPECT_EQ(m_slot.calls, std::vector<std::string>{std::string("error expand: ") +
                                                     DVADMSGOpener::kExpandBeforeInteractionMessage});
}

// The page's process ends once on the inline screen and once on the full-screen controller. Only
// the full-screen controller is dismissed, so the count is 1.
TEST_F(DVAAdViewDelegateTest, AFullScreenAdWhosePageEndedGivesTheScreenBack)
{
    finishLoad();
    int dismissals = 0;
    auto fullScreen = std::make_shared<DVAViewController>();
    fullScreen->setDismissalCompletion([&] { ++dismissals; });
    platform::ViewController inlineScreen;
    // A banner's page ending on the app's own screen leaves that screen alone.
    for (platform::ViewController* shownOn :
         {&inlineScreen, static_cast<platform::ViewController*>(fullScreen.get())}) {
        // The same ad view is moved between the two screens, and each termination is handled after
        // one drain.
        m_adView->setViewController(shownOn);
        page().simulateProcessTermination();
        platform::drainMainLoop();
    }
    EXPECT_EQ(dismissals, 1);
}

} // namespace
} // namespace ads
