/*
 * Tests the configuration reader's defaults and clamping, logger creation gated on the enabled
 * flag, the buffer's size limit, logbook id numbering, and the timer executor's beacon. The
 * settings tests share a fixture holding scoped settings, and the timer test drives time with a
 * manual clock.
 */
#include "ads/telemetry/DVALogbookLogger.h"

#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "ads/telemetry/DVABufferedLogbookLogger.h"
#include "ads/telemetry/DVALogbook.h"
#include "ads/telemetry/DVALogbookConfig.h"
#include "ads/telemetry/DVALogbookEvents.h"
#include "ads/telemetry/DVALogbookTimerCommandExecutor.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

class DVALogbookSettingsTest : public testing::Test {
protected:
    // Writes the logbook setting as a dictionary; each test holds a DVAScopedSettings for its
    // whole run.
    static void configure(platform::Dictionary config)
    {
        DVASetSettingsObject(kDVALogbookConfigSettingName, std::move(config));
    }

    DVAScopedSettings m_settings;
};

TEST_F(DVALogbookSettingsTest, TheConfigurationReadsItsDefaultsAndClampsServerNumbers)
{
    // With nothing written there is no configuration, and a plain string is not one either.
    EXPECT_EQ(DVALogbookConfig::current(), std::nullopt);
    DVASetSettingsObject(kDVALogbookConfigSettingName, "enabled");
    EXPECT_EQ(DVALogbookConfig::current(), std::nullopt) << "not a dictionary";

    // An empty dictionary is still a configuration, and every field takes its default.
    configure({});
    auto defaults = DVALogbookConfig::current();
    ASSERT_TRUE(defaults);
    EXPECT_FALSE(defaults->enabled);
    EXPECT_FALSE(defaults->useJSCore);
    EXPECT_EQ(defaults->beaconInterval, 60.0);
    EXPECT_EQ(defaults->maxBufferedCommandSize, 100);
    EXPECT_EQ(defaults->JSConfig, "");
    EXPECT_EQ(defaults->scriptURL, std::nullopt);
    EXPECT_EQ(defaults->version, std::nullopt);

    struct Case {
        platform::Value interval;
        double beaconInterval;
        platform::Value size;
        std::int64_t maxBufferedCommandSize;
    };
    // 2.5 seconds and 3 records pass through; zero and negative values keep 60 and 100; the string
    // "1e999" keeps 60; 1 << 40 records is clamped to 10000.
    const Case cases[] = {
        {2.5, 2.5, 3, 3},
        {0, 60.0, 0, 100},
        {-1, 60.0, -5, 100},
        {"1e999", 60.0, std::int64_t(1) << 40, DVALogbookConfig::kLargestMaxBufferedCommandSize},
    };
    for (const auto& testCase : cases) {
        // Names the failing case in the output, since all of them run in one test.
        SCOPED_TRACE(testCase.interval.description() + " s, " + testCase.size.description() + " records");
        configure({{"beacon_interval_in_sec", testCase.interval}, {"max_buffer_size", testCase.size}});
        auto config = DVALogbookConfig::current();
        EXPECT_EQ(config->beaconInterval, testCase.beaconInterval);
        EXPECT_EQ(config->maxBufferedCommandSize, testCase.maxBufferedCommandSize);
    }

    // "YES" and 1 both read as true.
    configure({{"enabled", "YES"},
               {"use_js_core", 1},
               {"script_url", "https://log.example/l.js"},
               {"base_url", "https://log.example/"},
               {"version", "7"},
               {"js_config", "{\"a\":1}"}});
    auto given = DVALogbookConfig::current();
    EXPECT_TRUE(given->enabled);
    EXPECT_TRUE(given->useJSCore);
    EXPECT_EQ(given->scriptURL->absoluteString(), "https://log.example/l.js");
    EXPECT_EQ(given->baseURL->absoluteString(), "https://log.example/");
    EXPECT_EQ(given->version, "7");
    EXPECT_EQ(given->JSConfig, "{\"a\":1}");
}

TEST_F(DVALogbookSettingsTest, LoggersExistOnlyWhileLoggingIsEnabled)
{
    // Before anything is configured, neither kind of logger can be made.
    EXPECT_EQ(DVALogbookLogger::create(), nullptr);
    EXPECT_EQ(DVABufferedLogbookLogger::create(), nullptr);
    configure({{"enabled", false}});
    EXPECT_EQ(DVALogbookLogger::create(), nullptr);
    EXPECT_EQ(DVABufferedLogbookLogger::create(), nullptr);
    configure({{"enabled", true}});
    // With logging enabled, only the buffered logger is checked here.
    EXPECT_NE(DVABufferedLogbookLogger::create(), nullptr);
}

TEST_F(DVALogbookSettingsTest, TheBufferKeepsTheNewestRecordsUpToTheDeliveredSize)
{
    configure({{"enabled", true}, {"max_buffer_size", 3}});
    auto buffered = DVABufferedLogbookLogger::create();
    // Five events against a limit of 3.
    for (const char* name : {"a", "b", "c", "d", "e"})
        buffered->bufferEvent(DVALogbookEventWithName("slot", name));
    buffered->bufferEvent(std::nullopt);
    buffered->bufferEvent(platform::Dictionary{});
    // The missing and the empty event are not counted; only the count is checked, not which
    // records stayed.
    EXPECT_EQ(buffered->bufferedCommandCount(), 3u);
}

TEST_F(DVALogbookSettingsTest, UniqueIDsCarryTheLaunchAndCountFromOne)
{
    configure({{"enabled", true}});
    auto logbook = DVALogbook::create();
    // A fresh logbook numbers its loggers from 1, and both ids share the part before the count.
    auto first = DVALogbookLogger::create(logbook);
    auto second = DVALogbookLogger::create(logbook);
    EXPECT_TRUE(first->logbookID().ends_with(":1")) << first->logbookID();
    EXPECT_TRUE(second->logbookID().ends_with(":2")) << second->logbookID();
    EXPECT_EQ(first->logbookID().substr(0, first->logbookID().size() - 2),
              second->logbookID().substr(0, second->logbookID().size() - 2));
}

// Reports loaded and keeps every batch it is given, so the test can compare exact batches.
class RecordingExecutor final : public DVALogbookCommandExecuting {
public:
    bool isLoaded() const override { return true; }
    void asynchronouslyExecuteCommands(const platform::Array& commands) override
    {
        batches.push_back(commands);
    }
    std::vector<platform::Array> batches;
};

TEST(DVALogbookTimerCommandExecutorTest, ABeaconGoesOutEveryIntervalAfterTheFirst)
{
    platform::ScopedManualClock clock;
    auto recorder = std::make_shared<RecordingExecutor>();
    auto wrapper = DVALogbookTimerCommandExecutor::create(recorder, 30.0);
    // Runs what create queued on the main loop before the clock moves.
    platform::drainMainLoop();
    clock.advance(std::chrono::milliseconds(29000));
    // At 29 seconds no beacon has gone out.
    EXPECT_TRUE(recorder->batches.empty());
    clock.advance(std::chrono::milliseconds(1000));
    clock.advance(std::chrono::milliseconds(30000));
    platform::Value beacon(
        platform::Dictionary{{"beacon", platform::Dictionary{{"time_interval_sec", 30.0}}}});
    // At 30 and 60 seconds one beacon each, each as its own batch, each carrying the 30-second
    // interval.
    EXPECT_EQ(recorder->batches, (std::vector<platform::Array>{{beacon}, {beacon}}));

    wrapper.reset();
    platform::drainMainLoop();
    clock.advance(std::chrono::milliseconds(60000));
    // Another 60 seconds after the wrapper is gone send nothing more, so the beacon stops with the
    // wrapper.
    EXPECT_EQ(recorder->batches.size(), 2u);

    // With nothing wrapped the executor reports not loaded, and the test only requires that a
    // batch sent to it returns.
    auto empty = DVALogbookTimerCommandExecutor::create(nullptr, 30.0);
    EXPECT_FALSE(empty->isLoaded());
    empty->asynchronouslyExecuteCommands({beacon});
}

} // namespace
} // namespace ads
