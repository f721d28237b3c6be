/*
 * Drives DVALogbook end to end against the fixture's loopback server: the logging script is
 * downloaded and loaded, and each batch of commands it is handed is uploaded back to
 * /sink/logbook, where waitForBatches and summaries read the batches in order. The tests cover
 * what a logger sends before and after loading, buffer trimming, experiments appearing later, one
 * download at a time, retry after a failed download, script URL and digest checks, and the network
 * bridge's callbacks as seen from inside a script. Each test calls configure() before creating a
 * logbook, since the logbook reads its configuration from settings.
 */
#include "ads/telemetry/DVALogbook.h"

#include "ads/foundation/DVASettings.h"
#include "ads/telemetry/DVALogbookEvents.h"
#include "ads/telemetry/DVALogbookJSCoreCommandExecutor.h"
#include "ads/telemetry/DVALogbookLogger.h"
#include "ads/telemetry/DVALogbookTestSupport.h"
#include "ads/telemetry/DVALogbookTimerCommandExecutor.h"
#include "platform/crypto/Digest.h"
#include "platform/runloop/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ads {
namespace {

using DVALogbookTest = DVALogbookServerTest;

TEST_F(DVALogbookTest, OurScriptReceivesEnvironmentExperimentsTheBufferedBatchLiveEventsAndFinish)
{
    configure();
    // Set before the logbook exists, so the experiments command is sent right after env.
    DVASetSettingsObject("experiment_id_string", "318475,318476");
    auto logbook = DVALogbook::create();
    auto logger = DVALogbookLogger::create(logbook);
    ASSERT_FALSE(logbook->isLoaded());
    // Reported before loading, so they are buffered and delivered later as one batch after
    // logbook.created.
    for (const char* event : {"a", "b", "c"})
        logger->reportEvent(DVALogbookEventWithName("slot", event));
    ASSERT_TRUE(platform::spinUntil([&] { return logbook->isLoaded(); }));
    // Reported after loading, so it goes in a batch of its own.
    logger->reportEvent(DVALogbookEventWithName("slot", "d"));
    std::string id = logger->logbookID();
    // Dropping the last logger is what sends the final logbook.finish batch.
    logger.reset();

    // Five batches: env, experiments, the buffered batch, the live event and finish.
    auto batches = waitForBatches(5);
    EXPECT_EQ(summaries(batches),
              (std::vector<std::vector<std::string>>{{"env"},
                                                     {"experiments"},
                                                     {"logbook.created", "slot.a", "slot.b", "slot.c"},
                                                     {"slot.d"},
                                                     {"logbook.finish"}}));
    ASSERT_EQ(batches.size(), 5u);
    // Every command of every batch carries the logger's logbook id.
    for (const auto& batch : batches) {
        for (const auto& command : batch)
            EXPECT_EQ(command.asDictionary()->valueForKey("id"), platform::Value(id));
    }
    // The env command carries a single params key, env, whose dictionary holds the SDK version and
    // device and network dictionaries.
    const auto& environment = *batches[0][0]
                                   .asDictionary()
                                   ->valueForKey("params")
                                   .asDictionary()
                                   ->valueForKey("env")
                                   .asDictionary();
    EXPECT_EQ(environment.valueForKey("sdk_version"), platform::Value("zeva-sdk-i-v7.31.0"));
    EXPECT_TRUE(environment.valueForKey("device").isDictionary());
    EXPECT_TRUE(environment.valueForKey("network").isDictionary());
    // The experiments value is passed through as the configured string.
    EXPECT_EQ(batches[1][0].asDictionary()->valueForKey("params"),
              platform::Value(platform::Dictionary{{"experiments", "318475,318476"}}));
}

TEST_F(DVALogbookTest, ABufferedLoggerKeepsTheNewestEventsUpToTheDeliveredSize)
{
    // With a buffer of 2, the buffered logbook.created, a, b and c are trimmed to the newest two,
    // b and c.
    configure({{"max_buffer_size", 2}});
    auto logbook = DVALogbook::create();
    auto logger = DVALogbookLogger::create(logbook);
    for (const char* event : {"a", "b", "c"})
        logger->reportEvent(DVALogbookEventWithName("slot", event));
    ASSERT_TRUE(platform::spinUntil([&] { return logbook->isLoaded(); }));
    logger->reportEvent(DVALogbookEventWithName("slot", "d"));

    // No experiments batch appears because none are set in this test's settings.
    EXPECT_EQ(summaries(waitForBatches(3)),
              (std::vector<std::vector<std::string>>{{"env"}, {"slot.b", "slot.c"}, {"slot.d"}}));
}

TEST_F(DVALogbookTest, ALoggerGoneBeforeLoadingSendsNothingAndExperimentsFollowWhenKnown)
{
    configure();
    auto logbook = DVALogbook::create();
    auto early = DVALogbookLogger::create(logbook);
    early->reportEvent(DVALogbookEventWithName("slot", "early"));
    // A logger dropped before loading leaves nothing uploaded for itself.
    early.reset();
    ASSERT_TRUE(platform::spinUntil([&] { return logbook->isLoaded(); }));

    // A logger created after loading sends logbook.created at once, in its own batch after env.
    auto logger = DVALogbookLogger::create(logbook);
    logger->reportEvent(DVALogbookEventWithName("slot", "a"));
    // Experiments that become known between two events are sent before the next event.
    DVASetSettingsObject("experiment_id_string", "42");
    logger->reportEvent(DVALogbookEventWithName("slot", "b"));
    logger->reportEvent(DVALogbookEventWithName("slot", "c"));

    EXPECT_EQ(summaries(waitForBatches(6)),
              (std::vector<std::vector<std::string>>{
                  {"env"}, {"logbook.created"}, {"slot.a"}, {"experiments"}, {"slot.b"}, {"slot.c"}}));
}

TEST_F(DVALogbookTest, OneDownloadAtATimeAndNoneWithoutAScriptURL)
{
    // Enabled but with no script_url, so creating the logbook starts no download.
    DVASetSettingsObject(kDVALogbookConfigSettingName,
                         platform::Dictionary{{"enabled", true}, {"use_js_core", true}});
    auto unnamed = DVALogbook::create();
    EXPECT_FALSE(unnamed->isUpdating());
    // Waiting a little shows that nothing loads later either.
    platform::spinFor(std::chrono::milliseconds(20));
    EXPECT_FALSE(unnamed->isLoaded());

    configure();
    auto logbook = DVALogbook::create();
    // A second update while the first download is running starts no new download.
    logbook->updateIfNeeded();
    logbook->updateIfNeeded();
    ASSERT_TRUE(platform::spinUntil([&] { return logbook->isLoaded(); }));
    // Once loaded, an update does not fetch the script again, so the server sees one request.
    logbook->updateIfNeeded();
    EXPECT_EQ(m_server->requestsForPath("/logbook/logbook.js").size(), 1u);
}

// A download that fails while nothing is cached leaves the logbook unloaded, and the next update asks
// for the script again.
TEST_F(DVALogbookTest, AFailedDownloadWithNothingCachedIsRetriedAtTheNextUpdate)
{
    // A 503 with nothing cached leaves the logbook unloaded.
    m_server->addFixture("/logbook/later.js", {.status = 503, .body = "busy"});
    configure({{"script_url", m_server->url("/logbook/later.js")}});
    auto logbook = DVALogbook::create();
    ASSERT_TRUE(platform::spinUntil([&] { return !logbook->isUpdating(); }));
    EXPECT_FALSE(logbook->isLoaded());

    // The fixture now serves a minimal script that defines ZEVA_Logbook, so the retry can load.
    m_server->addFixture("/logbook/later.js", {.body = "function ZEVA_Logbook(commands) {}"});
    logbook->updateIfNeeded();
    EXPECT_TRUE(platform::spinUntil([&] { return logbook->isLoaded(); }));
    // Two requests: the failed download and the retry.
    EXPECT_EQ(m_server->requestsForPath("/logbook/later.js").size(), 2u);
}

TEST_F(DVALogbookTest, TheScriptRunsOnlyFromHttpsOrLoopbackAndWithTheConfiguredDigest)
{
    const std::string script = "function ZEVA_Logbook(commands) {}";
    m_server->addFixture("/logbook/plain.js", {.body = script});
    // The configured digest is the hex SHA-256 of the served script.
    std::string digest = platform::hexString(platform::sha256Digest(script));
    // An upper-case copy of the digest is accepted below, so the comparison ignores case.
    std::string shouted = digest;
    std::ranges::transform(shouted, shouted.begin(), [](unsigned char c) { return std::toupper(c); });

    // A digest that does not match the served script keeps it from running.
    configure({{"script_url", m_server->url("/logbook/plain.js")}, {"script_sha256", std::string(64, '0')}});
    auto tampered = DVALogbook::create();
    ASSERT_TRUE(platform::spinUntil([&] { return !tampered->isUpdating(); }));
    EXPECT_FALSE(tampered->isLoaded());
    // A rejected script leaves no command executor.
    EXPECT_EQ(tampered->commandExecutor(), nullptr);

    configure({{"script_url", m_server->url("/logbook/plain.js")}, {"script_sha256", shouted}});
    loadedLogbook();

    // Plain http to a non-loopback host, ftp even to loopback, and file URLs are refused before
    // any download starts.
    for (const char* url : {"http://log.example/l.js", "ftp://127.0.0.1/l.js", "file:///tmp/l.js"}) {
        SCOPED_TRACE(url);
        configure({{"script_url", url}});
        EXPECT_FALSE(DVALogbook::create()->isUpdating());
    }
}

// A script that makes the request each command carries and uploads what its callback was given.
std::string bridgeScript(const std::string& base)
{
    // The script keeps netIOFn from ZEVA_LogbookInit, sends each command's request through it, and
    // from either callback posts one batch to /sink/logbook tagged with the command's seq, so
    // uploadedBatches can order the answers and tell which callback ran.
    return R"JS(
var net = null;
function ZEVA_LogbookInit(init) { net = init.netIOFn; }
function report(kind, result) {
    net({ url: ")JS" +
           base + R"JS(/sink/logbook", request_type: "POST", body_type: "string",
          body: JSON.stringify({ seq: result.seq, commands: [{ kind: kind, result: result.answer }] }) }, null, 7);
}
function ZEVA_Logbook(commands) {
    commands.forEach(function (command) {
        net(command.request,
            function (answer) { report("success", { seq: command.seq, answer: answer }); },
            function (answer) { report("failure", { seq: command.seq, answer: answer }); });
    });
}
)JS";
}

TEST_F(DVALogbookTest, TheNetworkBridgeAnswersExactlyOneCallback)
{
    m_server->addFixture("/gone", {.status = 404, .body = "not here"});
    m_server->addFixture("/fine", {.body = "all good"});
    // The executor is built straight from the script text, with no download.
    auto executor = DVALogbookJSCoreCommandExecutor::initWithScript(bridgeScript(m_server->baseURL()));
    ASSERT_TRUE(executor);
    EXPECT_TRUE(executor->isLoaded());
    auto command = [](int seq, platform::Dictionary request) {
        return platform::Value(platform::Dictionary{{"seq", seq}, {"request", request}});
    };
    // Four requests: a 404, a 200, a byte-array POST and a file URL the bridge refuses.
    executor->asynchronouslyExecuteCommands({
        command(1, {{"url", m_server->url("/gone")}}),
        command(2, {{"url", m_server->url("/fine")}}),
        command(3, {{"url", m_server->url("/sink/bytes")},
                    {"request_type", "POST"},
                    {"body_type", "byte_array"},
                    {"body", platform::Array{72, 105, 300}}}),
        command(4, {{"url", "file:///etc/passwd"}}),
    });

    // Each command is expected to upload exactly one answer.
    auto batches = waitForBatches(4);
    ASSERT_EQ(batches.size(), 4u);
    auto answer = [&](std::size_t index) { return *batches[index][0].asDictionary(); };
    EXPECT_EQ(answer(0).valueForKey("kind"), platform::Value("failure"));
    const auto& gone = *answer(0).valueForKey("result").asDictionary();
    EXPECT_EQ(gone.valueForKey("status_code"), platform::Value(404));
    EXPECT_EQ(gone.valueForKey("error_code"), platform::Value(11));
    EXPECT_NE(gone.valueForKey("error_message").stringValue().find("Invalid response received."),
              std::string::npos);
    EXPECT_EQ(gone.valueForKey("response"), platform::Value("not here"));

    EXPECT_EQ(answer(1), (platform::Dictionary{{"kind", "success"},
                                               {"result", platform::Dictionary{{"status_code", 200},
                                                                               {"response", "all good"}}}}));
    EXPECT_EQ(answer(2).valueForKey("kind"), platform::Value("success"));
    auto bytes = m_server->requestsForPath("/sink/bytes");
    ASSERT_EQ(bytes.size(), 1u);
    // The server received the masked bytes 72, 105 and 44 as "Hi,".
    EXPECT_EQ(bytes[0].body, "Hi,");
    EXPECT_EQ(answer(3).valueForKey("kind"), platform::Value("failure"));
    // The refused file URL fails before any response, so its status is 0.
    EXPECT_EQ(answer(3).valueForKey("result").asDictionary()->valueForKey("status_code"), platform::Value(0));

    // Waiting longer and still seeing four uploads shows no command's callbacks ran twice.
    platform::spinFor(std::chrono::milliseconds(50));
    EXPECT_EQ(uploadedBatches().size(), 4u) << "no callback runs twice";
}

} // namespace
} // namespace ads
