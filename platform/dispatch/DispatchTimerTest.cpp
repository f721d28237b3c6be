/*
 * Tests DispatchTimer with a manual clock, whose advance() fires the run-loop timer. Main-queue
 * cases see runs during the advance itself. Serial-queue cases wait with spinUntil or an empty
 * sync(), and block the queue with a spinning task, so cancellation and coalescing act on a run
 * that is still waiting.
 */
#include "platform/dispatch/DispatchTimer.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/MainThread.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace platform {
namespace {

using namespace std::chrono_literals;

class DispatchTimerTest : public testing::Test {
protected:
    ScopedManualClock m_clock;
    std::shared_ptr<DispatchQueue> m_queue = DispatchQueue::createSerial("timer", QualityOfService::Default);
};

TEST_F(DispatchTimerTest, RepeatingTimerRunsItsHandlerOnTheQueueEachInterval)
{
    std::atomic<int> runs = 0;
    std::atomic<int> runsOnMain = 0;
    DispatchTimer timer(*m_queue, 100ms, Repeats::Yes, [&] {
        ++runs;
        if (isMainThread())
            ++runsOnMain;
    });
    for (int step = 1; step <= 3; ++step) {
        m_clock.advance(100ms);
        // The run happens on a worker, so the count is polled instead of read right after the
        // advance.
        ASSERT_TRUE(spinUntil([&] { return runs == step; }));
    }
    EXPECT_EQ(runsOnMain, 0);
}

TEST_F(DispatchTimerTest, OneShotTimerOnTheMainQueueRunsOnceWithinTheAdvance)
{
    int runs = 0;
    DispatchTimer timer(DispatchQueue::main(), 50ms, Repeats::No, [&] { ++runs; });
    m_clock.advance(49ms);
    EXPECT_EQ(runs, 0);
    m_clock.advance(1ms);
    // 49 ms is one short, the 50th fires once, and 500 ms more adds nothing for a one-shot.
    EXPECT_EQ(runs, 1);
    m_clock.advance(500ms);
    EXPECT_EQ(runs, 1);
}

TEST_F(DispatchTimerTest, CancellingOrDestroyingStopsTheHandler)
{
    int cancelledRuns = 0;
    int destroyedRuns = 0;
    DispatchTimer cancelled(DispatchQueue::main(), 10ms, Repeats::Yes, [&] { ++cancelledRuns; });
    auto destroyed =
        std::make_unique<DispatchTimer>(DispatchQueue::main(), 10ms, Repeats::Yes, [&] { ++destroyedRuns; });
    m_clock.advance(10ms);
    cancelled.cancel();
    destroyed.reset();
    m_clock.advance(100ms);
    EXPECT_TRUE(cancelled.isCancelled());
    // Both timers fired once at 10 ms; cancelling and destroying each stop every fire over the
    // next 100 ms.
    EXPECT_EQ(cancelledRuns, 1);
    EXPECT_EQ(destroyedRuns, 1);
}

TEST_F(DispatchTimerTest, CancellingWhileARunIsWaitingOnTheQueueDropsThatRun)
{
    std::atomic<bool> release = false;
    m_queue->async([&] {
        while (!release)
            std::this_thread::yield();
    });
    std::atomic<int> runs = 0;
    DispatchTimer timer(*m_queue, 10ms, Repeats::No, [&] { ++runs; });
    m_clock.advance(10ms);
    timer.cancel();
    release = true;
    // An empty sync() returns only after the blocking task and the waiting run, which saw the
    // cancel flag.
    m_queue->sync([] {});
    EXPECT_EQ(runs, 0);
}

TEST_F(DispatchTimerTest, FiresCoalesceWhileTheQueueIsBusy)
{
    std::atomic<bool> release = false;
    m_queue->async([&] {
        while (!release)
            std::this_thread::yield();
    });
    std::atomic<int> runs = 0;
    DispatchTimer timer(*m_queue, 10ms, Repeats::Yes, [&] { ++runs; });
    m_clock.advance(50ms);
    release = true;
    m_queue->sync([] {});
    // The first of the five fires posts a run; the other four find it still waiting and are
    // dropped.
    EXPECT_EQ(runs, 1) << "five fires while the queue was busy make one run";
    m_clock.advance(10ms);
    m_queue->sync([] {});
    EXPECT_EQ(runs, 2);
}

} // namespace
} // namespace platform
