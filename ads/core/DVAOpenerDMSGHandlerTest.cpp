/*
 * Drives DVAOpenerDMSGHandler through handleRequest with real dmsg URLs and checks what the
 * recording opener, slot, ad view and click tracking saw. The fixture wires one recording opener
 * to a slot and an ad view and registers recording click tracking. Each test sends messages and
 * compares recorded strings, draining the main loop where an action is deferred.
 */
#include "ads/core/DVAOpenerDMSGHandler.h"

#include "ads/core/DVARecordingDMSGTargets.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

class DVAOpenerDMSGHandlerTest : public testing::Test {
protected:
    DVAOpenerDMSGHandlerTest()
    {
        // The constructor body runs after every member is built, so the slot, ad view and tracking
        // already exist when they are wired in.
        m_opener.slot = &m_slot;
        m_opener.adView = &m_adView;
        DVARegisterClickURLTracking(m_tracking);
    }

    // Returns whether the handler took the message; every message these tests send is expected to
    // count as handled, even one that opens nothing.
    bool send(const std::string& url)
    {
        return m_handler.handleRequest(platform::URL::parse(url).value(), &m_adView);
    }

    // Declared first, so it is destroyed after every other member.
    DVAScopedRegistrations m_registrations;
    std::vector<std::string> m_opened;
    DVARecordingDMSGSlot<> m_slot;
    DVARecordingDMSGAdView m_adView;
    // m_opened is declared above, so it exists when the opener takes it; m_handler, declared last,
    // is built from a finished opener.
    DVARecordingDMSGOpener m_opener{m_opened};
    std::shared_ptr<DVARecordingClickURLTracking> m_tracking =
        std::make_shared<DVARecordingClickURLTracking>();
    DVAOpenerDMSGHandler m_handler{m_opener};
};

// The landing URL percent-encoded as a query value; decoded it is the landing string the
// expectations use.
constexpr const char* kLanding = "https%3A%2F%2Fexample.test%2Fland%3Fx%3D1";

TEST_F(DVAOpenerDMSGHandlerTest, EachKindOfOpenGoesToItsOpenerAction)
{
    const std::string landing = "https://example.test/land?x=1";
    // The recording slot's gesture click address: opening an app goes through the slot, so those
    // cases expect this form rather than the bare landing URL.
    const std::string clickLanding = "https://click.example.test/aclk?adurl=" + landing;
    struct Case {
        std::string query;
        std::vector<std::string> opened;
    };
    const std::string u = std::string("u=") + kLanding;
    // A trailing number is the orientation mask: 30 with no or an unknown "o", 6 for "p", 24 for
    // "l". Lines for a web app or an expand end with the custom-close flag, lines for the store
    // end with the wait flag, and "-" marks a missing value. Cases with no "u" and no HTML open
    // nothing.
    const Case cases[] = {
        {"a=browser&" + u, {"browser " + landing + " 30"}},
        {"a=video&" + u, {"browser " + landing + " 30"}},
        {"a=browser&o=p&" + u, {"browser " + landing + " 6"}},
        {"a=inline_browser&o=l&" + u, {"safari " + landing + " 24"}},
        {"a=browser&o=x&" + u, {"browser " + landing + " 30"}},
        {"a=browser", {}},
        {"a=app&" + u, {"app " + clickLanding}},
        {"a=call&" + u, {"app " + clickLanding}},
        {u, {"app " + clickLanding}},
        {"a=unheard_of&" + u, {"app " + clickLanding}},
        {"a=webapp&" + u + "&html=%3Cp%3Eignored", {"webApp " + landing + " 30 0"}},
        {"a=webapp&html=%3Cp%3Ehi&baseurl=https%3A%2F%2Fexample.test%2F&custom_close=1",
         {"webAppHTML <p>hi https://example.test/ 30 1"}},
        {"a=webapp", {}},
        {"a=expand&o=l&custom_close=1", {"expand 24 1"}},
        {"a=expand&custom_close=true", {"expand 30 0"}},
        {"a=in_app_store&product_id=12&" + u, {"inAppStore 12 " + landing + " 1"}},
        {"a=in_app_store&product_id=12&wait_for_fetch=false", {"inAppStore 12 - 0"}},
        {"a=in_app_store&product_id=12&wait_for_fetch=1", {"inAppStore 12 - 0"}},
        {"a=in_app_store&product_id=12&wait_for_fetch=true", {"inAppStore 12 - 1"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.query);
        // Cleared for each case, so each expectation sees only what that one message opened.
        m_opened.clear();
        EXPECT_TRUE(send("dmsg://ad/open?" + test.query));
        EXPECT_EQ(m_opened, test.opened);
    }
    // fetchAppStore is its own message, not a kind of "open", so it is checked outside the table.
    m_opened.clear();
    EXPECT_TRUE(send("dmsg://ad/fetchAppStore?product_id=7"));
    EXPECT_EQ(m_opened, std::vector<std::string>{"fetchInAppStore 7 -"});
}

TEST_F(DVAOpenerDMSGHandlerTest, TheCurrentOrientationFamilyFollowsTheStatusBar)
{
    auto& application = platform::Application::shared();
    // The status bar is process-wide, so it is saved and then restored before the expectation,
    // leaving later tests the orientation they started with.
    auto before = application.statusBarOrientation();
    application.setStatusBarOrientation(platform::InterfaceOrientation::LandscapeLeft);
    send(std::string("dmsg://ad/open?a=browser&o=c&u=") + kLanding);
    application.setStatusBarOrientation(platform::InterfaceOrientation::Portrait);
    send(std::string("dmsg://ad/open?a=browser&o=c&u=") + kLanding);
    application.setStatusBarOrientation(before);
    // Landscape left yields 24 and portrait 6: "c" takes the family of the status bar at the
    // moment each message arrives.
    EXPECT_EQ(m_opened, (std::vector<std::string>{"browser https://example.test/land?x=1 24",
                                                  "browser https://example.test/land?x=1 6"}));
}

// Each forbidden-scheme message still counts as handled but opens nothing; then, with no touch at
// all, a browser, a store sheet and an expand are all refused.
TEST_F(DVAOpenerDMSGHandlerTest, NothingOpensBeforeTheUsersTouchOrForAForbiddenScheme)
{
    const std::string queries[] = {
        "a=browser&u=javascript%3Aalert(1)",
        "a=inline_browser&u=file%3A%2F%2F%2Fetc%2Fpasswd",
        "a=deep_link&event_id=e1&u=data%3Atext%2Fhtml%2Cx",
        "a=webapp&u=javascript%3Aalert(1)",
    };
    for (const auto& query : queries) {
        SCOPED_TRACE(query);
        EXPECT_TRUE(send("dmsg://ad/open?" + query));
    }
    // Drained so the queued deep link has also run and been refused before the check.
    platform::drainMainLoop();
    EXPECT_TRUE(m_opened.empty());

    // Without a touch even the expand is refused, and it alone reports an error to the slot,
    // carrying the opener's message.
    m_opener.touched = false;
    send(std::string("dmsg://ad/open?a=browser&u=") + kLanding);
    send(std::string("dmsg://ad/open?a=in_app_store&product_id=3&u=") + kLanding);
    send("dmsg://ad/open?a=expand");
    EXPECT_TRUE(m_opened.empty());
    EXPECT_EQ(m_slot.calls, std::vector<std::string>{std::string("error expand: ") +
                                                     DVADMSGOpener::kExpandBeforeInteractionMessage});
}

// A page may ask to open again and again after one touch: the touch opens the first thing asked, every
// later opening is refused until the next touch, and the refusals are said once a touch. The ad's own
// expand is no opening.
TEST_F(DVAOpenerDMSGHandlerTest, OneTouchOpensOneThingAndTheRestAreRefusedAndSaidOnce)
{
    std::vector<std::string> logged;
    DVALogger::sharedInstance().setLineWriter([&](const std::string& line) { logged.push_back(line); });
    const std::string browser = std::string("dmsg://ad/open?a=browser&u=") + kLanding;
    // Touch 1 lets the first browser open; the app, browser, in-app browser, web app and store
    // openings after it are refused, while the expand still goes through and the repeated browser
    // is refused.
    m_opener.touch = 1;
    send(browser);
    for (const char* query :
         {"a=app", "a=browser", "a=inline_browser", "a=webapp", "a=in_app_store&product_id=3"})
        send(std::string("dmsg://ad/open?") + query + "&u=" + kLanding);
    send("dmsg://ad/open?a=expand");
    send(browser);
    EXPECT_EQ(m_opened,
              (std::vector<std::string>{"browser https://example.test/land?x=1 30", "expand 30 0"}));

    // A new touch number allows one more opening, the first of these two browsers, for three in
    // all.
    m_opener.touch = 2;
    send(browser);
    send(browser);
    EXPECT_EQ(m_opened.size(), 3u);
    // Waits for pending log lines before unhooking the writer, which captures the local vector by
    // reference and must not outlive it.
    DVALogger::sharedInstance().waitForLogging();
    DVALogger::sharedInstance().setLineWriter({});
    // The refusals span two touches and are logged as two lines, one per touch.
    EXPECT_EQ(logged.size(), 2u) << "once for each touch";
    for (const auto& line : logged)
        EXPECT_NE(line.find("one touch of the ad opens one thing"), std::string::npos) << line;
}

TEST_F(DVAOpenerDMSGHandlerTest, ADeepLinkOpensAfterTheCurrentMessageAndNeedsItsEventID)
{
    // The first link lacks event_id and is dropped; the second is queued and recorded only after
    // the drain.
    send(std::string("dmsg://ad/open?a=deep_link&u=") + kLanding);
    send(std::string("dmsg://ad/open?a=deep_link&event_id=e7&u=") + kLanding);
    EXPECT_TRUE(m_opened.empty()) << "not while the message is being handled";
    platform::drainMainLoop();
    EXPECT_EQ(m_opened, std::vector<std::string>{"appLink https://example.test/land?x=1 e7"});
}

TEST_F(DVAOpenerDMSGHandlerTest, AClickPingsTheSlotsClickAddressAndOpensNothing)
{
    // The click with "u" pings the slot's click address once; the one without pings nothing, yet
    // both count as handled.
    EXPECT_TRUE(send(std::string("dmsg://ad/click?u=") + kLanding));
    EXPECT_TRUE(send("dmsg://ad/click"));
    EXPECT_EQ(
        m_tracking->tracked,
        std::vector<std::string>{"https://click.example.test/aclk?adurl=https://example.test/land?x=1"});
    EXPECT_TRUE(m_opened.empty());
}

TEST_F(DVAOpenerDMSGHandlerTest, AnUnconfirmedClickPassesOnOnlyItsThreeKeys)
{
    // A bare unconfirmed click still reaches the ad view with {}; the full one passes exactly the
    // three keys, without "other".
    send("dmsg://ad/unconfirmedClick");
    send("dmsg://ad/unconfirmedClick?timestamp=12&asset_id=a&id=9&other=x");
    EXPECT_EQ(m_adView.calls,
              (std::vector<std::string>{"unconfirmedClick {}",
                                        R"(unconfirmedClick {"asset_id":"a","id":"9","timestamp":"12"})"}));
}

TEST_F(DVAOpenerDMSGHandlerTest, MessagesStillCountAsHandledOnceTheOpenerIsGone)
{
    std::vector<std::string> opened;
    auto opener = std::make_unique<DVARecordingDMSGOpener>(opened);
    // The handler keeps only a weak pointer, so resetting the unique_ptr leaves it without an
    // opener.
    DVAOpenerDMSGHandler handler{*opener};
    opener.reset();
    for (const char* url :
         {"dmsg://ad/open?a=browser&u=https%3A%2F%2Fexample.test",
          "dmsg://ad/click?u=https%3A%2F%2Fexample.test", "dmsg://ad/fetchAppStore?product_id=1"}) {
        SCOPED_TRACE(url);
        EXPECT_TRUE(handler.handleRequest(platform::URL::parse(url).value(), &m_adView));
    }
    // Drained in case anything was queued; still nothing opens and no click is pinged, because the
    // slot came from the opener.
    platform::drainMainLoop();
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(m_tracking->tracked.empty());
}

} // namespace
} // namespace ads
