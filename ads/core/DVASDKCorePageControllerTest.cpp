/*
 * Tests DVASDKCorePageController against a loopback ad server that each test starts for itself.
 * start() serves a fixtures folder, builds the page URL from the server's base URL, creates the
 * controller and registers it globally. The destructor unregisters the controller and the pinger,
 * drains the main loop and deletes the per-process temp folder. Tests drive the controller through
 * the application's settings refresh or by queueing JavaScript blocks. They then spin the main
 * loop until the server has seen the expected requests or the page's web view reaches a given
 * state. Some tests install a manual clock, so page timers, the ping delay and the script watchdog
 * only advance when the test moves time.
 */
#include "ads/core/DVASDKCorePageController.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVASettings.h"
#include "ads/telemetry/DVAPersistentPinger.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/ScopedEnvironmentForTesting.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "platform/web/ScriptOnlyWebView.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <numeric>
#include <sstream>
#include <unistd.h>

namespace ads {
namespace {

using adserver::Fixture;

// The fixtures folder comes from a build-time definition; the failed-load test also reads the core
// page's HTML straight from it.
const std::filesystem::path fixturesFolder = TPC_ADSERVER_FIXTURES;
// The refresh test expects exactly one request to this path, and it must carry the app id and
// is_init=true in its query.
constexpr const char* settingsPath = "/mads/app-settings.json";

// The hidden page runs in the script-only engine against the loopback ad server, which serves our
// own core page. Time is real here: the page's setTimeout(…, 1) is its own.
class DVASDKCorePageControllerTest : public testing::Test {
protected:
    // The folder name is keyed by process id, so test processes running side by side don't share
    // files; XDG_CACHE_HOME points inside it only while m_environment lives.
    DVASDKCorePageControllerTest()
        : m_root(std::filesystem::temp_directory_path() / ("dva-core-" + std::to_string(::getpid()))),
          m_environment({{"XDG_CACHE_HOME", (m_root / "cache").string()}})
    {
        // Settings reads and writes during the test go to m_userDefaults, which the foreground
        // test reads after its ping is answered.
        DVASetUserDefaultsForTesting(&m_userDefaults);
    }
    // Teardown runs in a fixed order. The global registrations go first, so nothing new reaches
    // the controller or pinger. Then the controller goes, and the main loop is drained before the
    // server and application it used are destroyed.
    ~DVASDKCorePageControllerTest() override
    {
        DVARegisterSDKCoreController(nullptr);
        DVARegisterPinger(nullptr);
        m_controller.reset();
        // Runs the tasks already queued on the main loop, such as web-view callbacks, while the
        // server and application still exist.
        platform::drainMainLoop();
        m_server.reset();
        m_application.reset();
        DVASetUserDefaultsForTesting(nullptr);
        std::filesystem::remove_all(m_root);
    }

    // Tests that pass an empty folder add the core page as a fixture after start(). That is early
    // enough because the page is only requested once a test queues a block or asks for a settings
    // refresh.
    void start(std::filesystem::path folder = fixturesFolder)
    {
        auto started = adserver::AdServer::start({.fixturesFolder = std::move(folder)});
        ASSERT_FALSE(started.isError());
        m_server = started.releaseValue();
        // The trailing slash makes the base URL a directory, so the page path resolves beneath it.
        // The last test shows which server URLs this accepts.
        auto pageURL = DVASDKCorePageController::SDKCorePageURLOnServer(m_server->baseURL() + "/");
        ASSERT_FALSE(pageURL.isError());
        m_controller = DVASDKCorePageController::create(
            {.pageURL = *pageURL, .sdkVersion = "test-sdk-1", .application = m_application});
        // Registered so the application's configuration refresh reaches this controller; the
        // destructor passes nullptr to undo it.
        DVARegisterSDKCoreController(m_controller);
    }

    // Counts every request the server recorded for the path, whatever its query.
    size_t requestCount(std::string_view path) const { return m_server->requestsForPath(path).size(); }

    std::filesystem::path m_root;
    platform::ScopedEnvironment m_environment;
    platform::UserDefaults m_userDefaults{std::filesystem::path()};
    std::shared_ptr<DVAApplication> m_application = DVAApplication::create();
    std::unique_ptr<adserver::AdServer> m_server;
    std::shared_ptr<DVASDKCorePageController> m_controller;
};

TEST_F(DVASDKCorePageControllerTest,
       AServerSettingsRefreshLoadsThePageStoresItsConstantsAndFetchesTheSettings)
{
    start();
    // The refresh goes through the core page, so one page load and one settings request are
    // expected once the flag below turns true.
    m_application->loadServerSideConfigurationForPublisherApplicationID("pub-123");
    ASSERT_TRUE(platform::spinUntil([&] {
        return m_application->configuration()->objectForKeyedSubscript(
                   "app_config_refreshed_since_app_start") == platform::Value(true);
    }));
    EXPECT_EQ(requestCount(DVASDKCorePageController::kSDKCorePagePath), 1u);
    auto settingsRequests = m_server->requestsForPath(settingsPath);
    ASSERT_EQ(settingsRequests.size(), 1u);
    // value_or("") turns a request without a query into a failed find rather than an exception.
    EXPECT_NE(settingsRequests[0].query.value_or("").find("app_id=pub-123"), std::string::npos);
    EXPECT_NE(settingsRequests[0].query.value_or("").find("is_init=true"), std::string::npos);

    auto configuration = m_application->configuration();
    ASSERT_TRUE(configuration->objectForKeyedSubscript("ad_unit_id_settings"));
    EXPECT_TRUE(configuration->objectForKeyedSubscript("ad_unit_id_settings")->isDictionary());
    EXPECT_EQ(configuration->objectForKeyedSubscript("app_id"), platform::Value("pub-123"));

    // The constants arrived with the page, pointing the foreground ping at this server.
    EXPECT_TRUE(DVASettingsBool("foreground_ping_enabled", false));
    // A missing setting yields an empty string, so the starts_with check below fails and prints
    // what was stored.
    auto pingTemplate = DVASettingsObject("foreground_ping_url").value_or(platform::Value()).stringValue();
    EXPECT_TRUE(pingTemplate.starts_with(m_server->url("/pagead/foreground?"))) << pingTemplate;
    // The placeholder stays in the stored template; the next test shows ts filled in when the ping
    // is sent.
    EXPECT_NE(pingTemplate.find("@ts@"), std::string::npos);
    // The controller's active web view must have reached Loaded, not just answered the refresh.
    EXPECT_EQ(m_controller->activeSDKCoreWebView()->state(), DVASDKCoreWebView::State::Loaded);
}

// The whole road the app takes: the page's constants enable the foreground ping, and the next
// foreground entry sends it to the ad server through the pinger.
TEST_F(DVASDKCorePageControllerTest, OnceThePageHasDeliveredItsConstantsAForegroundEntryPingsTheServer)
{
    start();
    // Installed after start() but before any load, so the page's setTimeout calls run on this
    // clock as well.
    platform::ScopedManualClock clock;
    auto pinger = DVAPersistentPinger::create();
    // The foreground ping goes out through whichever pinger is registered; the destructor clears
    // it.
    DVARegisterPinger(pinger);
    m_application->loadServerSideConfigurationForPublisherApplicationID("pub-123");
    // The page's own timers run on the manual clock too.
    ASSERT_TRUE(platform::spinUntil([&] {
        // Each spin step moves the clock 1 ms, which is what lets the page's 1 ms timeouts fire
        // while the test waits.
        clock.advance(std::chrono::milliseconds(1));
        return m_application->configuration()->objectForKeyedSubscript(
                   "app_config_refreshed_since_app_start") == platform::Value(true);
    }));
    // The page chooses the delay; the ping goes out when it has passed, not before.
    auto delay = DVASettingsObject("foreground_ping_delay").value_or(platform::Value()).integerValue();
    // A positive delay keeps delay - 1 from going negative in the step below.
    ASSERT_GT(delay, 0);
    m_application->willEnterForeground();
    // Stopping one second short shows the ping is not sent early. With a delay of 10, the clock
    // moves 9 s, the loop drains, and no foreground request has arrived yet.
    clock.advance(std::chrono::seconds(delay - 1));
    platform::drainMainLoop();
    EXPECT_EQ(requestCount("/pagead/foreground"), 0u);
    // The last second crosses the delay; the request is then awaited without moving the clock
    // further.
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(platform::spinUntil([&] { return requestCount("/pagead/foreground") == 1; }));

    auto query = m_server->requestsForPath("/pagead/foreground")[0].query.value_or("");
    // "ts" is the time of the foreground entry, not of the sending.
    auto expectedTime = static_cast<int64_t>(clock.wallTimeSeconds()) - delay;
    EXPECT_TRUE(
        query.starts_with("id=wfocus&app=1&ts=" + std::to_string(expectedTime) + "&lat=1&package_name="))
        << query;
    // Tracking is limited: no device identifier leaves.
    EXPECT_TRUE(query.ends_with("&rdid=")) << query;
    // Answered 204: nothing is kept for a retry.
    ASSERT_TRUE(platform::spinUntil([&] {
        // An empty sync on the pinger's queue waits for anything already queued there, such as a
        // write of its stored entries, before the defaults are read.
        pinger->lockQueue()->sync([] {});
        // The fallback {"x", 1} is non-empty, so a missing key keeps the loop spinning; only a
        // stored, empty dictionary ends the wait.
        return m_userDefaults.dictionaryForKey("doruva_fp")
            .value_or(platform::Dictionary{{"x", 1}})
            .isEmpty();
    }));
}

TEST_F(DVASDKCorePageControllerTest, CommandsOutliveAFailedLoadAndRunOnceTheNextRequestLoadsThePage)
{
    // With an empty folder, the page path is served only by the fixtures this test adds.
    start({});
    // The first load of the page has its connection closed, so the web view ends in Failed.
    m_server->addFixture(DVASDKCorePageController::kSDKCorePagePath,
                         Fixture{.failure = adserver::FixtureFailure::CloseConnection});
    // Atomic because the blocks may run on the controller's queue while the test thread reads the
    // counters.
    std::atomic<int> firstCalls = 0;
    std::atomic<int> secondCalls = 0;
    // Queueing this block is what starts the first page load.
    m_controller->executeJavaScriptFromBlockWhenReadyWithCompletionBlock(
        [&]() -> std::optional<std::string> {
            ++firstCalls;
            return "void 0;";
        },
        nullptr);
    ASSERT_TRUE(platform::spinUntil(
        [&] { return m_controller->activeSDKCoreWebView()->state() == DVASDKCoreWebView::State::Failed; }));
    // While the page is failed the block is held, neither run nor dropped.
    EXPECT_EQ(firstCalls, 0);

    // The real core page is read from the fixtures folder and served from now on.
    std::ifstream page(fixturesFolder / "mads/static/sdk/native/sdk-core-v40.html");
    std::stringstream html;
    html << page.rdbuf();
    m_server->addFixture(DVASDKCorePageController::kSDKCorePagePath, Fixture{.body = html.str()});
    // A new request after a failed load starts a fresh load; when it succeeds, both held blocks
    // run, the first exactly once.
    m_controller->executeJavaScriptFromBlockWhenReadyWithCompletionBlock(
        [&]() -> std::optional<std::string> {
            ++secondCalls;
            return std::nullopt;
        },
        nullptr);
    ASSERT_TRUE(platform::spinUntil([&] { return firstCalls == 1 && secondCalls == 1; }));
    // Two loads are expected: the failed one and the retry.
    EXPECT_EQ(requestCount(DVASDKCorePageController::kSDKCorePagePath), 2u);
}

// A core page whose script never returns is given up on: it counts as failed (state 4), its commands
// never run, and the main loop turns all the while.
TEST_F(DVASDKCorePageControllerTest, ACorePageWhoseScriptNeverReturnsIsAFailedLoad)
{
    // Installed before start() so the watchdog measures the looping script against this clock.
    platform::ScopedManualClock clock;
    start({});
    m_server->addFixture(DVASDKCorePageController::kSDKCorePagePath,
                         Fixture{.body = "<html><script>while (true) {}</script></html>"});
    std::atomic<int> calls = 0;
    m_controller->executeJavaScriptFromBlockWhenReadyWithCompletionBlock(
        [&]() -> std::optional<std::string> {
            ++calls;
            return "void 0;";
        },
        nullptr);
    // Waits until the page was actually fetched before time is moved on.
    ASSERT_TRUE(
        platform::spinUntil([&] { return requestCount(DVASDKCorePageController::kSDKCorePagePath) == 1; }));
    auto state = [&] { return m_controller->activeSDKCoreWebView()->state(); };
    // The watchdog's clock moves a time limit at a time, the main loop turning in between, until it gives up
    // (the page's thread may still be loading the script engine at first).
    EXPECT_TRUE(platform::spinUntil([&] {
        // Each spin step moves the clock by one whole script time limit, letting the watchdog see
        // the script run past its limit.
        clock.advance(platform::ScriptOnlyWebView::scriptTimeLimit);
        return state() == DVASDKCoreWebView::State::Failed;
    }));
    // A page that failed this way never runs the queued block.
    EXPECT_EQ(calls, 0);
}

TEST_F(DVASDKCorePageControllerTest, CommandsWaitingForThePageRunInTheOrderTheyWereAskedFor)
{
    start();
    // The blocks may run off the test thread, so `order` is only touched under this mutex.
    platform::Mutex mutex;
    std::vector<int> order;
    // Twelve blocks are queued before the page has loaded, so all of them wait for the same load.
    constexpr int commandCount = 12;
    for (int index = 0; index < commandCount; ++index) {
        m_controller->executeJavaScriptFromBlockWhenReadyWithCompletionBlock(
            [&, index]() -> std::optional<std::string> {
                platform::MutexLocker lock(mutex);
                order.push_back(index);
                return std::nullopt;
            },
            nullptr);
    }
    ASSERT_TRUE(platform::spinUntil([&] {
        platform::MutexLocker lock(mutex);
        return order.size() == commandCount;
    }));
    std::vector<int> expected(commandCount);
    // Fills `expected` with 0 through 11, the order in which the blocks were queued.
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
}

TEST_F(DVASDKCorePageControllerTest, ACompletionRunsOnceWhetherTheBlockGivesNoCommandOrThePageNeverAnswers)
{
    start();
    // 0.02 s, so a block whose script gets no answer completes after 20 ms.
    m_controller->setSDKCoreJavaScriptCompletionBlockTimeoutInterval(0.02);
    int emptyCompletions = 0;
    int unansweredCompletions = 0;
    // A block that returns no command has nothing to wait for, so its completion is called without
    // any script running.
    m_controller->executeJavaScriptFromBlockWhenReadyWithCompletionBlock([] { return std::nullopt; },
                                                                         [&] { ++emptyCompletions; });
    // This script gets no answer from the page, so its completion comes only from the 20 ms
    // timeout.
    m_controller->executeJavaScriptFromBlockWhenReadyWithCompletionBlock(
        []() -> std::optional<std::string> { return "void 0;"; }, [&] { ++unansweredCompletions; });
    ASSERT_TRUE(platform::spinUntil([&] { return emptyCompletions == 1 && unansweredCompletions == 1; }));
    // Waits 40 ms, twice the timeout, to show that neither completion is called a second time.
    platform::spinFor(std::chrono::milliseconds(40));
    EXPECT_EQ(emptyCompletions, 1);
    EXPECT_EQ(unansweredCompletions, 1);
}

TEST_F(DVASDKCorePageControllerTest, TheCorePageComesOverHttpsOrFromThisMachine)
{
    struct Case {
        const char* server;
        const char* page;
    };
    // The first three servers (loopback over http, any host over https, localhost over http) yield
    // the page URL. The last three (plain http to another host, a file URL and unparsable text)
    // are rejected.
    const Case cases[] = {
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/mads/static/sdk/native/sdk-core-v40.html"},
        {"https://ads.example.test/", "https://ads.example.test/mads/static/sdk/native/sdk-core-v40.html"},
        {"http://localhost:9", "http://localhost:9/mads/static/sdk/native/sdk-core-v40.html"},
        {"http://ads.example.test", nullptr},
        {"file:///tmp", nullptr},
        {"not a url", nullptr},
    };
    for (const auto& testCase : cases) {
        // The expected page URL is the same whether or not the server string ends with a slash.
        auto url = DVASDKCorePageController::SDKCorePageURLOnServer(testCase.server);
        if (testCase.page)
            EXPECT_EQ(url.isError() ? "" : url->absoluteString(), testCase.page) << testCase.server;
        else
            EXPECT_TRUE(url.isError()) << testCase.server;
    }
}

} // namespace
} // namespace ads
