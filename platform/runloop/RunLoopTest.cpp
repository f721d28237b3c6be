/*
 * Tests for the main run loop and the helpers that drive it. Most install a ScopedManualClock, so
 * delayed work runs only when advance() reaches its deadline, while the spin and block helpers
 * bound their waits with real-time watchdogs. They cover one-shot delays, cancelling through
 * shared copies and from other threads, nested run()/stop(), runOnce()'s answer, and waking the
 * loop from workers. A debug-only death test checks the main-thread guard.
 */
#include "platform/runloop/RunLoop.h"

#include "platform/runloop/Clock.h"
#include "platform/runloop/MainThread.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(RunLoopTest, PerformAfterDelayRunsOnceWhenTheClockReachesTheDelay)
{
    ScopedManualClock clock;
    int runs = 0;
    Cancellable pending = RunLoop::main().performAfterDelay(250ms, [&] { ++runs; });
    EXPECT_TRUE(pending.isPending());
    // One millisecond short of the deadline, so nothing fires yet.
    clock.advance(249ms);
    EXPECT_EQ(runs, 0);
    // The clock now stands exactly on the deadline, which counts as due.
    clock.advance(1ms);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(pending.isPending());
    // A one-shot action invalidates itself after firing, so later time brings nothing.
    clock.advance(1000ms);
    EXPECT_EQ(runs, 1);
}

TEST(RunLoopTest, CancelledWorkNeverRunsAndIsReleased)
{
    ScopedManualClock clock;
    auto captured = std::make_shared<int>(0);
    std::weak_ptr<int> weakCaptured = captured;
    bool ran = false;
    // After the reset, the action's capture holds the only strong reference. weakCaptured expiring
    // once the copy cancels shows that cancelling drops the action with its captures, and that
    // copies share one pending action.
    Cancellable pending = RunLoop::main().performAfterDelay(10ms, [&ran, captured] { ran = true; });
    captured.reset();
    Cancellable copy = pending;
    copy.cancel();
    EXPECT_FALSE(pending.isPending());
    EXPECT_TRUE(weakCaptured.expired());
    clock.advance(20ms);
    EXPECT_FALSE(ran);
    pending.cancel();       // cancelling twice is harmless
    Cancellable().cancel(); // so is cancelling nothing
}

TEST(RunLoopTest, WorkCanBeScheduledAndCancelledFromOtherThreads)
{
    ScopedManualClock clock;
    std::atomic<int> runsOnMain = 0;
    Cancellable kept;
    std::thread([&] {
        // Adds 1 only when run on the main thread, and 100 otherwise. The cancelled action would
        // add 1000, so a total of 1 shows both behaviours.
        kept = RunLoop::main().performAfterDelay(5ms, [&] { runsOnMain += isMainThread() ? 1 : 100; });
        RunLoop::main().performAfterDelay(5ms, [&] { runsOnMain += 1000; }).cancel();
    }).join();
    clock.advance(5ms);
    EXPECT_EQ(runsOnMain, 1);
}

TEST(RunLoopTest, StopEndsTheInnermostRun)
{
    ScopedManualClock clock;
    std::string trace;
    // A 0 ms delay is already due, so the outer run() dispatches it on its first turn.
    RunLoop::main().performAfterDelay(0ms, [&] {
        trace += "outer ";
        RunLoop::main().performAfterDelay(0ms, [&] {
            trace += "inner ";
            RunLoop::main().stop();
        });
        // This run() nests inside the outer one's callback, and the inner stop() must end only it.
        RunLoop::main().run();
        trace += "inner-returned ";
        RunLoop::main().stop();
    });
    RunLoop::main().run();
    EXPECT_EQ(trace, "outer inner inner-returned ");
    // stop() with no run() active must neither crash nor quit a later run().
    RunLoop::main().stop(); // no loop running: nothing happens
}

TEST(RunLoopTest, StopFromAWorkerThreadEndsRun)
{
    std::thread worker;
    // The loop is ended by a thread other than the one running it, with no manual clock installed.
    RunLoop::main().performAfterDelay(0ms, [&] { worker = std::thread([] { RunLoop::main().stop(); }); });
    RunLoop::main().run();
    worker.join();
}

TEST(RunLoopTest, RunOnceReportsWhetherAnythingRan)
{
    ScopedManualClock clock;
    // Clears anything left ready by earlier tests, so the non-blocking iteration has nothing to
    // dispatch.
    drainMainLoop();
    EXPECT_FALSE(RunLoop::main().runOnce(false));
    RunLoop::main().performAfterDelay(0ms, [] {});
    EXPECT_TRUE(RunLoop::main().runOnce(true));
}

TEST(RunLoopTest, SpinUntilGivesUpAtTheWatchdogInsteadOfHanging)
{
    // A condition that never holds returns false once the 20 ms watchdog ends (80 ms under the
    // thread sanitizer).
    EXPECT_FALSE(spinUntil([] { return false; }, 20ms));
    std::atomic<bool> flag = false;
    std::thread worker([&] { flag = true; });
    // The worker sets the flag without posting to the loop. Only the loop's one-millisecond
    // polling wake-up lets the check see it.
    EXPECT_TRUE(spinUntil([&] { return flag.load(); }));
    worker.join();
}

// A condition that takes longer than the loop's wake-up (a whole-window snapshot) must not keep the
// loop from sources of lower priority than GLib's default: WebKitGTK dispatches its messages from the
// web process at G_PRIORITY_HIGH_IDLE, and a page left unanswered is ended as a hung one.
TEST(RunLoopTest, SpinUntilWithASlowConditionStillRunsHighIdleSources)
{
    bool ran = false;
    guint source = g_idle_add_full(
        G_PRIORITY_HIGH_IDLE,
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &ran, nullptr);
    EXPECT_TRUE(spinUntil(
        [&] {
            // Each check takes 3 ms, longer than the 1 ms wake-up, so that wake-up is due on every
            // iteration.
            std::this_thread::sleep_for(3ms);
            return ran;
        },
        2s));
    // Removes the idle source when it never ran, so it cannot fire in a later test.
    if (!ran)
        g_source_remove(source);
}

TEST(RunLoopTest, BlockUntilWakesOnlyForWorkAndGivesUpAtTheWatchdog)
{
    // Nothing posts: the blocked loop is woken by the watchdog alone, and leaves no source behind.
    drainMainLoop();
    EXPECT_FALSE(blockUntil([] { return false; }, 20ms));
    // False here shows blockUntil destroyed its watchdog source.
    EXPECT_FALSE(RunLoop::main().runOnce(false));

    bool ran = false;
    RunLoop::main().performAfterDelay(0ms, [&] { ran = true; });
    // The posted work itself must wake the blocked loop.
    EXPECT_TRUE(blockUntil([&] { return ran; }));
}

TEST(RunLoopTest, MainThreadIsTheProcessFirstThread)
{
    EXPECT_TRUE(RunLoop::isMainThread());
    bool onWorker = true;
    std::thread([&] { onWorker = isMainThread(); }).join();
    EXPECT_FALSE(onWorker);
}

#ifndef NDEBUG
TEST(RunLoopDeathTest, MainThreadOnlyEntryPointsAbortOnOtherThreadsInDebugBuilds)
{
    // The expected text is reportNotOnMainThread's message with runOnce's function name.
    EXPECT_DEATH(std::thread([] { RunLoop::main().runOnce(false); }).join(),
                 "runOnce must be called on the main thread");
}
#endif

} // namespace
} // namespace platform
