/*
 * Tests the threading helpers, the block timer's main-thread firing and tolerance, the
 * seconds-to-milliseconds conversion and the monotonic clock. Work posted to the main queue is
 * awaited with spinUntil. Time is driven by a scoped manual clock, so timers and clock readings
 * advance only when the test advances them.
 */
#include "ads/foundation/DVAThreading.h"

#include "ads/foundation/DVABlockTimer.h"
#include "ads/foundation/DVAClocks.h"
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

TEST(DVAThreadingTest, RunOnMainThreadRunsAtOnceOnMainAndLaterFromElsewhere)
{
    bool ranInline = false;
    // The test body runs on the main thread, so the block must have run before the call returned.
    DVARunOnMainThread([&] { ranInline = true; });
    EXPECT_TRUE(ranInline);

    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> returnedBeforeRunning{false};
    std::thread worker([&] {
        DVARunOnMainThread([&] { ranOnMain = platform::isMainThread(); });
        // The main thread is blocked in join at this point, so the posted block cannot have run
        // yet; this records that the call returned first.
        returnedBeforeRunning = !ranOnMain.load();
    });
    worker.join();
    EXPECT_TRUE(returnedBeforeRunning);
    EXPECT_TRUE(platform::spinUntil([&] { return ranOnMain.load(); }));
}

struct MainThreadProbe {
    std::atomic<bool>* destroyedOnMain;
    ~MainThreadProbe() { *destroyedOnMain = platform::isMainThread(); }
};

TEST(DVAThreadingTest, ReleaseOnMainThreadDestroysTheObjectThere)
{
    std::atomic<bool> destroyedOnMain{false};
    auto probe = std::make_shared<MainThreadProbe>(MainThreadProbe{&destroyedOnMain});
    // The worker moves in the only reference, so the probe's destructor runs wherever
    // DVAReleaseOnMainThread sends that last reference.
    std::thread worker([probe = std::move(probe)]() mutable { DVAReleaseOnMainThread(std::move(probe)); });
    worker.join();
    EXPECT_TRUE(platform::spinUntil([&] { return destroyedOnMain.load(); }));
}

TEST(DVAThreadingTest, QueuesCarryThePrefixedLabelAndQuality)
{
    auto queue = DVACreateDispatchQueueWithQoS(DVAQueueLabel("audio-session"),
                                               platform::QualityOfService::UserInitiated);
    EXPECT_EQ(queue->label(), "com.doruva.ads.audio-session");
    EXPECT_EQ(queue->qualityOfService(), platform::QualityOfService::UserInitiated);
    EXPECT_EQ(&DVASharedOperationQueue(), &DVASharedOperationQueue());
}

TEST(DVABlockTimerTest, FiresOnMainThreadWithItsToleranceFromAnyThread)
{
    platform::ScopedManualClock clock;
    std::shared_ptr<platform::Timer> timer;
    std::atomic<int> fires{0};
    // A fire off the main thread adds 100, so any count other than 1 after 2 s shows that the
    // timer fired on the wrong thread.
    std::thread maker([&] {
        timer = DVACreateBlockTimer(
            platform::Repeats::No, [&](platform::Timer&) { fires += platform::isMainThread() ? 1 : 100; },
            2.0, 0);
    });
    maker.join();
    EXPECT_EQ(timer->tolerance(), 0ms);
    clock.advance(2s);
    EXPECT_EQ(fires.load(), 1);

    // Fires every 10 s with a 1 s tolerance; 30 s of manual time brings three fires, so the count
    // goes from 1 to 4.
    auto repeating = DVACreateBlockTimer(
        platform::Repeats::Yes, [&](platform::Timer&) { ++fires; }, 10.0, 1.0);
    EXPECT_EQ(repeating->tolerance(), 1000ms);
    clock.advance(30s);
    EXPECT_EQ(fires.load(), 4);
    // Stops the repeating timer so it cannot fire after fires goes out of scope.
    repeating->invalidate();
}

TEST(DVABlockTimerTest, ConvertsSecondsSafely)
{
    EXPECT_EQ(DVAMillisecondsFromSeconds(1.5), 1500ms);
    // Negative and NaN inputs clamp to zero, and a huge value must stay positive instead of
    // wrapping.
    EXPECT_EQ(DVAMillisecondsFromSeconds(-1), 0ms);
    EXPECT_EQ(DVAMillisecondsFromSeconds(std::nan("")), 0ms);
    EXPECT_GT(DVAMillisecondsFromSeconds(1e300), 0ms);
}

TEST(DVAClocksTest, MonotonicReadingsStartAboveZeroFollowTheClockAndNeverGoBack)
{
    uint64_t first = DVAMonotonicMilliseconds();
    // Readings start at 1 or more, because 0 means an unset stamp in DVATiming.
    EXPECT_GE(first, 1u);
    uint64_t beforeSwap = DVAMonotonicMilliseconds();
    {
        platform::ScopedManualClock clock;
        uint64_t start = DVAMonotonicMilliseconds();
        EXPECT_GE(start, beforeSwap);
        clock.advance(1500ms);
        EXPECT_EQ(DVAMonotonicMilliseconds(), start + 1500);
        EXPECT_DOUBLE_EQ(DVASecondsSinceBoot(), 1001.5);
    }
    // Removing the manual clock must not move readings back below what it reached.
    EXPECT_GE(DVAMonotonicMilliseconds(), beforeSwap + 1500);
}

} // namespace
} // namespace ads
