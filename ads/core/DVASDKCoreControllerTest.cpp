/*
 * Exercises DVASDKCoreController end to end: the base fixture starts a loopback ad server, a
 * manual clock and the controller, and each test drives the controller through its public calls. A
 * test then reads what came back out: the server's request log, the page calls the test page
 * recorded, the stored settings, and what recording helpers were called with. Timeouts are reached
 * by advancing the manual clock rather than by waiting, and spinUntil turns the main loop until a
 * condition holds. A second fixture covers lending pages for Viewability with a controller whose
 * pages are never loaded.
 */
#include "ads/core/DVASDKCoreController.h"

#include "ads/core/DVASDKCorePageTestSupport.h"
#include "ads/core/DVASDKCoreTestAdView.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVASettings.h"
#include "ads/telemetry/DVAPinger.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/ScopedEnvironmentForTesting.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "platform/web/ScriptHostsForTesting.h"
#include "platform/web/ScriptOnlyWebView.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <numeric>
#include <sstream>
#include <unistd.h>

namespace ads {
namespace {

using adserver::Fixture;
using namespace std::chrono_literals;

// The path of the server-side settings request; the first test counts the requests to it and
// checks their query.
constexpr const char* settingsPath = "/mads/app-settings.json";

// The hidden page runs in the script-only engine against the loopback ad server, which serves our
// own core page; the controller is the registered command runner, as the SDK's start makes it.
class DVASDKCoreControllerTest : public DVASDKCorePageTest {
protected:
    // The page text goes to the base fixture unchanged. Registering the controller afterwards
    // makes the controller the base made the one the application's settings refresh sends its
    // commands through.
    void start(std::optional<std::string> page = std::nullopt)
    {
        DVASDKCorePageTest::start(std::move(page));
        DVARegisterSDKCoreCommandRunner(m_controller);
    }

    // Counts every request the server logged for the path, including ones a failing fixture
    // answered by closing or hanging, so a failed page fetch counts as a load.
    size_t requestCount(std::string_view path) const { return m_server->requestsForPath(path).size(); }
};

TEST_F(DVASDKCoreControllerTest, AServerSettingsRefreshLoadsThePageStoresItsConstantsAndFetchesTheSettings)
{
    start();
    m_application->loadServerSideConfigurationForPublisherApplicationID("pub-123");
    // The application sets this flag once the refreshed settings are in, which is also after the
    // page's constants have been stored.
    ASSERT_TRUE(spinUntil([&] {
        return m_application->configuration()->objectForKeyedSubscript(
                   "app_config_refreshed_since_app_start") == platform::Value(true);
    }));
    // One fetch of the page: the constants request and the settings refresh are served by the same
    // load.
    EXPECT_EQ(requestCount(DVASDKCoreController::kSDKCorePagePath), 1u);
    auto settingsRequests = m_server->requestsForPath(settingsPath);
    ASSERT_EQ(settingsRequests.size(), 1u);
    EXPECT_NE(settingsRequests[0].query.value_or("").find("app_id=pub-123"), std::string::npos);
    EXPECT_NE(settingsRequests[0].query.value_or("").find("is_init=true"), std::string::npos);

    auto configuration = m_application->configuration();
    ASSERT_TRUE(configuration->objectForKeyedSubscript("ad_unit_id_settings"));
    EXPECT_TRUE(configuration->objectForKeyedSubscript("ad_unit_id_settings")->isDictionary());
    EXPECT_EQ(configuration->objectForKeyedSubscript("app_id"), platform::Value("pub-123"));

    // The constants arrived with the page, pointing the foreground ping at this server.
    EXPECT_TRUE(DVASettingsBool("foreground_ping_enabled", false));
    // A missing setting reads as an empty string, so starts_with fails and prints the template
    // instead of the test crashing.
    auto pingTemplate = DVASettingsObject("foreground_ping_url").value_or(platform::Value()).stringValue();
    EXPECT_TRUE(pingTemplate.starts_with(m_server->url("/pagead/foreground?"))) << pingTemplate;
    EXPECT_NE(pingTemplate.find("@ts@"), std::string::npos);
    EXPECT_EQ(m_controller->activeSDKCoreWebView()->state(), DVASDKCoreWebView::State::Loaded);
}

// The whole road the app takes: the page's constants enable the foreground ping, and the next
// foreground entry sends it to the ad server through the pinger.
TEST_F(DVASDKCoreControllerTest, OnceThePageHasDeliveredItsConstantsAForegroundEntryPingsTheServer)
{
    start();
    auto& clock = m_clock;
    // The pinger must be registered before the foreground entry, or the ping would have nowhere to
    // go.
    auto pinger = DVAPinger::create();
    DVARegisterPinger(pinger);
    m_application->loadServerSideConfigurationForPublisherApplicationID("pub-123");
    // The page's own timers run on the manual clock too.
    ASSERT_TRUE(spinUntil([&] {
        return m_application->configuration()->objectForKeyedSubscript(
                   "app_config_refreshed_since_app_start") == platform::Value(true);
    }));
    // The page chooses the delay; the ping goes out when it has passed, not before.
    auto delay = DVASettingsObject("foreground_ping_delay").value_or(platform::Value()).integerValue();
    // The page chooses the delay. A delay of zero or less would make the "not before" check below
    // meaningless, so the test stops there.
    ASSERT_GT(delay, 0);
    m_application->willEnterForeground();
    // One second short of the delay, with the main loop drained, no ping may have reached the
    // server yet.
    clock.advance(std::chrono::seconds(delay - 1));
    platform::drainMainLoop();
    EXPECT_EQ(requestCount("/pagead/foreground"), 0u);
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(spinUntil([&] { return requestCount("/pagead/foreground") == 1; }));

    auto query = m_server->requestsForPath("/pagead/foreground")[0].query.value_or("");
    // "ts" is the time of the foreground entry, not of the sending.
    auto expectedTime = static_cast<int64_t>(clock.wallTimeSeconds()) - delay;
    EXPECT_TRUE(
        query.starts_with("id=wfocus&app=1&ts=" + std::to_string(expectedTime) + "&lat=1&package_name="))
        << query;
    // Tracking is limited: no device identifier leaves.
    EXPECT_TRUE(query.ends_with("&rdid=")) << query;
    // Answered 204: nothing is kept for a retry.
    ASSERT_TRUE(spinUntil([&] {
        // An empty block run synchronously on the pinger's lock queue waits for the work already
        // queued there, so the stored retries are read only after the ping's answer has been
        // handled.
        pinger->lockQueue()->sync([] {});
        // The non-empty fallback makes a missing key count as not yet cleared. The wait therefore
        // ends only once the retry record exists and is empty.
        return m_settings.userDefaults()
            .dictionaryForKey("doruva_fp")
            .value_or(platform::Dictionary{{"x", 1}})
            .isEmpty();
    }));
}

TEST_F(DVASDKCoreControllerTest, CommandsOutliveAFailedLoadAndRunOnceTheNextRequestLoadsThePage)
{
    start();
    // From here on the page request is answered by closing the connection, so the load this
    // command starts fails.
    m_server->addFixture(DVASDKCoreController::kSDKCorePagePath,
                         Fixture{.failure = adserver::FixtureFailure::CloseConnection});
    std::atomic<int> firstCalls = 0;
    std::atomic<int> secondCalls = 0;
    m_controller->executeJavaScriptFromBlockWhenReadyWithCompletionBlock(
        [&](const std::string&) -> std::optional<std::string> {
            ++firstCalls;
            // A harmless command. All that matters is whether the block is ever asked for it.
            return "void 0;";
        },
        nullptr);
    ASSERT_TRUE(spinUntil(
        [&] { return m_controller->activeSDKCoreWebView()->state() == DVASDKCoreWebView::State::Failed; }));
    // A failed load runs no waiting block, and it does not drop the block either: the block is
    // kept for the next load.
    EXPECT_EQ(firstCalls, 0);

    // The next fetch gets the real core page, so the load the second command starts succeeds.
    m_server->addFixture(DVASDKCoreController::kSDKCorePagePath, Fixture{.body = corePage()});
    m_controller->executeJavaScriptFromBlockWhenReadyWithCompletionBlock(
        [&](const std::string&) -> std::optional<std::string> {
            ++secondCalls;
            // No command and no completion, so the request error such a block earns goes nowhere;
            // only the call count matters.
            return std::nullopt;
        },
        nullptr);
    ASSERT_TRUE(spinUntil([&] { return firstCalls == 1 && secondCalls == 1; }));
    // Two fetches: the failed one, and the reload the second command started because the page had
    // failed.
    EXPECT_EQ(requestCount(DVASDKCoreController::kSDKCorePagePath), 2u);
}

// A core page whose script never returns is given up on: it counts as failed (state 4), its commands
// never run, and the main loop turns all the while. From the moment it has failed, nothing of it spends
// CPU: the app is idle again at once.
TEST_F(DVASDKCoreControllerTest, ACorePageWhoseScriptNeverReturnsIsAFailedLoad)
{
    auto& clock = m_clock;
    // The page's script never returns, so its load can only end through the script watchdog.
    start("<html><script>while (true) {}</script></html>");
    std::atomic<int> calls = 0;
    m_controller->executeJavaScriptFromBlockWhenReadyWithCompletionBlock(
        [&](const std::string&) -> std::optional<std::string> {
            ++calls;
            return "void 0;";
        },
        nullptr);
    // The watchdog is driven only once the page's fetch has reached the server, so the clock is
    // not moved before the load exists.
    ASSERT_TRUE(spinUntil([&] { return requestCount(DVASDKCoreController::kSDKCorePagePath) == 1; }));
    auto state = [&] { return m_controller->activeSDKCoreWebView()->state(); };
    // The watchdog's clock moves a time limit at a time, the main loop turning in between, until it gives up
    // (the page's thread may still be loading the script engine at first).
    EXPECT_TRUE(platform::spinUntil([&] {
        // Each turn moves the clock by one script time limit and lets the main loop run before the
        // state is read again.
        clock.advance(platform::ScriptOnlyWebView::scriptTimeLimit);
        return state() == DVASDKCoreWebView::State::Failed;
    }));
    EXPECT_EQ(calls, 0);
    // No script host is left running the endless loop after the load has been given up on.
    EXPECT_TRUE(platform::runningScriptHostsForTesting().empty());
    // Over 20 ms of waiting, the main loop spends less than 5 ms of CPU.
    EXPECT_LT(platform::cpuTimeSpentWhileTheMainLoopWaits(20ms), 5ms);
}

TEST_F(DVASDKCoreControllerTest, CommandsWaitingForThePageRunInTheOrderTheyWereAskedFor)
{
    start();
    platform::Mutex mutex;
    std::vector<int> order;
    // Twelve commands, all handed over before the page has loaded, so they all wait in the pending
    // queue together.
    constexpr int commandCount = 12;
    for (int index = 0; index < commandCount; ++index) {
        m_controller->executeJavaScriptFromBlockWhenReadyWithCompletionBlock(
            [&, index](const std::string&) -> std::optional<std::string> {
                platform::MutexLocker lock(mutex);
                order.push_back(index);
                return std::nullopt;
            },
            nullptr);
    }
    ASSERT_TRUE(spinUntil([&] {
        platform::MutexLocker lock(mutex);
        return order.size() == commandCount;
    }));
    // The expected order is 0 through 11, the order the commands were handed over.
    std::vector<int> expected(commandCount);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
}

// What a completion was called with, and how often.
struct Outcome {
    int calls{0};
    platform::Value result;
    std::optional<platform::Error> error;

    DVASDKCoreCommandCompletion completion()
    {
        // Captures `this`, so the Outcome must stay where it is until the completion has run; the
        // vector below is sized once and never grows.
        return [this](const platform::Value& value, const std::optional<platform::Error>& failure) {
            ++calls;
            result = value;
            error = failure;
        };
    }
};

TEST_F(DVASDKCoreControllerTest, ACompletionGetsThePagesAnswerOrTheErrorThatEndedItsWaitOnce)
{
    start(testVariantPage());
    loadPage();
    // The page answers "result" through a message of its own, as it does to an exported command.
    auto answer = [](std::string result, std::string fail) {
        return [result, fail](const std::string& requestID) -> std::optional<std::string> {
            return "ZEVA_TEST.send('result', " +
                   platform::toJson(platform::Dictionary{{"request_id", requestID},
                                                         {"result", result},
                                                         {"fail", fail},
                                                         {"fail_reason", "no luck"}}) +
                   ")";
        };
    };
    // Each case gives a block and the value, error code and error text its completion must receive
    // exactly once.
    struct Case {
        const char* name;
        DVASDKCoreCommandBlock block;
        platform::Value result;
        std::optional<int64_t> errorCode;
        const char* errorText;
    } cases[] = {
        {"answered", answer(R"({"cached":false})", "0"), platform::Dictionary{{"cached", false}}, {}, ""},
        {"answered as failed", answer("[1]", "1"), platform::Array{1}, kDVAErrorInternalError, "no luck"},
        {"no command", [](const std::string&) { return std::nullopt; }, platform::Dictionary{},
         kDVAErrorInternalError, "Empty or invalid JavaScript command returned."},
        {"never answered", [](const std::string&) { return std::optional<std::string>("void 0;"); },
         platform::Dictionary{}, kDVAErrorTimeout, "Completion block execution timed out."},
    };
    // Sized up front so no Outcome moves after its completion has captured its address.
    std::vector<Outcome> outcomes(std::size(cases));
    for (size_t index = 0; index < std::size(cases); ++index)
        m_controller->executeJavaScriptFromBlockWhenReadyWithCompletionBlock(cases[index].block,
                                                                             outcomes[index].completion());
    // The three cases that need no timeout are answered without the clock moving.
    ASSERT_TRUE(spinUntil([&] { return outcomes[0].calls && outcomes[1].calls && outcomes[2].calls; }));
    EXPECT_EQ(outcomes[3].calls, 0) << "the time-out has not passed";
    // Ten seconds reaches the completion timeout, whose default is 10 seconds, so only the
    // unanswered case is ended by it.
    advanceClock(std::chrono::seconds(10));
    ASSERT_TRUE(spinUntil([&] { return outcomes[3].calls == 1; }));
    // Draining afterwards lets any second call arrive before the counts are checked.
    platform::drainMainLoop();
    for (size_t index = 0; index < std::size(cases); ++index) {
        SCOPED_TRACE(cases[index].name);
        EXPECT_EQ(outcomes[index].calls, 1);
        EXPECT_EQ(outcomes[index].result, cases[index].result);
        // Error codes are compared as optionals, so a missing error matches a case that expects
        // none.
        EXPECT_EQ(outcomes[index].error ? std::optional(outcomes[index].error->code()) : std::nullopt,
                  cases[index].errorCode);
        if (outcomes[index].error) {
            EXPECT_EQ(outcomes[index].error->localizedDescription(), cases[index].errorText);
        }
    }
}

TEST_F(DVASDKCoreControllerTest, ExportedCommandsCallThePageWithJSONArgumentsAndTheirOwnRequestIDs)
{
    // The named function is one this variant page takes calls to without answering, so the waiting
    // completion stays pending.
    start(testVariantPage({"ZEVA_DCache"}));
    loadPage();
    Outcome waiting;
    // Text that would end a spliced string literal, or a script line, arrives as it was.
    std::string tricky = "'); alert(1); ('\u2028\n</script>";
    // With a completion, the call gets a request ID from the controller's counter alongside its
    // arguments.
    m_controller->executeExportedJavaScriptCommandParametersCompletionBlock(
        "ZEVA_DCache", platform::Dictionary{{"url", tricky}}, waiting.completion());
    m_controller->executeExportedJavaScriptCommandParametersCompletionBlock("ZEVA_DCache", std::nullopt,
                                                                            nullptr);
    Outcome refused;
    // Not a plain identifier, so it is refused with an invalid-argument error and never reaches
    // the page.
    m_controller->executeExportedJavaScriptCommandParametersCompletionBlock(
        "alert(1);ZEVA_DCache", std::nullopt, refused.completion());
    m_controller->postJavaScriptNotificationUserInfo("note", platform::Dictionary{{"text", tricky}});
    std::vector<PageCall> calls;
    // Only the exported command and the notification are kept; the page's load-time calls are
    // filtered out.
    ASSERT_TRUE(spinUntil([&] {
        calls = pageCalls();
        std::erase_if(calls, [](const PageCall& call) {
            return call.name != "ZEVA_DCache" && call.name != "ZEVA_ReceiveMessage";
        });
        // Three page calls (the two exported commands, then the notification) and the refused
        // completion, whose error is read below.
        return calls.size() == 3 && refused.calls == 1;
    }));
    EXPECT_EQ(calls[2].arguments, (platform::Array{"note", platform::Dictionary{{"text", tricky}}}));
    EXPECT_EQ(calls[0].arguments,
              (platform::Array{platform::Dictionary{{"args", platform::Dictionary{{"url", tricky}}},
                                                    {"request_id", "2"}}}));
    EXPECT_EQ(calls[1].arguments, (platform::Array{platform::Dictionary{}}))
        << "no completion, no request ID";
    // -1 stands in when no error arrived, so a missing error fails the comparison.
    EXPECT_EQ(refused.error ? refused.error->code() : -1, kDVAErrorInvalidArgument);
}

// A requester of ad URLs, as the slot is one.
class RecordingRequester : public DVASDKCoreControllerDelegate {
public:
    // The parameters it sends the page for every request, before the request ID is added.
    explicit RecordingRequester(platform::Dictionary parameters) : m_parameters(std::move(parameters)) {}

    std::shared_ptr<DVACSITimeRecorder> adLoadActionTimeRecorder() const override { return timeRecorder; }
    // Echoes the request ID the controller set through setRequestID, so the page's answer can
    // carry it, as in request_id=1 in the first ad URL.
    platform::Dictionary requestParameters() override
    {
        auto parameters = m_parameters;
        parameters.set("request_id", requestID);
        return parameters;
    }
    // A banner, as the controller's requester interface numbers ad types.
    int64_t requestedAdType() const override { return 1; }
    void setRequestID(std::string identifier) override { requestID = std::move(identifier); }
    void loadAdURLWithParameters(const platform::Dictionary& parameters) override
    {
        // One line per answer, so "answered once" is a vector of exactly one string.
        answers.push_back("loadAdURL " + parameters.valueForKey("url").stringValue());
    }
    void loadAdHeaders(const platform::Dictionary& ad, const platform::Dictionary& headers) override
    {
        // Missing fields read as empty strings. An ad without a response type or headers therefore
        // records "loadAd" followed by three spaces.
        answers.push_back("loadAd " + ad.valueForKey("response_type").stringValue() + " " +
                          headers.valueForKey("x-zeva-mediation").stringValue() + " " +
                          headers.valueForKey("Content-Type").stringValue());
    }
    void invalidJavaScriptRequest() override { answers.push_back("invalid"); }
    void failedJavaScriptFile() override { answers.push_back("failed"); }

    std::string requestID;
    std::vector<std::string> answers;
    // Each requester has its own recorder for the "load_ad_ios" action, which its ad-URL timings
    // must reach.
    std::shared_ptr<DVACSITimeRecorder> timeRecorder = DVACSITimeRecorder::initWithAction("load_ad_ios");

private:
    platform::Dictionary m_parameters;
};

TEST_F(DVASDKCoreControllerTest, TheFirstAdURLRequestLoadsThePageAndAsksAfterItsStateAndConstants)
{
    // Stored before start, so the first load's saved-state call carries it, with is_refresh added
    // as false.
    DVASetSettingsObject("sdk_core_state", platform::Dictionary{{"version", 1}, {"seen", "yes"}});
    start(testVariantPage());
    auto requester = std::make_shared<RecordingRequester>(platform::Dictionary{{"slotname", "unit-1"}});
    m_controller->buildAdURL(requester);
    ASSERT_TRUE(spinUntil([&] { return !requester->answers.empty(); }));
    EXPECT_EQ(pageLoads(), 1u);
    // The first ID the controller hands out, since its counter starts at 1.
    EXPECT_EQ(requester->requestID, "1");
    EXPECT_EQ(requester->answers,
              std::vector<std::string>{"loadAdURL " +
                                       m_server->url("/ads/banner.html?ad_unit=unit-1&request_id=1")});
    // In order: the saved state is restored, then the constants are asked for, then the ad.
    auto calls = pageCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].name, "ZEVA_reloadSavedState");
    EXPECT_EQ(
        calls[0].arguments,
        (platform::Array{platform::Dictionary{{"version", 1}, {"seen", "yes"}, {"is_refresh", false}}}));
    EXPECT_EQ(calls[1].name, "ZEVA_getSdkConstants");
    // The constants request carries the plain request parameters the fixture configures.
    EXPECT_EQ(calls[1].arguments, (platform::Array{kPlainRequestParameters}));
    EXPECT_EQ(calls[2].name, "ZEVA_getAd");
    EXPECT_EQ(calls[2].arguments,
              (platform::Array{platform::Dictionary{{"slotname", "unit-1"}, {"request_id", "1"}}}));
}

TEST_F(DVASDKCoreControllerTest, EachAdURLRequestGetsTheOneAnswerThePageGaveToItsRequestID)
{
    start(testVariantPage());
    // Each case pairs a requester's parameters with the page function its request must reach and
    // the one answer it must get.
    struct Case {
        const char* name;
        platform::Dictionary parameters;
        std::string function;
        std::string answer;
    } cases[] = {
        {"banner",
         {{"slotname", "unit-b"}},
         "ZEVA_getAd",
         "loadAdURL /ads/banner.html?ad_unit=unit-b&request_id="},
        {"interstitial",
         {{"slotname", "unit-i"}, {"format", "interstitial_mb"}},
         "ZEVA_getAd",
         "loadAdURL /ads/interstitial.html?ad_unit=unit-i&request_id="},
        {"mediation",
         {{"request_param", platform::Dictionary{{"format", "interstitial_mb"}}},
          {"data", platform::Dictionary{{"pubid", "unit-m"}}},
          {"doruva-ad-url-mediation", "1"}},
         "ZEVA_getAdapterLessMediationAd",
         "loadAd   "},
        {"no ad unit", {{"format", "320x50_mb"}}, "ZEVA_getAd", "invalid"},
        {"fetched by the page", {{"slotname", "unit/fetched"}}, "ZEVA_getAd", "loadAd   "},
        {"a mediation response for a mediation entry",
         {{"data", platform::Dictionary{{"pubid", "unit/mediation"}}}, {"doruva-ad-url-mediation", "1"}},
         "ZEVA_getAdapterLessMediationAd",
         "loadAd 2 1 application/json"},
    };
    std::vector<std::shared_ptr<RecordingRequester>> requesters;
    for (const auto& testCase : cases) {
        requesters.push_back(std::make_shared<RecordingRequester>(testCase.parameters));
        // All requests are issued before any answer, so they share one page load and are told
        // apart only by their request IDs.
        m_controller->buildAdURL(requesters.back());
    }
    ASSERT_TRUE(spinUntil([&] {
        return std::all_of(requesters.begin(), requesters.end(),
                           [](auto& requester) { return !requester->answers.empty(); });
    }));
    // Nothing more comes, even once the time-out has passed.
    advanceClock(std::chrono::seconds(11));
    platform::spinFor(std::chrono::milliseconds(5));
    auto calls = pageCalls();
    for (size_t index = 0; index < std::size(cases); ++index) {
        SCOPED_TRACE(cases[index].name);
        auto& requester = *requesters[index];
        auto expected = cases[index].answer;
        if (expected.starts_with("loadAdURL "))
            expected = "loadAdURL " + m_server->url(expected.substr(10)) + requester.requestID;
        EXPECT_EQ(requester.answers, std::vector<std::string>{expected});
        // The page call whose single argument carries this requester's request ID.
        auto call = std::find_if(calls.begin(), calls.end(), [&](const PageCall& candidate) {
            return candidate.arguments.size() == 1 &&
                   candidate.arguments[0].asDictionary()->valueForKey("request_id").stringValue() ==
                       requester.requestID;
        });
        ASSERT_NE(call, calls.end());
        EXPECT_EQ(call->name, cases[index].function);
    }
}

TEST_F(DVASDKCoreControllerTest, TheAdURLCallIsTimedOnTheRequestersLoadWithItsExperiments)
{
    start(testVariantPage());
    struct Case {
        const char* name;
        platform::Dictionary parameters;
        std::vector<std::string> completed;
        std::vector<std::string> ongoing;
    } cases[] = {
        // The ad's fetch is timed from the answer on; the slot ends that timing.
        {"an ad URL", {{"slotname", "unit-1"}, {"eid", "41,42"}}, {"rur_ios"}, {"nwl_ios"}},
        {"an invalid request", {{"eid", "43"}}, {}, {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto requester = std::make_shared<RecordingRequester>(testCase.parameters);
        m_controller->buildAdURL(requester);
        ASSERT_TRUE(spinUntil([&] { return !requester->answers.empty(); }));
        // Gathers the names of the recorded variables in the map's order.
        auto names = [](const DVACSITimeRecorder::VariableMap& variables) {
            std::vector<std::string> found;
            for (const auto& [key, variable] : variables)
                found.push_back(variable->name());
            return found;
        };
        EXPECT_EQ(names(requester->timeRecorder->completedVariables()), testCase.completed);
        EXPECT_EQ(names(requester->timeRecorder->ongoingVariables()), testCase.ongoing);
        auto experiments = requester->timeRecorder->experimentIDs();
        std::string eid = testCase.parameters.valueForKey("eid").stringValue();
        // The first and last two characters of eid name the experiment IDs: "41,42" gives "41" and
        // "42", while "43" gives "43" twice.
        EXPECT_NE(std::find(experiments.begin(), experiments.end(), eid.substr(0, 2)), experiments.end());
        EXPECT_NE(std::find(experiments.begin(), experiments.end(), eid.substr(eid.size() - 2)),
                  experiments.end());
    }
}

TEST_F(DVASDKCoreControllerTest, AnAdURLRequestThePageNeverAnswersFailsAfterTheTimeOutAndALateAnswerIsIgnored)
{
    // This page takes ZEVA_getAd calls without answering them.
    start(testVariantPage({"ZEVA_getAd"}));
    auto requester = std::make_shared<RecordingRequester>(platform::Dictionary{{"slotname", "unit-1"}});
    m_controller->buildAdURL(requester);
    // Waits until the page has been called twice, the ad request among them, so the timeout runs
    // from a request the page holds.
    ASSERT_TRUE(spinUntil([&] { return pageCallNames().size() == 2; }));
    EXPECT_TRUE(requester->answers.empty());
    // Ten seconds, the completion timeout, fails the requester.
    advanceClock(std::chrono::seconds(10));
    ASSERT_TRUE(spinUntil([&] { return !requester->answers.empty(); }));
    // A late answer for the same request ID finds no requester waiting, because the timeout
    // already took it out.
    sendFromPage("loadAdURL",
                 {{"request_id", requester->requestID}, {"url", m_server->url("/ads/banner.html")}});
    EXPECT_EQ(requester->answers, std::vector<std::string>{"failed"});
}

// A page that cannot be had, at once or only after its load's time-out, fails the requesters waiting
// for it; they never wait for ever.
TEST_F(DVASDKCoreControllerTest, RequestersWaitingForAPageThatFailsToLoadHearItFailed)
{
    // No page body is set here; each round below installs its own failing fixture.
    start(std::nullopt);
    for (auto failure : {adserver::FixtureFailure::CloseConnection, adserver::FixtureFailure::Hang}) {
        SCOPED_TRACE(failure == adserver::FixtureFailure::Hang ? "hang" : "close");
        // The first round has the server close the connection, the second has it never answer.
        m_server->addFixture(DVASDKCoreController::kSDKCorePagePath, Fixture{.failure = failure});
        auto requester = std::make_shared<RecordingRequester>(platform::Dictionary{{"slotname", "unit-1"}});
        // Counts only this round's load, since the first round's fetch is still in the log.
        size_t loadsBefore = pageLoads();
        m_controller->buildAdURL(requester);
        ASSERT_TRUE(spinUntil([&] { return pageLoads() > loadsBefore; }));
        // A hanging fetch leaves the requester waiting until the load itself times out; 60 seconds
        // of clock passes that time-out.
        if (failure == adserver::FixtureFailure::Hang) {
            platform::drainMainLoop();
            EXPECT_TRUE(requester->answers.empty());
            advanceClock(std::chrono::seconds(60));
        }
        ASSERT_TRUE(spinUntil([&] { return !requester->answers.empty(); }));
        // Either way, exactly one answer, and it is the failure.
        EXPECT_EQ(requester->answers, std::vector<std::string>{"failed"});
    }
}

TEST_F(DVASDKCoreControllerTest,
       AnHourOldPageIsReloadedUnlessThePagePausedRefreshesAndAReloadEndsWaitingCommands)
{
    start(testVariantPage({"ZEVA_DCache"}));
    loadPage();
    // Past the page's own constants, whose time-out would end the wait before the hour is over.
    ASSERT_TRUE(spinUntil([&] { return DVASettingsObject("ping_interval").has_value(); }));
    platform::drainMainLoop();
    // Two hours, longer than the refresh interval, so only the reload can end the command's wait.
    m_controller->setSDKCoreJavaScriptCompletionBlockTimeoutInterval(7200);
    // The page asks to pause refreshes; the saved state that follows is what the next page must
    // hear.
    sendFromPage("sdkCoreRefresh", {{"refresh", "pause"}, {"request_id", "7"}});
    sendFromPage("saveState", {{"key", "k"}, {"state", "s"}});
    ASSERT_TRUE(spinUntil([&] { return m_controller->isRefreshPaused(); }));
    Outcome waiting;
    m_controller->executeExportedJavaScriptCommandParametersCompletionBlock("ZEVA_DCache", std::nullopt,
                                                                            waiting.completion());
    // The command is now waiting on the old page, which never answers it.
    ASSERT_TRUE(spinUntil([&] { return pageCallNames().back() == "ZEVA_DCache"; }));
    // One millisecond past the hour, so the page counts as stale.
    advanceClock(std::chrono::milliseconds(DVASDKCoreController::kRefreshIntervalMilliseconds + 1));
    // A new request while refreshes are paused reuses the old page rather than fetching it again.
    loadPage();
    EXPECT_EQ(pageLoads(), 1u) << "paused: the old page serves";
    EXPECT_EQ(waiting.calls, 0);

    // Resuming lets the stale page reload: the second fetch happens, and the refresh fails the
    // command's pending wait.
    sendFromPage("sdkCoreRefresh", {{"refresh", "resume"}, {"request_id", "7"}});
    ASSERT_TRUE(spinUntil([&] { return pageLoads() == 2u && waiting.calls == 1; }));
    ASSERT_TRUE(waiting.error);
    EXPECT_EQ(waiting.error->localizedDescription(), "SDKCore refreshed. All pending blocks are cancelled.");
    // The new page hears the state the old one saved, as a refresh. The old page answers until the new one
    // has loaded, and its first call never carried the state.
    const platform::Array savedState{platform::Dictionary{{"version", 1}, {"k", "s"}, {"is_refresh", false}}};
    EXPECT_TRUE(spinUntil([&] {
        auto calls = pageCalls();
        return !calls.empty() && calls[0].arguments == savedState;
    }));
}

// What the page's constants and its reload request change in the controller itself.
TEST_F(DVASDKCoreControllerTest, ThePagesConstantsAndReloadRequestReachTheControllerLive)
{
    auto page = testVariantPage();
    // The test page's constants block; the extra constants are spliced in just before this entry.
    auto constants = page.find("    auto_init: '1'");
    ASSERT_NE(constants, std::string::npos);
    // A completion timeout that is not a number, an unload cache of 5, and new web views for every
    // Viewability borrower.
    page.insert(constants,
                "    'dva:javascript_completion_timeout': 'soon', viewability_unload_cache_size: '5',\n"
                "    use_new_web_views_for_viewability: '1',\n");
    start(page);
    // Set to 3 before the load, so the check below shows the page's non-numeric value puts back
    // the 10-second default rather than keeping 3.
    m_controller->setSDKCoreJavaScriptCompletionBlockTimeoutInterval(3);
    loadPage();
    ASSERT_TRUE(spinUntil([&] { return m_controller->viewabilityUnloadCacheMaxSize() == 5; }));
    EXPECT_TRUE(m_controller->useNewWebViewsForViewabilityProcessing());
    // 0.5 comes from the test page's constants, not from the 0.4 default.
    EXPECT_EQ(m_controller->viewabilitySamplingInterval(), 0.5);
    EXPECT_EQ(m_controller->SDKCoreJavaScriptCompletionBlockTimeoutInterval(), 10.0)
        << "not a number: the default";
    EXPECT_FALSE(m_controller->viewabilityRequestedSDKCoreReload());
    // The page's reload request sets the flag the lending path reads.
    sendFromPage("requestReload", {});
    EXPECT_TRUE(spinUntil([&] { return m_controller->viewabilityRequestedSDKCoreReload(); }));
}

class RecordingVisibilityObserver final : public DVAAdViewViewabilityMonitoring {
public:
    // Records every change it is told of, so repeated reports of the same state would show up.
    void viewabilityVisibilityChanged(bool visible) override { changes.push_back(visible); }
    // Accepts monitoring, so the web view keeps this observer for its Viewability ID.
    bool viewabilityMonitoringStarted(uint64_t) override { return true; }
    void viewabilityMonitoringDidStop(uint64_t) override {}
    std::vector<bool> changes;
};

// The page measures the samples the SDK sends it and tells each change of an ad's visibility, by the
// ad's Viewability ID: some of the ad on screen in a visible window counts as visible.
TEST_F(DVASDKCoreControllerTest, ThePageTellsEachChangeOfAMeasuredAdsVisibility)
{
    start();
    loadPage();
    auto webView = m_controller->activeSDKCoreWebView();
    auto observer = std::make_shared<RecordingVisibilityObserver>();
    // Viewability ID 7 matches the units' hashCode below.
    webView->setViewabilityObserverForViewabilityID(observer, 7);
    // Each sample is one unit in a ZEVA_updateViewability call. The optional done code marks the
    // ad as unloaded.
    auto sample = [&](const char* isVisible, const char* inVisibleWindow, const char* done = nullptr) {
        platform::Dictionary unit{
            {"hashCode", 7}, {"isVisible", isVisible}, {"isSubViewOfVisibleWindow", inVisibleWindow}};
        if (done)
            unit.set("doneReasonCode", done);
        webView->enqueueJavaScriptCommand(
            "ZEVA_updateViewability(" +
            platform::toJson(platform::Dictionary{{"units", platform::Array{unit}}}) + ")");
    };
    // The page's messages arrive in order: one it should not have sent would come before a later one
    // waited for.
    sample("1", "1");
    // The five samples give true (first visible), nothing (same), false (out of the visible
    // window), nothing (still not visible), then true again.
    sample("1", "1");
    sample("1", "0");
    sample("0", "1");
    sample("1", "1");
    ASSERT_TRUE(spinUntil([&] { return observer->changes.size() >= 3; }));
    EXPECT_EQ(observer->changes, (std::vector<bool>{true, false, true})) << "changes only";
    // The "u" done code makes the page forget the ad, so the next visible sample counts as a
    // change again.
    sample("1", "1", "u");
    sample("1", "1");
    ASSERT_TRUE(spinUntil([&] { return observer->changes.size() >= 4; }));
    EXPECT_EQ(observer->changes, (std::vector<bool>{true, false, true, true}))
        << "an unloaded ad is forgotten";
}

// A Viewability sample may reach the page as a call of its function with the state as data: the page
// is given just what script text carrying the same state gives it, strings that would end a literal or
// a script line included, and acts on it.
TEST_F(DVASDKCoreControllerTest, AViewabilitySampleCalledAsAFunctionGivesThePageWhatScriptTextGives)
{
    start(testVariantPage());
    loadPage();
    auto webView = m_controller->activeSDKCoreWebView();
    auto observer = std::make_shared<RecordingVisibilityObserver>();
    webView->setViewabilityObserverForViewabilityID(observer, 7);
    // adFormat holds a quote, a backslash, an attempt to reset the page's recorded calls, a
    // comment start, both line separators, a closing script tag and a newline.
    const platform::Dictionary unit{{"hashCode", 7},
                                    {"isVisible", "1"},
                                    {"isSubViewOfVisibleWindow", "1"},
                                    {"adFormat", "\"');\\ZEVA_TEST.calls=[];//\u2028\u2029</script>\n"},
                                    {"appVolume", 0.25},
                                    {"appMuted", false}};
    const platform::Dictionary state{{"units", platform::Array{unit}}};
    // The same state is sent once as script text and once as a function call with data; the page
    // must see identical arguments both times.
    webView->enqueueJavaScriptCommand("ZEVA_updateViewability(" + platform::toJson(state) + ")");
    webView->enqueueJavaScriptFunctionCall("ZEVA_updateViewability", platform::Array{state});
    std::vector<PageCall> calls;
    ASSERT_TRUE(spinUntil([&] {
        calls = pageCalls();
        std::erase_if(calls, [](const PageCall& call) { return call.name != "ZEVA_updateViewability"; });
        return calls.size() == 2;
    }));
    EXPECT_EQ(calls[0].arguments, platform::Array{state});
    EXPECT_EQ(calls[1].arguments, calls[0].arguments);
    ASSERT_TRUE(spinUntil([&] { return !observer->changes.empty(); }));
    // Both deliveries carry the same visible state, so the observer hears a single change.
    EXPECT_EQ(observer->changes, std::vector<bool>{true}) << "the same state twice is one change";
}

// Settings an earlier run stored put this install into the experiment arm: every core page the
// controller makes runs in that arm's web view, and the arm's ID joins the page's experiment IDs.
TEST_F(DVASDKCoreControllerTest, TheWebViewExperimentsArmMakesTheCorePagesAndJoinsTheExperimentIDs)
{
    // Stored settings name the experiment arm, the control arm and the fraction of installs in the
    // experiment.
    DVASetSettingsObject("dvas:sdk_core_wv_experiment:experiment", "wv-exp");
    DVASetSettingsObject("dvas:sdk_core_wv_experiment:control", "wv-ctl");
    DVASetSettingsObject("dvas:sdk_core_wv_experiment:fraction", "0.01");
    // The draws are served front first, 9 and then 1, to the controller's arm choice.
    std::vector<uint32_t> draws{9, 1};
    m_randomIntegerBelow = [&draws](uint32_t) {
        auto draw = draws.front();
        draws.erase(draws.begin());
        return draw;
    };
    auto page = testVariantPage();
    auto ownIDs = page.find("experiment_id_string: 'tpc-local'");
    ASSERT_NE(ownIDs, std::string::npos);
    // Renames the page's own constant, so the stored experiment_id_string below can only come from
    // the controller joining the page's ID with the arm's.
    page.replace(ownIDs, std::string_view("experiment_id_string").size(), "page_experiment_id");
    start(page);
    // The registered test maker records the class key of each web view it makes.
    auto maker = std::static_pointer_cast<DVASDKCoreTestAdViewMaker>(DVARegisteredSDKCoreAdViewMaker());
    // Cleared after start, so only the two makes below are counted.
    maker->webViewClassKeys.clear();

    loadPage();
    ASSERT_TRUE(spinUntil([] { return DVASettingsObject("experiment_id_string").has_value(); }));
    EXPECT_EQ(DVASettingsObject("experiment_id_string"), platform::Value("tpc-local,wv-exp"));
    m_controller->SDKCoreWebViewForViewabilityProcessing();
    platform::drainMainLoop();
    // Both the active page and the lent page are made with the arm's class key.
    EXPECT_EQ(maker->webViewClassKeys, (std::vector<std::optional<std::string>>{"wk", "wk"}))
        << "the active page, then the one lent for Viewability";
}

TEST_F(DVASDKCoreControllerTest, TheCorePageComesOverHttpsOrFromThisMachine)
{
    struct Case {
        const char* server;
        const char* page;
    };
    // Loopback hosts may use plain http; any other host needs https; a file URL and unparseable
    // text are refused.
    const Case cases[] = {
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/mads/static/sdk/native/sdk-core-v40.html"},
        {"https://ads.example.test/", "https://ads.example.test/mads/static/sdk/native/sdk-core-v40.html"},
        {"http://localhost:9", "http://localhost:9/mads/static/sdk/native/sdk-core-v40.html"},
        {"http://ads.example.test", nullptr},
        {"file:///tmp", nullptr},
        {"not a url", nullptr},
    };
    for (const auto& testCase : cases) {
        // TRY sends a parse failure out through the same ErrorOr as a refused server, so each case
        // has only one error path.
        auto url = [&]() -> platform::ErrorOr<platform::URL> {
            auto server = TRY(DVAAdServer::parse(testCase.server));
            return DVASDKCoreController::SDKCorePageURLOnServer(server);
        }();
        if (testCase.page)
            EXPECT_EQ(url.isError() ? "" : url->absoluteString(), testCase.page) << testCase.server;
        else
            EXPECT_TRUE(url.isError()) << testCase.server;
    }
}

class RecordingStopObserver final : public DVAAdViewViewabilityMonitoring {
public:
    void viewabilityVisibilityChanged(bool) override {}
    bool viewabilityMonitoringStarted(uint64_t) override { return true; }
    // Counts stops, so a page stopped twice, or not at all, shows.
    void viewabilityMonitoringDidStop(uint64_t) override { ++stops; }
    int stops{0};
};

// Lent pages are made but never loaded here: no hidden ad view is registered.
class DVASDKCoreControllerLendingTest : public testing::Test {
protected:
    // Drops the controller and then drains the main loop, so work its destruction queued there
    // runs before the test ends.
    ~DVASDKCoreControllerLendingTest() override
    {
        m_controller.reset();
        platform::drainMainLoop();
    }
    // Calls the controller's handler directly, as the page's reload notification would, since
    // these pages never load.
    void requestReload()
    {
        m_controller->SDKCoreDMSGHandlerDidReceiveSDKCoreUpdateNotification(
            m_controller->activeSDKCoreWebView()->SDKCoreDMSGHandler());
    }

    // An https URL with no web view factory, so pages are made in the script-only engine.
    std::shared_ptr<DVASDKCoreController> m_controller = DVASDKCoreController::create(
        {.pageURL = platform::URL::parse("https://ads.example/core.html").releaseValue()});
};

TEST_F(DVASDKCoreControllerLendingTest, TheSharedPageIsLentUntilThePageAsksForAReload)
{
    // The lent page is a separate page, not the one that builds ad URLs.
    auto first = m_controller->SDKCoreWebViewForViewabilityProcessing();
    EXPECT_NE(first, m_controller->activeSDKCoreWebView()) << "not the page that builds ad URLs";
    // Without a reload request, the same shared page is lent again.
    EXPECT_EQ(m_controller->SDKCoreWebViewForViewabilityProcessing(), first);
    // After the page asks for a reload, the next borrower gets a newly made shared page.
    requestReload();
    auto second = m_controller->SDKCoreWebViewForViewabilityProcessing();
    EXPECT_NE(second, first);
    // The reload request is used up by one lend.
    EXPECT_EQ(m_controller->SDKCoreWebViewForViewabilityProcessing(), second) << "the request is used up";
}

TEST_F(DVASDKCoreControllerLendingTest, TheNewestPagesStillMeasuringAreKeptAndTheOldestIsStopped)
{
    std::vector<std::shared_ptr<RecordingStopObserver>> observers;
    std::vector<std::weak_ptr<DVASDKCoreWebView>> lent;
    // Each round asks for a reload, so every borrower gets a new page. The page is given back
    // while an observer is still measuring on it.
    for (uint64_t id = 1; id <= 4; ++id) {
        requestReload();
        auto webView = m_controller->SDKCoreWebViewForViewabilityProcessing();
        observers.push_back(std::make_shared<RecordingStopObserver>());
        webView->setViewabilityObserverForViewabilityID(observers.back(), id);
        lent.push_back(webView);
        m_controller->finishedUsingSDKCoreWebViewForViewabilityProcessing(std::move(webView));
    }
    platform::drainMainLoop();
    // Four pages still measuring exceed the default cache of three, so the oldest is stopped and
    // let go.
    EXPECT_EQ(observers[0]->stops, 1) << "pushed out of the cache of three";
    EXPECT_TRUE(lent[0].expired());
    for (size_t index = 1; index < 4; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(observers[index]->stops, 0);
        EXPECT_FALSE(lent[index].expired());
    }
}

TEST_F(DVASDKCoreControllerLendingTest, APageThatNoLongerMeasuresIsLetGo)
{
    requestReload();
    // Only a weak reference is kept, so the page's lifetime is up to the controller.
    std::weak_ptr<DVASDKCoreWebView> lent = m_controller->SDKCoreWebViewForViewabilityProcessing();
    requestReload();
    // The shared page is now another one, so the first page is no longer held as the shared page.
    m_controller->SDKCoreWebViewForViewabilityProcessing(); // the shared page is now another one
    // Given back with no observer measuring on it, so it is not kept, and it expires once the main
    // loop has run.
    m_controller->finishedUsingSDKCoreWebViewForViewabilityProcessing(lent.lock());
    platform::drainMainLoop();
    EXPECT_TRUE(lent.expired());
}

} // namespace
} // namespace ads
