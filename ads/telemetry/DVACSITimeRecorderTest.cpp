/*
 * Exercises the recorder with a manual clock, so lengths come out exact. The tests cover: ending
 * once per key, repeated keys, cancelling, empty arguments, rounding, spoiling by resign-active,
 * experiment ids and parameters, and concurrent lookups through the hub. Each fixture test gets a
 * fresh recorder. Assertions rely on the synchronous calls (durations and map copies) waiting for
 * the asynchronous ones queued before them.
 */
#include "ads/telemetry/DVACSITimeRecorder.h"

#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "ads/telemetry/DVACSI.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/ManualClock.h"
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace ads {
namespace {

using namespace std::chrono_literals;

// Repeated measurements are stored under different keys, so counting names rather than keys shows
// the duplicates.
std::multiset<std::string> names(const DVACSITimeRecorder::VariableMap& variables)
{
    std::multiset<std::string> result;
    for (const auto& [key, variable] : variables)
        result.insert(variable->name());
    return result;
}

class DVACSITimeRecorderTest : public testing::Test {
protected:
    // The expected lengths hold only because the recorder's clock moves just by advance().
    platform::ScopedManualClock m_clock;
    std::shared_ptr<DVACSITimeRecorder> m_recorder = DVACSITimeRecorder::initWithAction("load_ad_ios");
};

TEST_F(DVACSITimeRecorderTest, AVariableRunsFromStartToEndAndOnlyOnceUnderItsKey)
{
    m_recorder->startTimingVariableWithName("ttc_ios");
    m_clock.advance(1200ms);
    // 1200 ms of manual time is a length of 1.2 s, which rounds to 1200.
    EXPECT_EQ(m_recorder->durationAfterEndTimingVariableWithName("ttc_ios"), 1200);
    // Ended already: a second end finds nothing running and records nothing.
    EXPECT_EQ(m_recorder->durationAfterEndTimingVariableWithName("ttc_ios"), 0);
    // Also a no-op, since nothing is running under the name any more.
    m_recorder->endTimingVariableWithName("ttc_ios");

    // Measured again under the same key: both measurements are kept and reported under the name.
    m_recorder->startTimingVariableWithName("ttc_ios");
    m_clock.advance(300ms);
    m_recorder->endTimingVariableWithName("ttc_ios");
    auto completed = m_recorder->completedVariables();
    ASSERT_EQ(completed.size(), 2u);
    EXPECT_EQ(names(completed), (std::multiset<std::string>{"ttc_ios", "ttc_ios"}));
    EXPECT_TRUE(completed.contains("ttc_ios"));
    // The first measurement holds the plain key; the 0.3 s one sits under a suffixed key.
    EXPECT_DOUBLE_EQ(completed.at("ttc_ios")->length(), 1.2);

    // A cancelled variable leaves no trace; empty names and keys do nothing.
    m_recorder->startTimingVariableWithNameKey("awr_ios", "first");
    m_recorder->cancelTimingVariableWithNameKey("awr_ios", "first");
    m_recorder->startTimingVariableWithNameKey("", "empty-name");
    m_recorder->startTimingVariableWithNameKey("nameless", "");
    EXPECT_TRUE(m_recorder->ongoingVariables().empty());
    // Still the two ttc_ios measurements; the cancel and the empty-argument starts added nothing.
    EXPECT_EQ(m_recorder->completedVariables().size(), 2u);
}

TEST_F(DVACSITimeRecorderTest, DurationsAreRoundedToTheNearestMillisecond)
{
    struct Case {
        double length;
        int64_t milliseconds;
    };
    const Case cases[] = {{1.2344, 1234}, {1.2346, 1235}, {0.0006, 1}, {0.0004, 0}, {2.0, 2000}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.length);
        m_recorder->startTimingVariableWithName("v");
        auto running = m_recorder->ongoingVariables().at("v");
        // The copy shares the running variable, so moving its start back by the case length sets
        // the measured time. For example, 0.0006 s is 0.6 ms and rounds to 1.
        running->setStart(DVACSITimeRecorder::currentTime() - testCase.length);
        EXPECT_EQ(m_recorder->durationAfterEndTimingVariableWithName("v"), testCase.milliseconds);
        // Clears the completed entry so the next case stores under the plain key again.
        m_recorder->removeCompletedVariableForKey("v");
    }
}

TEST_F(DVACSITimeRecorderTest, AVariableRunningWhenTheApplicationResignsActiveIsNeverValid)
{
    m_recorder->startTimingVariableWithName("before");
    m_recorder->startTimingVariableWithName("across");
    m_clock.advance(10ms);
    m_recorder->endTimingVariableWithName("before");
    // Waits for the queued end, so "before" has a positive length before the notification.
    // Otherwise it could still look running and be spoiled.
    m_recorder->completedVariables();
    // "across" still has length -1, so its observer sets the start to -1.
    platform::NotificationCenter::defaultCenter().post(platform::ApplicationWillResignActiveNotification);
    m_clock.advance(10ms);
    // It still ends and gets a positive length, but its start of -1 keeps it invalid.
    m_recorder->endTimingVariableWithName("across");
    auto completed = m_recorder->completedVariables();
    ASSERT_EQ(completed.size(), 2u);
    EXPECT_TRUE(completed.at("before")->isValid());
    EXPECT_FALSE(completed.at("across")->isValid());
}

TEST_F(DVACSITimeRecorderTest, ExperimentIDsAndParametersKeepWhatTheyAreGiven)
{
    m_recorder->addExperimentID("a");
    m_recorder->addExperimentID("b");
    m_recorder->addExperimentID("a");
    m_recorder->addExperimentID("");
    // Removes both "a" entries; the empty id was never added.
    m_recorder->removeExperimentID("a");
    EXPECT_EQ(m_recorder->experimentIDs(), std::vector<std::string>{"b"});
    m_recorder->setCustomizedParameterValueForKey("1", "rqe");
    m_recorder->setCustomizedParameterValueForKey("2", "rqe");
    m_recorder->setCustomizedParameterValueForKey(platform::Value(), "gone");
    m_recorder->setCustomizedParameterValueForKey("x", "");
    // The second value for "rqe" replaced the first; the null value and the empty key were
    // ignored.
    EXPECT_EQ(m_recorder->customizedParameters(), (platform::Dictionary{{"rqe", "2"}}));
}

// Many threads time variables on one recorder and look it up through one hub at once: every lookup
// of the action gets the same recorder and no variable is lost.
TEST(DVACSIThreadsTest, ConcurrentLookupsShareOneRecorderAndLoseNoVariable)
{
    DVAScopedSettings userDefaults;
    DVASetSettingsObject("csi_reporting_probability", 1);
    auto csi = DVACSI::create();
    constexpr int threadCount = 8;
    constexpr int variablesPerThread = 50;
    std::vector<std::shared_ptr<DVACSITimeRecorder>> seen(threadCount);
    std::vector<std::thread> threads;
    for (int index = 0; index < threadCount; ++index) {
        // Each thread writes only its own slot of seen; the slots are read only after join().
        threads.emplace_back([&, index] {
            for (int variable = 0; variable < variablesPerThread; ++variable) {
                auto recorder = csi->timeRecorderForAction("make_wv");
                if (seen[static_cast<size_t>(index)] && seen[static_cast<size_t>(index)] != recorder)
                    ADD_FAILURE() << "a second recorder for one action";
                seen[static_cast<size_t>(index)] = recorder;
                // A thread index and counter in every name keep all keys distinct, so no
                // measurement is stored under a suffix or replaced.
                auto name = "t" + std::to_string(index) + "." + std::to_string(variable);
                recorder->startTimingVariableWithName(name);
                recorder->endTimingVariableWithName(name);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (const auto& recorder : seen)
        EXPECT_EQ(recorder, seen[0]);
    // Runs after every thread has joined, so all 8 × 50 = 400 ends are already queued ahead of
    // this copy.
    EXPECT_EQ(seen[0]->completedVariables().size(), static_cast<size_t>(threadCount * variablesPerThread));
}

} // namespace
} // namespace ads
