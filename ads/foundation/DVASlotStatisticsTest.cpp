/*
 * Tests timings, the adapter parameters of DVASlotStatistics, and how DVAStatisticsCore stores,
 * loads and saves its statistics. The fixture tests run under a manual clock, which makes elapsed
 * times exact, and a scoped in-memory settings store, so nothing touches the standard user
 * defaults. The last test uses a file-backed store instead, so it can count file writes and reread
 * what was written.
 */
#include "ads/foundation/DVASlotStatistics.h"

#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace ads {
namespace {

using namespace std::chrono_literals;

// Each fixture test gets its own manual clock and in-memory store, both restored when the test
// ends.
class DVASlotStatisticsTest : public testing::Test {
protected:
    platform::ScopedManualClock m_clock;
    DVAScopedSettings m_settings;
};

TEST_F(DVASlotStatisticsTest, TimingsReportElapsedTimeSafely)
{
    // Ending a timing that never started leaves both its end timestamp and its elapsed time at 0.
    DVATiming neverStarted("a");
    neverStarted.end();
    EXPECT_EQ(neverStarted.endTimestamp(), 0u);
    EXPECT_EQ(neverStarted.elapsedMilliseconds(), 0u);

    DVATiming running("b");
    running.start();
    m_clock.advance(250ms);
    // A running timing without an explicit end reports the time so far.
    EXPECT_EQ(running.elapsedMillisecondsString(), "250");
    // With explicit end set and no end call yet, elapsed reads 0. After end it is the 250 ms that
    // ran.
    running.setExplicitEnd(true);
    EXPECT_EQ(running.elapsedMilliseconds(), 0u);
    running.end();
    EXPECT_EQ(running.elapsedMilliseconds(), 250u);

    // A timing stored by an earlier run whose clock stood further on never underflows.
    auto reloaded = DVATiming::initWithDictionaryRepresentation(
        {{"category", "c"}, {"start", int64_t{1} << 50}, {"end", 0}});
    EXPECT_EQ(reloaded->elapsedMilliseconds(), 0u);
    // A non-numeric start reads as 0, and a default-constructed timing gets a category beginning
    // with "DVATiming (".
    EXPECT_EQ(DVATiming::initWithDictionaryRepresentation({{"start", "x"}})->startTimestamp(), 0u);
    EXPECT_EQ(DVATiming().category().rfind("DVATiming (", 0), 0u);
}

TEST_F(DVASlotStatisticsTest, AdapterParametersAndFillStatuses)
{
    DVASlotStatistics statistics;
    statistics.setIdentifier("unit-1");
    statistics.startTimingAdapter();
    m_clock.advance(120ms);
    // Two adapters of 120 ms and 80 ms, with exit codes 3 and -1, give the joined parameters
    // checked below.
    statistics.endTimingAdapterWithExitCode(3);
    statistics.startTimingAdapter();
    m_clock.advance(80ms);
    statistics.endTimingAdapterWithExitCode(-1);
    EXPECT_EQ(statistics.adapterExitCodesParameter(), "3,-1");
    EXPECT_EQ(statistics.adapterDurationsParameter(), "120,80");

    // Three fill statuses of 10 ms each, two of them under allocation x. The later call without an
    // id adds nothing.
    for (auto [status, allocation] : {std::pair{1, "x"}, std::pair{2, "y"}, std::pair{3, "x"}}) {
        statistics.startTimingAdapter();
        m_clock.advance(10ms);
        statistics.endTimingAdapterWithFillStatusAllocationID(status, std::string(allocation));
    }
    statistics.endTimingAdapterWithFillStatusAllocationID(9, std::nullopt);
    EXPECT_EQ(statistics.adapterFillStatusParameter(), "x.1.10_y.2.10_x.3.10");
    // The ordered lookup keeps only the last x entry, repeats y, and drops z.
    EXPECT_EQ(statistics.adapterFillStatusParameterOrderedByAllocationIDs({"y", "x", "y", "z"}),
              "y.2.10_x.3.10_y.2.10");
    EXPECT_FALSE(statistics.adapterFillStatusParameterOrderedByAllocationIDs({"z"}));

    // After both resets the exit-code text is empty and the fill status is null.
    statistics.resetTimingAdapters();
    statistics.resetFillStatus();
    EXPECT_EQ(statistics.adapterExitCodesParameter(), "");
    EXPECT_FALSE(statistics.adapterFillStatusParameter());
}

TEST_F(DVASlotStatisticsTest, PersistsPerAdUnitAndLoadsOnce)
{
    {
        DVASlotStatistics statistics;
        statistics.setIdentifier("unit-2");
        statistics.startTimingAdapter();
        // The slot's destructor at the end of this scope saves its pending statistics, so the
        // store read below holds them.
        statistics.endTimingAdapterWithExitCode(7);
        (void)statistics.statistics();
    }
    // Statistics are stored under "doruva_stats_" plus the identifier, and timings under
    // "doruva_timing_" plus the identifier.
    auto stored = m_settings.userDefaults().dictionaryForKey("doruva_stats_unit-2");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->valueForKey("adapter_exit"), platform::Value(platform::Array{"7"}));
    EXPECT_TRUE(m_settings.userDefaults().dictionaryForKey("doruva_timing_unit-2"));

    // A core that already holds entries in memory merges in the stored arrays when given the
    // identifier and keeps its own "other". Setting the same identifier a second time does not add
    // "7" again.
    auto core = DVAStatisticsCore::create();
    core->appendStringToArrayForKey("memory", "other");
    core->setIdentifier("unit-2");
    core->setIdentifier("unit-2");
    EXPECT_EQ(core->arrayForKey("adapter_exit"), (platform::Array{"7"}));
    EXPECT_EQ(core->arrayForKey("other"), (platform::Array{"memory"}));

    // A fresh timing manager loads the stored "adapter" category for the same identifier.
    DVATimingManager manager;
    manager.setIdentifier("unit-2");
    EXPECT_EQ(manager.categories(), (std::vector<std::string>{"adapter"}));
}

// An ad loaded by one slot and shown by another of the same ad unit (an ad loader's banner): the
// showing slot read the ad unit's statistics before the waterfall ran, and its impression must still
// report every adapter the waterfall tried, whichever of the two slots stored its statistics last.
TEST_F(DVASlotStatisticsTest, ASlotTakingUpAnotherSlotsAdTakesUpItsAdapterStatistics)
{
    DVASlotStatistics loading;
    loading.setIdentifier("unit-3");
    DVASlotStatistics showing;
    showing.setIdentifier("unit-3");
    // Both slots read the ad unit's statistics before any adapter ran, so the showing slot starts
    // out empty.
    ASSERT_EQ(showing.adapterExitCodesParameter(), "");

    loading.startTimingAdapter();
    m_clock.advance(500ms);
    loading.endTimingAdapterWithExitCode(3);
    loading.startTimingAdapter();
    loading.endTimingAdapterWithExitCode(0);
    // The loading slot stores its two exit codes under the ad unit's key.
    loading.statisticsCore().savePendingStatisticsNow();
    // The showing slot stores after the loading one, over what it stored.
    showing.endTimingAdapterWithFillStatusAllocationID(1, "own");
    showing.statisticsCore().savePendingStatisticsNow();

    // Taking up from the loading slot itself brings back 3,0 and 500,0, although the stored copy
    // was overwritten, and the showing slot's own fill status is kept.
    showing.takeUpStatisticsOf(loading);
    EXPECT_EQ(showing.adapterExitCodesParameter(), "3,0");
    EXPECT_EQ(showing.adapterDurationsParameter(), "500,0");
    EXPECT_EQ(showing.adapterFillStatusParameter(), "own.1.0") << "what only this slot had is kept";
}

TEST(DVAStatisticsCoreTest, ABurstOfAppendsIsWrittenOnceAndAllOfItBeforeTheProcessEnds)
{
    // Named with the process id and removed before and after use, so each run starts from a fresh
    // file.
    auto file =
        std::filesystem::temp_directory_path() / ("statistics-core-" + std::to_string(::getpid()) + ".plist");
    std::filesystem::remove(file);
    {
        // Saves run as the main loop hands them off, so the count is read right after a drain.
        platform::UserDefaults userDefaults(file, [](std::function<void()> save) { save(); });
        // Installs the file-backed store, so the core writes through it and its file writes can be
        // counted.
        DVAScopedSettings settings(userDefaults);
        auto core = DVAStatisticsCore::create();
        core->setIdentifier("unit-3");
        for (int index = 0; index < 20; ++index)
            core->appendStringToArrayForKey(std::to_string(index), "adapter_exit");
        // The read sees all 20 appends, since reads wait for queued changes.
        EXPECT_EQ(core->arrayForKey("adapter_exit")->size(), 20u);
        // The burst's one save was queued behind the appends: a second read waits for it too.
        (void)core->statistics();
        EXPECT_EQ(userDefaults.fileWriteCount(), 0u) << "nothing is written while the burst lasts";
        // Draining the main loop runs the single save queued for the whole burst.
        platform::drainMainLoop();
        EXPECT_EQ(userDefaults.fileWriteCount(), 1u);

        core->appendStringToArrayForKey("last", "adapter_exit");
        core->applicationWillTerminate();
        // applicationWillTerminate writes the pending append at once, without a drain, which makes
        // the second file write.
        EXPECT_EQ(userDefaults.fileWriteCount(), 2u);
    }
    // A new store reading the same file finds all 21 exit codes, the last of them "last".
    platform::UserDefaults reread(file);
    auto stored = reread.dictionaryForKey("doruva_stats_unit-3");
    ASSERT_TRUE(stored);
    auto exitsValue = stored->valueForKey("adapter_exit");
    const auto* exits = exitsValue.asArray();
    ASSERT_NE(exits, nullptr);
    ASSERT_EQ(exits->size(), 21u);
    EXPECT_EQ(exits->back(), platform::Value("last"));
    std::filesystem::remove(file);
}

} // namespace
} // namespace ads
