/*
 * Checks the system clock against the operating system's own readings, and the manual clock's
 * fixed starting readings and how advancing or setting them moves them. It also checks that a
 * ScopedManualClock is current only within its scope and can be read from other threads. The timer
 * tests check that swapping clocks keeps a timer's remaining time, and that only the installed
 * clock fires timers.
 */
#include "platform/runloop/Clock.h"
#include "platform/runloop/ManualClock.h"

#include "platform/runloop/Timer.h"

#include <gtest/gtest.h>
#include <thread>
#include <time.h>

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(ClockTest, SystemClockReadsTheMachineClocks)
{
    Clock& clock = Clock::current();
    EXPECT_FALSE(clock.isManual());

    const int64_t first = clock.monotonicMilliseconds();
    const int64_t second = clock.monotonicMilliseconds();
    EXPECT_LE(first, second);

    // The 2 s tolerance covers the gap between the two reads and time() dropping fractions of a
    // second.
    EXPECT_NEAR(clock.wallTimeSeconds(), static_cast<double>(time(nullptr)), 2.0);

    timespec boot{};
    ASSERT_EQ(clock_gettime(CLOCK_BOOTTIME, &boot), 0);
    // Only tv_sec is compared, so the tolerance also absorbs the missing fraction.
    EXPECT_NEAR(clock.secondsSinceBoot(), static_cast<double>(boot.tv_sec), 2.0);
}

TEST(ClockTest, ManualClockStartsAtFixedNonZeroReadingsAndMovesThemTogether)
{
    ManualClock clock;
    EXPECT_TRUE(clock.isManual());
    EXPECT_EQ(clock.monotonicMilliseconds(), 1'000'000);
    EXPECT_DOUBLE_EQ(clock.secondsSinceBoot(), 1'000.0);
    EXPECT_DOUBLE_EQ(clock.wallTimeSeconds(), 1'700'000'000.0);

    // One advance moves all three readings by 1.5 s together.
    clock.advance(1500ms);
    EXPECT_EQ(clock.monotonicMilliseconds(), 1'001'500);
    EXPECT_DOUBLE_EQ(clock.secondsSinceBoot(), 1'001.5);
    EXPECT_DOUBLE_EQ(clock.wallTimeSeconds(), 1'700'000'001.5);

    // Monotonic time never goes back.
    clock.advance(-200ms);
    // A negative advance leaves the monotonic reading where it was.
    EXPECT_EQ(clock.monotonicMilliseconds(), 1'001'500);
}

TEST(ClockTest, SettingTheWallTimeLeavesMonotonicAndBootTimeAlone)
{
    ManualClock clock;
    clock.setWallTime(86'400.0);
    EXPECT_DOUBLE_EQ(clock.wallTimeSeconds(), 86'400.0);
    EXPECT_EQ(clock.monotonicMilliseconds(), 1'000'000);
    EXPECT_DOUBLE_EQ(clock.secondsSinceBoot(), 1'000.0);

    clock.advance(250ms);
    // After the wall time is set, advances still move it: 86400 + 0.25.
    EXPECT_DOUBLE_EQ(clock.wallTimeSeconds(), 86'400.25);
}

TEST(ClockTest, ScopedManualClockIsCurrentForItsLifetimeAndReadableFromOtherThreads)
{
    {
        ScopedManualClock manual;
        EXPECT_EQ(&Clock::current(), &manual);
        manual.advance(42ms);
        int64_t readOnWorker = 0;
        // join happens before the read, so the worker's write is visible here.
        std::thread([&] { readOnWorker = Clock::current().monotonicMilliseconds(); }).join();
        EXPECT_EQ(readOnWorker, 1'000'042);
    }
    EXPECT_FALSE(Clock::current().isManual());
}

TEST(ClockTest, InstallingAndRemovingAManualClockKeepsTheTimeTimersHaveLeft)
{
    auto timer = Timer::scheduled(60'000ms, Repeats::No, [](Timer&) {});
    const int64_t leftOnSystemClock = timer->fireDate() - Clock::current().monotonicMilliseconds();
    {
        ScopedManualClock manual;
        // The 50 ms tolerance covers the time between the reads; installing the manual clock must
        // not reset the time left on the timer.
        EXPECT_NEAR(static_cast<double>(timer->fireDate() - manual.monotonicMilliseconds()),
                    static_cast<double>(leftOnSystemClock), 50.0);
        manual.advance(10'000ms);
    }
    // Time advanced under the manual clock counts against the timer after removal: 10,000 ms less
    // remains.
    EXPECT_NEAR(static_cast<double>(timer->fireDate() - Clock::current().monotonicMilliseconds()),
                static_cast<double>(leftOnSystemClock - 10'000), 50.0);
    timer->invalidate();
}

TEST(ClockTest, AdvancingAClockThatIsNotInstalledFiresNoTimers)
{
    ScopedManualClock installed;
    int fires = 0;
    auto timer = Timer::scheduled(10ms, Repeats::No, [&](Timer&) { ++fires; });
    ManualClock standalone;
    // Advancing a clock that is not installed fires nothing; only the installed clock's 10 ms
    // reaches the deadline.
    standalone.advance(1000ms);
    EXPECT_EQ(fires, 0);
    installed.advance(10ms);
    EXPECT_EQ(fires, 1);
}

} // namespace
} // namespace platform
