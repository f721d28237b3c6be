/*
 * Tests click tracking, mediation ping expansion and the debug signal against a local ad server.
 * The fixture serves three paths (a 200, a 500 and a 200 held back by one second of the manual
 * clock) and counts the requests each path gets. It is also each tracker's delegate and counts how
 * many trackers report that they finished. Each test drives the work with spinUntil or
 * drainMainLoop and checks request counts, background tasks and query parameters. The destructor
 * turns debug mode off and resets the application, so each test starts from the same shared state.
 */
#include "ads/telemetry/DVAClickTracker.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/telemetry/DVAAnalyticsTestSupport.h"
#include "ads/telemetry/DVAClickTrackerCollection.h"
#include "ads/telemetry/DVADebugSignal.h"
#include "ads/telemetry/DVAMediationURLExpander.h"
#include "ads/telemetry/DVAPingTestSupport.h"
#include "ads/telemetry/DVAPinger.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Application.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace ads {
namespace {

using namespace std::chrono_literals;
using adserver::Fixture;

// Weakable lets the tests hand the fixture to a tracker as a weak delegate through
// makeWeakPtr(*this).
class DVAClickTrackerTest : public testing::Test, public platform::Weakable, public DVAClickTrackerDelegate {
protected:
    DVAClickTrackerTest()
    {
        m_server->addFixture("/ok", Fixture{.status = 200});
        m_server->addFixture("/broken", Fixture{.status = 500});
        // The response is held back until the manual clock moves; the expiry test advances it by
        // one second to let this ping end.
        m_server->addFixture("/slow", Fixture{.status = 200, .delay = 1s});
    }
    ~DVAClickTrackerTest() override
    {
        // Debug mode goes off before the loop is drained and the application is reset, so queued
        // work runs with it off.
        DVAApplication::sharedInstance().setDebugModeEnabled(false);
        platform::drainMainLoop();
        platform::Application::shared().resetForTesting();
    }

    void trackerDidFinishTracking(DVAClickTracker& tracker) override
    {
        // The delegate must only be told after the tracker counts as tracked; the counter lets
        // tests check that it is told exactly once.
        EXPECT_TRUE(tracker.hasTracked());
        ++m_finishedCount;
    }

    std::string url(std::string_view path) const { return m_environment.url(path); }
    size_t requestCount(std::string_view path) const { return m_environment.requestCount(path); }

    // Members are built in declaration order, so the manual clock exists before the ping
    // environment and outlives it.
    platform::ScopedManualClock m_clock;
    DVAPingTestEnvironment m_environment;
    // Depends on m_environment being declared above it, since it is read during construction.
    adserver::AdServer* m_server = &m_environment.server();
    int m_finishedCount{0};
};

TEST_F(DVAClickTrackerTest, TracksEveryURLOnceInsideABackgroundTaskAndForgetsFinishedTrackers)
{
    auto& application = platform::Application::shared();
    DVAClickTrackerCollection collection;
    // Only strings that parse as URLs are tracked; a failed ping is not retried.
    collection.trackURLs(platform::Array{url("/ok?a"), "not a url", 42, url("/broken?b")});
    collection.trackURLs(std::vector<platform::URL>{platform::URL::parse(url("/ok?c")).releaseValue()});
    // Three trackers: the two parseable URLs from the array plus the one from the vector; the
    // string "not a url" and 42 make none.
    EXPECT_EQ(collection.trackerCount(), 3u);
    // Each tracker holds one background task until its ping ends.
    EXPECT_EQ(application.backgroundTaskCount(), 3u);

    ASSERT_TRUE(platform::spinUntil([&] { return collection.trackerCount() == 0; }));
    EXPECT_EQ(application.backgroundTaskCount(), 0u);
    // Once each for ?a and ?c.
    EXPECT_EQ(requestCount("/ok"), 2u);
    EXPECT_EQ(requestCount("/broken"), 1u);
    // Running an empty block on the pinger's lock queue and then draining the main loop flushes
    // any queued work before the count is read again.
    DVAPinger::sharedInstance()->lockQueue()->sync([] {});
    platform::drainMainLoop();
    EXPECT_EQ(requestCount("/broken"), 1u);
}

TEST_F(DVAClickTrackerTest, AnExpiredBackgroundTaskStillHearsThePingEndOnce)
{
    auto& application = platform::Application::shared();
    DVAClickTracker tracker;
    tracker.setDelegate(platform::makeWeakPtr(*this));
    tracker.trackURL(platform::URL::parse(url("/slow")).releaseValue());
    // Starting to track opens a background task at once.
    ASSERT_NE(tracker.backgroundTaskID(), platform::Application::invalidBackgroundTask);
    // The request has reached the server, but its response waits for the clock.
    ASSERT_TRUE(platform::spinUntil([&] { return requestCount("/slow") == 1; }));

    // Expiry drops the task ID and the task, but the ping is still outstanding: nothing counts as
    // tracked and the delegate is not told.
    application.expireBackgroundTasks();
    EXPECT_EQ(tracker.backgroundTaskID(), platform::Application::invalidBackgroundTask);
    EXPECT_EQ(application.backgroundTaskCount(), 0u);
    EXPECT_FALSE(tracker.hasTracked());
    EXPECT_EQ(m_finishedCount, 0);

    // Releases the held response; the ping's end reaches the delegate even though the task is
    // gone.
    m_clock.advance(1s);
    ASSERT_TRUE(platform::spinUntil([&] { return m_finishedCount == 1; }));
    EXPECT_TRUE(tracker.hasTracked());
    // A second end report for the same URL does not tell the delegate again.
    tracker.URLTrackingDidEnd(platform::URL::parse(url("/slow")).releaseValue(), true);
    EXPECT_EQ(m_finishedCount, 1);

    // No URL: nothing is pinged, no task begins and nobody is told.
    tracker.trackURL(std::nullopt);
    EXPECT_FALSE(tracker.hasTracked());
    EXPECT_EQ(application.backgroundTaskCount(), 0u);
    // Lets any delegate call that was deferred run before the count is checked.
    platform::drainMainLoop();
    EXPECT_EQ(m_finishedCount, 1);
}

// Expands a template by appending what it was given, so the test sees every value arrive.
class AppendingExpander final : public DVAMediationURLExpander {
public:
    std::optional<platform::URL> mediationURLFrom(const std::string& urlTemplate,
                                                  const DVAMediationTrackingValues& values,
                                                  const std::string& sessionID,
                                                  const std::string& sequenceNumber) override
    {
        // An empty template expands to nothing, so the tracker has no URL for it.
        if (urlTemplate.empty())
            return std::nullopt;
        // The session ID is passed on only as "none" or "some", so the test never depends on its
        // value.
        auto url =
            platform::URL::parse(urlTemplate + "&loc=" + values.appKey + "&qdata=" + values.qData +
                                 "&refresh=" + (values.refresh ? "1" : "0") + "&seq=" + sequenceNumber +
                                 "&session=" + (sessionID.empty() ? "none" : "some"));
        return url.isError() ? std::nullopt : std::optional(url.releaseValue());
    }
};

TEST_F(DVAClickTrackerTest, MediationTemplatesAreExpandedOneSequenceNumberEachAndTracked)
{
    DVAScopedRegistrations registrations;
    // The registration lasts only as long as the scoped registrations above.
    DVARegisterMediationURLExpander(std::make_shared<AppendingExpander>());
    DVAClickTrackerCollection collection;
    const DVAMediationTrackingValues values{.appKey = "unit", .refresh = true};
    struct Case {
        const char* name;
        std::optional<platform::Array> templates;
        std::optional<std::string> defaultTemplate;
        std::vector<std::string> tracked;
        int64_t templatesTakingANumber;
    };
    // In the first case the number 7 is not a template and takes no sequence number. In the last
    // case "" takes one, but its expansion is empty and nothing is sent.
    const Case cases[] = {
        {"two templates and a number",
         platform::Array{url("/ok?t=a"), 7, url("/ok?t=b")},
         url("/ok?t=default"),
         {"t=a", "t=b"},
         2},
        {"an empty list ignores the default", platform::Array{}, url("/ok?t=default"), {}, 0},
        {"no list takes the default", std::nullopt, url("/ok?t=default"), {"t=default"}, 1},
        {"an empty expansion is skipped", platform::Array{""}, std::nullopt, {}, 1},
    };
    auto sequenceNumber = [] {
        auto& statistics = DVAApplication::sharedInstance().statistics();
        // The application's running sequence counter, read as 0 before any template has taken a
        // number.
        return statistics.objectForKeyedSubscript("seq_num").value_or(0).integerValue();
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The server keeps requests across cases, so each case compares only the requests made
        // after this count.
        size_t before = requestCount("/ok");
        int64_t sequenceBefore = sequenceNumber();
        collection.trackMediationURLsFromTemplates(testCase.templates, testCase.defaultTemplate, values);
        ASSERT_TRUE(platform::spinUntil([&] { return collection.trackerCount() == 0; }));
        auto requests = m_server->requestsForPath("/ok");
        ASSERT_EQ(requests.size(), before + testCase.tracked.size());
        // Every template takes the application's next sequence number, a URL or not.
        EXPECT_EQ(sequenceNumber() - sequenceBefore, testCase.templatesTakingANumber);
        std::multiset<std::string> tracked;
        for (size_t index = before; index < requests.size(); ++index) {
            // Only the query was recorded, so it is put back on a base URL to be parsed into a
            // dictionary.
            auto query = DVADictionaryFromURLQuery(
                platform::URL::parse(url("/ok?") + requests[index].query.value_or("")).releaseValue(), false);
            EXPECT_EQ(query.valueForKey("loc"), platform::Value("unit"));
            EXPECT_EQ(query.valueForKey("refresh"), platform::Value("1"));
            // "some" shows the expander was given a non-empty session ID.
            EXPECT_EQ(query.valueForKey("session"), platform::Value("some"));
            EXPECT_TRUE(query.valueForKey("seq").isString());
            tracked.insert("t=" + query.valueForKey("t").stringValue());
        }
        // Compared as multisets, so the order in which the requests arrived does not matter.
        EXPECT_EQ(tracked, std::multiset<std::string>(testCase.tracked.begin(), testCase.tracked.end()));
    }
}

TEST_F(DVAClickTrackerTest, MediationClicksAndImpressionsCarryTheAnalyticsAdEventID)
{
    DVAScopedRegistrations registrations;
    DVARegisterMediationURLExpander(std::make_shared<AppendingExpander>());
    {
        DVARecordingAnalyticsLibrary library;
        // Both schemas match the test's /ok URLs, so a template tracked as a click (_ac) or an
        // impression (_ai) counts as one of these pings.
        DVASetSettingsObject("dvas:sai:click_ping_schema", platform::Array{"/ok\\?"});
        DVASetSettingsObject("dvas:sai:impression_ping_schema", platform::Array{"/ok\\?"});
        DVAClickTrackerCollection collection;
        struct Case {
            const char* eventType;
            std::optional<std::string> adEventID;
        };
        const Case cases[] = {{"_ac", "aeid-1"}, {"_ai", "aeid-1"}, {"ping", std::nullopt}};
        for (const auto& testCase : cases) {
            SCOPED_TRACE(testCase.eventType);
            size_t before = requestCount("/ok");
            // Cleared per case, so the event count belongs to this case alone.
            library.record().events.clear();
            collection.trackMediationURLsFromTemplates(
                platform::Array{url("/ok?t=a")}, std::nullopt,
                DVAMediationTrackingValues{.appKey = "unit", .eventType = testCase.eventType});
            ASSERT_TRUE(platform::spinUntil([&] { return collection.trackerCount() == 0; }));
            auto requests = m_server->requestsForPath("/ok");
            ASSERT_EQ(requests.size(), before + 1);
            auto query = DVADictionaryFromURLQuery(
                platform::URL::parse(url("/ok?") + requests.back().query.value_or("")).releaseValue(), false);
            // Compares an absent fbs_aeid as nullopt, so the "ping" case checks that the parameter
            // is missing.
            EXPECT_EQ(query.get("fbs_aeid") ? std::optional(query.valueForKey("fbs_aeid").stringValue())
                                            : std::nullopt,
                      testCase.adEventID);
            // Exactly one analytics event is recorded when the ID is added, and none otherwise.
            EXPECT_EQ(library.record().events.size(), testCase.adEventID ? 1u : 0u);
        }
    }
}

TEST_F(DVAClickTrackerTest, TheDebugSignalGoesOnlyInDebugModeAndCarriesTheDeviceOnlyOverTLS)
{
    struct Case {
        const char* name;
        bool debugMode;
        std::optional<std::string> signalURL;
        std::optional<std::string> adSlotPath;
        std::string debugData;
        std::optional<std::string> expected;
    };
    // The https case expects x&y percent-encoded as x%26y and the device ID as dev%201. The plain
    // http case expects no linkedDeviceId, and no adSlotPath because none was given.
    const Case cases[] = {
        {"debug mode off", false, "https://debug.example/s", "/1/a", "d", std::nullopt},
        {"no URL set", true, std::nullopt, "/1/a", "d", std::nullopt},
        {"no debug data", true, "https://debug.example/s", "/1/a", "", std::nullopt},
        {"not a web URL", true, "javascript:alert(1)", "/1/a", "d", std::nullopt},
        {"https", true, "https://debug.example/s", "/1/a", "x&y",
         "https://debug.example/s?adSlotPath=%2F1%2Fa&debugData=x%26y&linkedDeviceId=dev%201"},
        {"plain http", true, "http://debug.example/s", std::nullopt, "d",
         "http://debug.example/s?debugData=d"},
    };
    // A space in the identifier shows that it is percent-encoded when it is sent.
    DVASetSettingsObject("debug_device_identifier", "dev 1");
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        DVAApplication::sharedInstance().setDebugModeEnabled(testCase.debugMode);
        if (testCase.signalURL)
            DVASetSettingsObject("debug_signal_data_url", *testCase.signalURL);
        else
            DVARemoveSettingsObject("debug_signal_data_url");
        auto signalURL = DVADebugSignalURL(testCase.adSlotPath, testCase.debugData);
        ASSERT_EQ(signalURL.has_value(), testCase.expected.has_value());
        if (!signalURL)
            continue;
        // Parameters may come in any order.
        auto query = [](const platform::URL& url) { return DVADictionaryFromURLQuery(url, false); };
        // Comparing the parsed queries ignores parameter order and undoes the percent-encoding.
        EXPECT_EQ(query(*signalURL), query(platform::URL::parse(*testCase.expected).releaseValue()));
        EXPECT_EQ(signalURL->host(), "debug.example");
    }

    // And it is sent, once.
    DVAApplication::sharedInstance().setDebugModeEnabled(true);
    DVASetSettingsObject("debug_signal_data_url", url("/ok"));
    DVASendDebugSignal("/1/a", "payload");
    ASSERT_TRUE(platform::spinUntil([&] { return requestCount("/ok") == 1; }));
    auto sent = platform::URL::parse(url("/ok?") + m_server->requestsForPath("/ok")[0].query.value_or(""));
    // As in the plain-http case, the sent query carries only the slot path and the data, with no
    // linkedDeviceId.
    EXPECT_EQ(DVADictionaryFromURLQuery(*sent, false),
              (platform::Dictionary{{"adSlotPath", "/1/a"}, {"debugData", "payload"}}));
}

} // namespace
} // namespace ads
