/*
 * Tests Timer and its run-loop queue, most of them on a manual clock installed by the fixture. The
 * clock's advance() steps through the deadlines, so each fire is checked against an exact elapsed
 * time. The tests cover deadline and tie order, repeats and skipped steps, invalidation and the
 * release of what callbacks capture, and value clamping. Other tests schedule or invalidate from
 * other threads. One test runs on the real clock to check tolerance coalescing and the skipping of
 * missed repeats.
 */
#include "platform/runloop/Timer.h"

#include "platform/runloop/Clock.h"
#include "platform/runloop/MainThread.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/RunLoop.h"
#include "platform/runloop/TestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

using namespace std::chrono_literals;

class TimerTest : public testing::Test {
protected:
    // Measured from the fixture's start, since the manual clock need not begin at zero.
    int64_t elapsed() const { return m_clock.monotonicMilliseconds() - m_start; }

    ScopedManualClock m_clock;
    // Members initialise in declaration order, so m_clock exists before this reads it.
    const int64_t m_start = m_clock.monotonicMilliseconds();
};

TEST_F(TimerTest, OneShotFiresAtItsDeadlineThenIsInvalidAndReleased)
{
    std::vector<int64_t> fireTimes;
    auto timer = Timer::scheduled(100ms, Repeats::No, [&](Timer&) { fireTimes.push_back(elapsed()); });
    std::weak_ptr<Timer> weakTimer = timer;
    // After this, only the queue's reference keeps the timer alive, and weakTimer shows when that
    // reference goes.
    timer.reset();

    m_clock.advance(99ms);
    EXPECT_TRUE(fireTimes.empty());
    ASSERT_FALSE(weakTimer.expired()) << "the run loop keeps a scheduled timer alive";

    m_clock.advance(1ms);
    EXPECT_EQ(fireTimes, std::vector<int64_t>{100});
    EXPECT_TRUE(weakTimer.expired()) << "the run loop lets go once a one-shot timer has fired";

    m_clock.advance(1000ms);
    EXPECT_EQ(fireTimes.size(), 1u);
}

TEST_F(TimerTest, RepeatingTimerFiresOncePerElapsedIntervalWithTheClockAtEachDeadline)
{
    std::vector<int64_t> fireTimes;
    auto timer = Timer::scheduled(100ms, Repeats::Yes, [&](Timer&) { fireTimes.push_back(elapsed()); });
    // Advancing 350ms passes the deadlines 100, 200 and 300. After the third fire the next
    // deadline is nextDeadlineAfter(300, 100, 300) = 400.
    m_clock.advance(350ms);
    EXPECT_EQ(fireTimes, (std::vector<int64_t>{100, 200, 300}));
    EXPECT_EQ(timer->fireDate() - m_start, 400);
    // A repeating timer stays scheduled until it is invalidated.
    EXPECT_TRUE(timer->isValid());
    timer->invalidate();
}

TEST_F(TimerTest, TimersFireInDeadlineOrderAndEqualDeadlinesInSchedulingOrder)
{
    std::string order;
    std::vector<std::shared_ptr<Timer>> timers;
    const std::vector<std::pair<char, std::chrono::milliseconds>> table{
        {'c', 30ms}, {'a', 10ms}, {'b', 20ms}, {'A', 10ms}, {'z', 0ms}};
    for (auto [name, delay] : table)
        timers.push_back(
            Timer::scheduled(delay, Repeats::No, [&order, name = name](Timer&) { order += name; }));
    m_clock.advance(30ms);
    EXPECT_EQ(order, "zaAbc");
}

TEST_F(TimerTest, WorkPostedByATimerRunsBeforeTheNextDeadline)
{
    std::string order;
    std::shared_ptr<Timer> posted;
    auto first = Timer::scheduled(10ms, Repeats::No, [&](Timer&) {
        order += "first ";
        // Scheduled during the pass at 10ms, so it falls beyond that pass's sequence limit. It
        // runs in a later pass, still at 10ms and before the clock reaches 20.
        posted = Timer::scheduled(0ms, Repeats::No, [&](Timer&) { order += "posted "; });
    });
    auto second = Timer::scheduled(20ms, Repeats::No, [&](Timer&) { order += "second"; });
    m_clock.advance(20ms);
    EXPECT_EQ(order, "first posted second");
}

TEST_F(TimerTest, InvalidatingStopsTheTimerAndReleasesWhatItsCallbackCaptured)
{
    auto target = std::make_shared<int>(0);
    std::weak_ptr<int> weakTarget = target;
    int fires = 0;
    // Captures target by value, so the callback alone keeps the int alive after the reset below.
    auto timer = Timer::scheduled(10ms, Repeats::Yes, [&fires, target](Timer& firing) {
        if (++fires == 2)
            firing.invalidate();
    });
    target.reset();
    m_clock.advance(100ms);
    EXPECT_EQ(fires, 2);
    EXPECT_FALSE(timer->isValid());
    // Only the callback's copy held the int, so its expiry shows that invalidation released the
    // callback.
    EXPECT_TRUE(weakTarget.expired());
    timer->invalidate();
}

TEST_F(TimerTest, ACallbackHoldingItsTargetWeaklyDoesNothingOnceTheTargetIsGone)
{
    struct Target {
        int ticks = 0;
    };
    auto target = std::make_shared<Target>();
    std::weak_ptr<Target> weakTarget = target;
    int firesWithoutTarget = 0;
    // Captured weakly, so the timer does not keep the target alive.
    auto timer = Timer::scheduled(10ms, Repeats::Yes, [weakTarget, &firesWithoutTarget](Timer& firing) {
        auto strongTarget = weakTarget.lock();
        if (!strongTarget) {
            ++firesWithoutTarget;
            firing.invalidate();
            return;
        }
        ++strongTarget->ticks;
    });
    m_clock.advance(20ms);
    // Fires at 10 and 20 each find the target.
    EXPECT_EQ(target->ticks, 2);
    target.reset();
    m_clock.advance(50ms);
    // The fire at 30 finds no target and invalidates, so no later deadline in the 50ms fires.
    EXPECT_EQ(firesWithoutTarget, 1);
    EXPECT_FALSE(timer->isValid());
}

TEST_F(TimerTest, FireRunsNowKeepsARepeatingScheduleAndEndsAOneShot)
{
    std::vector<int64_t> repeatingFires;
    auto repeating =
        Timer::scheduled(100ms, Repeats::Yes, [&](Timer&) { repeatingFires.push_back(elapsed()); });
    m_clock.advance(30ms);
    // A manual fire at 30 leaves the 100ms deadline in place, hence the fires at 30 and 100.
    repeating->fire();
    m_clock.advance(70ms);
    EXPECT_EQ(repeatingFires, (std::vector<int64_t>{30, 100}));
    repeating->invalidate();
    // Firing an invalidated timer runs nothing.
    repeating->fire();
    EXPECT_EQ(repeatingFires.size(), 2u);

    int oneShotFires = 0;
    auto oneShot = Timer::scheduled(100ms, Repeats::No, [&](Timer&) { ++oneShotFires; });
    oneShot->fire();
    EXPECT_FALSE(oneShot->isValid());
    m_clock.advance(200ms);
    EXPECT_EQ(oneShotFires, 1);
}

TEST_F(TimerTest, IntervalsAndTolerancesAreClamped)
{
    int fires = 0;
    // A 0ms interval is clamped to 1ms, so 5ms of advance gives fires at 1, 2, 3, 4 and 5.
    auto repeating = Timer::scheduled(0ms, Repeats::Yes, [&](Timer&) { ++fires; });
    EXPECT_EQ(repeating->interval(), 1ms);
    m_clock.advance(5ms);
    EXPECT_EQ(fires, 5);
    repeating->invalidate();

    // A negative delay becomes a zero interval, due at once.
    auto oneShot = Timer::scheduled(-50ms, Repeats::No, [&](Timer&) { ++fires; });
    EXPECT_EQ(oneShot->interval(), 0ms);
    drainMainLoop();
    EXPECT_EQ(fires, 6) << "a zero-delay timer fires on the loop's next turn without the clock moving";

    // A negative tolerance is clamped to zero, and a positive one is kept as given.
    oneShot->setTolerance(-5ms);
    EXPECT_EQ(oneShot->tolerance(), 0ms);
    oneShot->setTolerance(10ms);
    EXPECT_EQ(oneShot->tolerance(), 10ms);
}

TEST_F(TimerTest, TimersScheduledOnOtherThreadsFireOnTheMainThread)
{
    constexpr int threadCount = 8;
    std::atomic<int> firesOnMain = 0;
    std::atomic<int> firesElsewhere = 0;
    std::vector<std::thread> threads;
    for (int index = 0; index < threadCount; ++index) {
        threads.emplace_back([&] {
            // Each thread drops the returned pointer at once, so only the queue's reference keeps
            // its timer alive.
            Timer::scheduled(5ms, Repeats::No,
                             [&](Timer&) { ++(isMainThread() ? firesOnMain : firesElsewhere); });
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Deadlines came from the manual clock, which has not moved, so one 5ms advance makes all
    // eight due.
    m_clock.advance(5ms);
    EXPECT_EQ(firesOnMain, threadCount);
    EXPECT_EQ(firesElsewhere, 0);
}

TEST_F(TimerTest, ATimerScheduledFromAnotherThreadWakesALoopBlockedWaiting)
{
    bool fired = false;
    std::thread worker([&] {
        std::this_thread::sleep_for(2ms); // let the main thread block first
        Timer::scheduled(0ms, Repeats::No, [&](Timer&) { fired = true; });
    });
    // Only the watchdog besides the timer: a missed wake-up fails after 5 s instead of hanging.
    const bool woken = blockUntil([&] { return fired; });
    worker.join();
    EXPECT_TRUE(woken);
}

TEST_F(TimerTest, InvalidatingFromAnotherThreadWhileTheLoopFiresIsSafe)
{
    std::atomic<int> fires = 0;
    auto timer = Timer::scheduled(1ms, Repeats::Yes, [&](Timer&) { ++fires; });
    std::atomic<bool> invalidated = false;
    std::thread worker([&] {
        while (fires.load() < 3) {
            std::this_thread::yield();
        }
        timer->invalidate();
        invalidated = true;
    });
    // The main thread steps the clock 1ms per spin, so the loop keeps firing while the worker
    // invalidates.
    ASSERT_TRUE(spinUntil([&] {
        if (!invalidated)
            m_clock.advance(1ms);
        return invalidated.load();
    }));
    worker.join();
    const int firesAtInvalidation = fires;
    m_clock.advance(100ms);
    // One extra fire is allowed because the loop may already have taken the timer out of the queue
    // when invalidate ran.
    EXPECT_LE(fires - firesAtInvalidation, 1) << "at most a fire already under way completes";
}

// The one test on the real clock: a coalesced wake-up and the skipping of missed repeats.
TEST(TimerRealClockTest, ToleranceLetsATimerShareALaterWakeUpAndMissedRepeatsAreSkipped)
{
    Clock& clock = Clock::current();
    // A plain TEST has no fixture, so no manual clock is installed.
    ASSERT_FALSE(clock.isManual());

    int64_t tolerantFiredAt = 0;
    auto tolerant =
        Timer::scheduled(1ms, Repeats::No, [&](Timer&) { tolerantFiredAt = clock.monotonicMilliseconds(); });
    // Tolerance lets the tolerant timer wait until strict's earlier wake-up, so the two fire
    // together at or after strict's deadline.
    tolerant->setTolerance(50ms);
    auto strict = Timer::scheduled(4ms, Repeats::No, [](Timer&) {});
    const int64_t strictDeadline = strict->fireDate();
    ASSERT_TRUE(spinUntil([&] { return !strict->isValid(); }));
    EXPECT_GE(tolerantFiredAt, strictDeadline);

    std::vector<int64_t> nextDeadlines;
    auto repeating = Timer::scheduled(2ms, Repeats::Yes, [&](Timer& firing) {
        nextDeadlines.push_back(firing.fireDate());
        firing.invalidate();
    });
    const int64_t firstDeadline = repeating->fireDate();
    // Keep the loop busy past several intervals.
    std::this_thread::sleep_for(7ms);
    const int64_t wokeAt = clock.monotonicMilliseconds();
    drainMainLoop();
    ASSERT_EQ(nextDeadlines.size(), 1u);
    // fireDate() in the callback is already the next deadline, set before the callback runs.
    // Example: first deadline 102, woken at 109, next 110.
    EXPECT_GT(nextDeadlines.front(), wokeAt) << "missed steps are skipped, not fired late";
    EXPECT_EQ((nextDeadlines.front() - firstDeadline) % 2, 0) << "the schedule keeps its original steps";
}

} // namespace
} // namespace platform
