/*
 * Exercises DVAScheduler: identifiers go only to tasks with both a queue and a block, one timer
 * ticks once per interval until it is stopped or the scheduler is released, bad intervals are
 * clamped, and tasks added on another thread run on their own queue. Each timed test moves a
 * ScopedManualClock forward and then waits, by draining the main loop or syncing the task's queue,
 * until the posted blocks have run.
 */
#include "ads/foundation/DVAScheduler.h"

#include "platform/runloop/Clock.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"

#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

namespace ads {
namespace {

using namespace std::chrono_literals;

// The main queue as a shared pointer, since taskIDScheduledOnQueue takes shared ownership of its
// queue.
std::shared_ptr<platform::DispatchQueue> mainQueue()
{
    return platform::DispatchQueue::main().shared_from_this();
}

TEST(DVASchedulerTest, HandsOutIdentifiersOnlyForRealTasks)
{
    auto scheduler = DVAScheduler::initWithInterval(10);
    // A null block and a null queue both give -1 without consuming an identifier, so the first
    // real task still gets 1.
    EXPECT_EQ(scheduler->taskIDScheduledOnQueue(mainQueue(), nullptr), -1);
    EXPECT_EQ(scheduler->taskIDScheduledOnQueue(nullptr, [] {}), -1);
    EXPECT_EQ(scheduler->taskIDScheduledOnQueue(mainQueue(), [] {}), 1);
    EXPECT_EQ(scheduler->taskIDScheduledOnQueue(mainQueue(), [] {}), 2);
    // Removing task 1 leaves task 2, and the unknown 42 is ignored, so the description counts one
    // block.
    scheduler->unscheduleTaskWithID(1);
    scheduler->unscheduleTaskWithID(42);
    EXPECT_NE(scheduler->description().find(": 1 blocks, 10.000000 interval"), std::string::npos)
        << scheduler->description();
}

TEST(DVASchedulerTest, TicksEveryIntervalWithOneTimerUntilStopped)
{
    platform::ScopedManualClock clock;
    auto scheduler = DVAScheduler::initWithInterval(10);
    int ticks = 0;
    scheduler->taskIDScheduledOnQueue(mainQueue(), [&] { ++ticks; });
    scheduler->start();
    auto timer = scheduler->timer();
    // A second start while running must keep the same timer.
    scheduler->start();
    ASSERT_EQ(scheduler->timer(), timer);
    // The tolerance is a tenth of the 10-second interval.
    EXPECT_EQ(timer->tolerance(), 1000ms);

    // After 9 s nothing has fired. The tenth second brings the first tick.
    clock.advance(9s);
    platform::drainMainLoop();
    EXPECT_EQ(ticks, 0);
    clock.advance(1s);
    platform::drainMainLoop();
    EXPECT_EQ(ticks, 1);
    // 20 more seconds bring two more ticks, 3 in all.
    clock.advance(20s);
    platform::drainMainLoop();
    EXPECT_EQ(ticks, 3);

    // Stopping invalidates the timer, and 30 s later the count is still 3. A fresh start ticks
    // again after one full interval.
    scheduler->stop();
    EXPECT_FALSE(timer->isValid());
    clock.advance(30s);
    platform::drainMainLoop();
    EXPECT_EQ(ticks, 3);
    scheduler->start();
    clock.advance(10s);
    platform::drainMainLoop();
    EXPECT_EQ(ticks, 4);
}

TEST(DVASchedulerTest, ClampsIntervalsAndStopsTickingOnceReleased)
{
    // Zero, negative and NaN intervals all become minimumInterval.
    EXPECT_EQ(DVAScheduler::initWithInterval(0)->interval(), DVAScheduler::minimumInterval);
    EXPECT_EQ(DVAScheduler::initWithInterval(-5)->interval(), DVAScheduler::minimumInterval);
    EXPECT_EQ(DVAScheduler::initWithInterval(std::nan(""))->interval(), DVAScheduler::minimumInterval);

    platform::ScopedManualClock clock;
    auto scheduler = DVAScheduler::initWithInterval(5);
    int ticks = 0;
    scheduler->taskIDScheduledOnQueue(mainQueue(), [&] { ++ticks; });
    scheduler->start();
    auto timer = scheduler->timer();
    // Releasing the only owner invalidates the timer, so no tick lands 10 s later.
    scheduler.reset();
    EXPECT_FALSE(timer->isValid());
    clock.advance(10s);
    platform::drainMainLoop();
    EXPECT_EQ(ticks, 0);
}

TEST(DVASchedulerTest, TasksAddedFromAnotherThreadRunOnTheirOwnQueue)
{
    platform::ScopedManualClock clock;
    auto scheduler = DVAScheduler::initWithInterval(1);
    auto queue = platform::DispatchQueue::createSerial("test.scheduler");
    std::atomic<int> ticks{0};
    // The scheduler is already running when the four tasks are added from another thread.
    scheduler->start();
    std::thread adder([&] {
        for (int index = 0; index < 4; ++index)
            scheduler->taskIDScheduledOnQueue(queue, [&] { ticks.fetch_add(1); });
    });
    adder.join();
    clock.advance(1s);
    // An empty sync on the serial queue returns only after the four blocks posted by the tick have
    // run.
    queue->sync([] {});
    EXPECT_EQ(ticks.load(), 4);
}

} // namespace
} // namespace ads
