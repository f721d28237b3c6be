/*
 * Checks the reporter against a recording observer. A stop is told only after a start the observer
 * accepted, and never twice. Nothing starts without a live observer. A reporter destroyed while
 * reporting tells its observer later, on the main queue.
 */
#include "ads/core/DVAAdViewViewabilityReporter.h"

#include "platform/runloop/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace ads {
namespace {

// Matches the ad-view receiver value, the only receiver the reporter reports as.
constexpr uint64_t kAdView = 2;

// Records every start and stop it hears; whether it accepts a start is fixed at construction.
class RecordingObserver final : public DVAAdViewViewabilityMonitoring {
public:
    explicit RecordingObserver(bool accepts) : m_accepts(accepts) {}
    void viewabilityVisibilityChanged(bool) override {}
    bool viewabilityMonitoringStarted(uint64_t receiver) override
    {
        started.push_back(receiver);
        return m_accepts;
    }
    void viewabilityMonitoringDidStop(uint64_t receiver) override { stopped.push_back(receiver); }

    std::vector<uint64_t> started;
    std::vector<uint64_t> stopped;

private:
    bool m_accepts;
};

TEST(DVAAdViewViewabilityReporterTest, StopsAreToldOnlyForAnAcceptedStart)
{
    struct Case {
        const char* name;
        bool accepts;
        bool start;
        bool expectedReporting;
        std::vector<uint64_t> expectedStops;
    };
    const Case cases[] = {
        {"never started", true, false, false, {}},
        {"refused by the observer", false, true, false, {}},
        {"accepted", true, true, true, {kAdView}},
    };
    // Each case gets a fresh observer and reporter.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto observer = std::make_shared<RecordingObserver>(testCase.accepts);
        DVAAdViewViewabilityReporter reporter;
        reporter.setObserver(observer);
        if (testCase.start)
            reporter.start();
        EXPECT_EQ(reporter.reporting(), testCase.expectedReporting);
        // Two stops in a row: the second must find reporting already off.
        reporter.stop();
        reporter.stop();
        EXPECT_FALSE(reporter.reporting());
        EXPECT_EQ(observer->stopped, testCase.expectedStops) << "at most once";
        EXPECT_EQ(observer->started.size(), testCase.start ? 1u : 0u);
    }
}

TEST(DVAAdViewViewabilityReporterTest, WithoutAnObserverNothingStarts)
{
    DVAAdViewViewabilityReporter reporter;
    reporter.start();
    EXPECT_FALSE(reporter.reporting());

    auto observer = std::make_shared<RecordingObserver>(true);
    reporter.setObserver(observer);
    // The reporter holds the observer weakly, so dropping the only strong reference leaves it with
    // none.
    observer.reset();
    reporter.start();
    EXPECT_FALSE(reporter.reporting());
}

TEST(DVAAdViewViewabilityReporterTest, AReporterThatGoesWhileReportingTellsItsObserverLater)
{
    auto observer = std::make_shared<RecordingObserver>(true);
    auto quiet = std::make_shared<RecordingObserver>(true);
    {
        DVAAdViewViewabilityReporter reporter;
        reporter.setObserver(observer);
        reporter.start();
        // Stopped before the scope ends, so its destructor has nothing left to tell.
        DVAAdViewViewabilityReporter stopped;
        stopped.setObserver(quiet);
        stopped.start();
        stopped.stop();
    }
    EXPECT_TRUE(observer->stopped.empty()) << "told on the main queue, after the ad view has gone";
    // Runs the stop that the destructor queued.
    platform::drainMainLoop();
    EXPECT_EQ(observer->stopped, std::vector<uint64_t>{kAdView});
    EXPECT_EQ(quiet->stopped, std::vector<uint64_t>{kAdView}) << "a stopped reporter says nothing more";
}

} // namespace
} // namespace ads
