/*
 * Exercises the queues end to end from the test's main thread: order and thread placement on the
 * main, serial and global queues, sync and its inline cases, syncAccess and asyncAccess on idle
 * and busy serial queues, the lifetime of dropped queues, pool growth when workers block,
 * asyncAfter under a manual clock, empty tasks, isCurrent and the ON_QUEUE abort. Waits go through
 * spinUntil, blockUntil or drainMainLoop, which let the main loop run so main-queue tasks get
 * their turn, and Gate holds a worker task until the test releases it.
 */
#include "platform/dispatch/DispatchQueue.h"

#include "platform/foundation/Mutex.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/MainThread.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/RunLoop.h"
#include "platform/runloop/TestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

using namespace std::chrono_literals;

// Blocks worker tasks until the test opens it; the wait is bounded so a fault fails, not hangs.
class Gate {
public:
    void open()
    {
        // The flag is set under the mutex and every waiter is woken, so a wait() that starts later
        // returns at once.
        MutexLocker lock(m_mutex);
        m_isOpen = true;
        m_opened.notifyAll();
    }
    bool wait()
    {
        // The deadline is taken once, before the loop, so spurious wakeups do not extend the 5 s
        // bound.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        MutexLocker lock(m_mutex);
        while (!m_isOpen) {
            // When waitUntil reports the deadline passed, the flag is read once more, since open()
            // may have set it at that moment.
            if (!m_opened.waitUntil(m_mutex, deadline))
                return m_isOpen;
        }
        return true;
    }

private:
    Mutex m_mutex;
    ConditionVariable m_opened;
    bool m_isOpen GUARDED_BY(m_mutex) = false;
};

// One task's origin: the index of the posting thread and that task's place in its sequence.
struct Posted {
    int poster;
    int sequence;
};

// True when each poster's tasks ran in the order it posted them and none is missing.
bool keptEveryPostersOrder(const std::vector<Posted>& ran, int posters, int tasksPerPoster)
{
    // next[p] is the sequence number expected next from poster p. For ran = {0,0}, {1,0}, {0,1} it
    // ends as {2, 1}; a task out of order or repeated makes its sequence differ from next[p] and
    // returns false.
    std::vector<int> next(posters, 0);
    for (const auto& task : ran) {
        if (task.sequence != next[task.poster])
            return false;
        ++next[task.poster];
    }
    // Each poster's count must reach tasksPerPoster, so a missing task fails here even if the
    // order was kept.
    return std::all_of(next.begin(), next.end(), [&](int count) { return count == tasksPerPoster; });
}

TEST(DispatchQueueTest, MainQueueRunsTasksFromManyThreadsOnTheMainThreadInEachPostersOrder)
{
    constexpr int posters = 8;
    constexpr int tasksPerPoster = 500;
    // Only main-queue tasks write here, all on the main thread, so the vector needs no lock.
    std::vector<Posted> ran;
    std::atomic<int> offMain = 0;
    std::vector<std::thread> threads;
    for (int poster = 0; poster < posters; ++poster) {
        threads.emplace_back([&, poster] {
            for (int sequence = 0; sequence < tasksPerPoster; ++sequence) {
                DispatchQueue::main().async([&, poster, sequence] {
                    if (!isMainThread())
                        ++offMain;
                    ran.push_back({poster, sequence});
                });
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // spinUntil runs the main loop on this thread until all 8 × 500 = 4000 tasks have run; before
    // that none of them can run, since nothing else drives the main loop.
    ASSERT_TRUE(spinUntil([&] { return ran.size() == posters * tasksPerPoster; }));
    EXPECT_EQ(offMain, 0);
    EXPECT_TRUE(keptEveryPostersOrder(ran, posters, tasksPerPoster));
}

TEST(DispatchQueueTest, PostingFromAnotherThreadWakesAMainLoopBlockedWaiting)
{
    DispatchQueue::main(); // built before the worker starts, so only the posting is under test
    bool ran = false;
    std::thread worker([&] {
        std::this_thread::sleep_for(2ms); // let the main thread block first
        DispatchQueue::main().async([&] { ran = true; });
    });
    // Only the watchdog besides the main queue: a missed wake-up fails after 5 s instead of hanging.
    const bool woken = blockUntil([&] { return ran; });
    worker.join();
    EXPECT_TRUE(woken);
}

TEST(DispatchQueueTest, MainQueueRunsTasksInOrderEvenWhenATaskSpinsTheLoop)
{
    std::string trace;
    // The inner drainMainLoop runs "second", which was already queued, before "posted-inside", and
    // the outer task resumes only after both: a nested loop run keeps posting order.
    DispatchQueue::main().async([&] {
        trace += "outer-start ";
        DispatchQueue::main().async([&] { trace += "posted-inside "; });
        drainMainLoop();
        trace += "outer-end ";
    });
    DispatchQueue::main().async([&] { trace += "second "; });
    drainMainLoop();
    EXPECT_EQ(trace, "outer-start second posted-inside outer-end ");
}

TEST(DispatchQueueTest, MainQueueSyncRunsInlineOnMainAndWaitsElsewhere)
{
    bool ranInline = false;
    // Called from the main thread with the loop not running, so a sync that waited instead of
    // running inline would never return.
    DispatchQueue::main().sync([&] { ranInline = true; });
    EXPECT_TRUE(ranInline);

    std::atomic<int> completed = 0;
    std::vector<std::thread> threads;
    for (int index = 0; index < 4; ++index) {
        threads.emplace_back([&] {
            bool ranOnMain = false;
            DispatchQueue::main().sync([&] { ranOnMain = isMainThread(); });
            if (ranOnMain)
                ++completed;
        });
    }
    // Each thread stays blocked in sync until spinUntil runs the main loop; joining the threads
    // first would deadlock, because nothing would run their tasks.
    ASSERT_TRUE(spinUntil([&] { return completed == 4; }));
    for (auto& thread : threads)
        thread.join();
}

TEST(DispatchQueueTest, RunOnMainThreadRunsAtOnceOnMainAndLaterFromElsewhere)
{
    std::string trace;
    runOnMainThread([&] { trace += "inline "; });
    trace += "returned ";
    EXPECT_EQ(trace, "inline returned ");

    std::atomic<bool> returnedOnWorker = false;
    bool ranOnMain = false;
    std::thread worker([&] {
        // The main loop runs only at spinUntil, after the join, so the task can see
        // returnedOnWorker set, proving runOnMainThread returned without waiting for it.
        runOnMainThread([&] { ranOnMain = isMainThread() && returnedOnWorker; });
        returnedOnWorker = true;
    });
    worker.join();
    ASSERT_TRUE(spinUntil([&] { return ranOnMain; }));
}

TEST(DispatchQueueTest, SerialQueueRunsOneTaskAtATimeInEachPostersOrderOffTheMainThread)
{
    auto queue = DispatchQueue::createSerial("com.example.serial", QualityOfService::Utility);
    EXPECT_EQ(queue->label(), "com.example.serial");
    EXPECT_EQ(queue->qualityOfService(), QualityOfService::Utility);

    constexpr int posters = 8;
    constexpr int tasksPerPoster = 500;
    std::vector<Posted> ran; // touched only by the queue's tasks
    std::atomic<int> running = 0;
    std::atomic<int> overlaps = 0;
    std::atomic<int> onMain = 0;
    std::vector<std::thread> threads;
    for (int poster = 0; poster < posters; ++poster) {
        threads.emplace_back([&, poster] {
            for (int sequence = 0; sequence < tasksPerPoster; ++sequence) {
                queue->async([&, poster, sequence] {
                    // fetch_add returns the count from before this task; anything but 0 means
                    // another task of the queue was still running.
                    if (running.fetch_add(1) != 0)
                        ++overlaps;
                    if (isMainThread())
                        ++onMain;
                    ran.push_back({poster, sequence});
                    running.fetch_sub(1);
                });
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // An empty sync comes after all 4000 posted tasks in the queue's order, so when it returns
    // they have all finished and `ran` can be read here.
    queue->sync([] {});
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(onMain, 0);
    EXPECT_TRUE(keptEveryPostersOrder(ran, posters, tasksPerPoster));
}

TEST(DispatchQueueTest, SerialSyncWaitsForEarlierTasksAndRunsInlineFromItsOwnTask)
{
    auto queue = DispatchQueue::createSerial("sync", QualityOfService::Default);
    std::vector<int> order;
    for (int index = 0; index < 100; ++index)
        queue->async([&order, index] { order.push_back(index); });
    // Behind 100 async tasks, the sync task runs last: order ends up 0 to 100, sorted.
    queue->sync([&] { order.push_back(100); });
    ASSERT_EQ(order.size(), 101u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));

    std::string trace;
    queue->sync([&] {
        trace += "outer ";
        // From inside the queue's own task, sync runs inline; waiting for its turn would deadlock
        // the queue on itself.
        queue->sync([&] { trace += "nested "; });
        trace += "after";
    });
    EXPECT_EQ(trace, "outer nested after");
}

// syncAccess runs on the caller's thread as the queue's own task when the queue is idle, and otherwise
// waits its turn like sync; either way tasks posted meanwhile come after it.
TEST(DispatchQueueTest, SyncAccessRunsHereOnAnIdleSerialQueueAndInTurnOnABusyOne)
{
    auto queue = DispatchQueue::createSerial("access", QualityOfService::Default);
    std::vector<std::string> order; // touched only by the queue's tasks
    std::thread::id ranOn;
    // The queue is idle, so the access runs on this thread while isCurrent() reports the queue as
    // current.
    queue->syncAccess([&] {
        ranOn = std::this_thread::get_id();
        EXPECT_TRUE(queue->isCurrent());
        // Posted from another thread while the access runs: it waits for the access.
        std::thread([&] { queue->async([&] { order.push_back("posted during the access"); }); }).join();
        order.push_back("idle access");
    });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    // Once the access returns, the calling thread no longer counts as the queue's.
    EXPECT_FALSE(queue->isCurrent());

    std::atomic<bool> release = false;
    // Keeps the queue busy on a worker until the releaser thread sets `release`, so the syncAccess
    // below finds it busy.
    queue->async([&] {
        while (!release.load())
            std::this_thread::yield();
        order.push_back("busy task");
    });
    // This thread is about to block in syncAccess, so another thread has to end the busy task.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release = true;
    });
    queue->syncAccess([&] {
        ranOn = std::this_thread::get_id();
        order.push_back("access behind it");
    });
    releaser.join();
    // The queue was busy, so the access ran in turn on a worker, not on the calling thread.
    EXPECT_NE(ranOn, std::this_thread::get_id());
    queue->sync([] {});
    EXPECT_EQ(order, (std::vector<std::string>{"idle access", "posted during the access", "busy task",
                                               "access behind it"}));
}

// asyncAccess runs on the caller's thread as the queue's own task when the queue is idle; on a busy
// queue, and from the queue's own task, it is posted and runs in its turn without the caller waiting.
TEST(DispatchQueueTest, AsyncAccessRunsHereOnAnIdleSerialQueueAndIsPostedOtherwise)
{
    auto queue = DispatchQueue::createSerial("async access", QualityOfService::Default);
    std::vector<std::string> order; // touched only by the queue's tasks
    const auto caller = std::this_thread::get_id();
    std::thread::id ranOn;
    queue->asyncAccess([&] {
        ON_QUEUE(*queue);
        ranOn = std::this_thread::get_id();
        // Posted from the queue's own task: after this one, not inside it.
        queue->asyncAccess([&] { order.push_back("posted by the access"); });
        order.push_back("idle access");
    });
    // On an idle queue, from outside its tasks, asyncAccess ran on the caller before returning.
    EXPECT_EQ(ranOn, caller);

    Gate gate;
    std::atomic<bool> busyTaskDone = false;
    // The gate keeps this task, and so the queue, busy until the test opens it.
    queue->async([&] {
        gate.wait();
        order.push_back("busy task");
        busyTaskDone = true;
    });
    queue->asyncAccess([&] {
        ranOn = std::this_thread::get_id();
        order.push_back("access behind it");
    });
    // asyncAccess returned while the busy task was still held by the gate: it was posted, not
    // waited for.
    EXPECT_FALSE(busyTaskDone.load());
    gate.open();
    // The empty sync runs after "access behind it", so every entry is in `order` before the checks
    // below.
    queue->sync([] {});
    EXPECT_NE(ranOn, caller);
    EXPECT_EQ(order, (std::vector<std::string>{"idle access", "posted by the access", "busy task",
                                               "access behind it"}));
}

TEST(DispatchQueueTest, PendingTasksStillRunAfterTheQueueIsDropped)
{
    Gate gate;
    std::atomic<int> ran = 0;
    auto queue = DispatchQueue::createSerial("dropped", QualityOfService::Background);
    std::weak_ptr<DispatchQueue> weakQueue = queue;
    queue->async([&] { gate.wait(); });
    for (int index = 0; index < 50; ++index)
        queue->async([&] { ++ran; });
    // Drops the test's only reference; the 51 pending tasks are what keep the queue alive from
    // here on.
    queue.reset();
    EXPECT_FALSE(weakQueue.expired()) << "pending tasks keep their queue alive";
    gate.open();
    // After the last task runs, nothing holds the queue any longer and it is destroyed.
    ASSERT_TRUE(spinUntil([&] { return ran == 50 && weakQueue.expired(); }));
}

TEST(DispatchQueueTest, AnObjectThatSyncsItsQueueInItsDestructorOutlivesItsTasks)
{
    class Worker {
    public:
        ~Worker()
        {
            // This empty sync comes after every task posted before it, so the destructor returns
            // only once all of them have run and `finished` needs no waiting below.
            m_queue->sync([] {});
        }
        void post(std::function<void()> task) { m_queue->async(std::move(task)); }

    private:
        std::shared_ptr<DispatchQueue> m_queue =
            DispatchQueue::createSerial("worker", QualityOfService::Default);
    };
    std::atomic<int> finished = 0;
    {
        Worker worker;
        for (int index = 0; index < 20; ++index) {
            worker.post([&] {
                std::this_thread::yield();
                ++finished;
            });
        }
    }
    EXPECT_EQ(finished, 20);
}

TEST(DispatchQueueTest, GlobalQueuesAreFourConcurrentQueues)
{
    std::set<DispatchQueue*> distinct;
    for (auto quality : {QualityOfService::UserInteractive, QualityOfService::UserInitiated,
                         QualityOfService::Default, QualityOfService::Utility, QualityOfService::Background})
        distinct.insert(&DispatchQueue::global(quality));
    // Five qualities give four distinct queues, since two of them share one.
    EXPECT_EQ(distinct.size(), 4u);
    EXPECT_EQ(&DispatchQueue::global(QualityOfService::UserInteractive),
              &DispatchQueue::global(QualityOfService::UserInitiated));
    EXPECT_EQ(&DispatchQueue::global(), &DispatchQueue::global(QualityOfService::Default));

    // Two tasks that each wait for the other finish only if they run at the same time.
    Gate first;
    Gate second;
    std::atomic<int> finished = 0;
    DispatchQueue::global().async([&] {
        first.open();
        // If the other task never starts, the gate times out after 5 s, `finished` stays below 2
        // and spinUntil fails instead of hanging.
        if (second.wait())
            ++finished;
    });
    DispatchQueue::global().async([&] {
        second.open();
        if (first.wait())
            ++finished;
    });
    ASSERT_TRUE(spinUntil([&] { return finished == 2; }));
}

// More blocked workers than the machine has cores: the pool must start threads to run the gate
// and the rest of the waiting tasks.
void expectWorkersBlockedInSyncDoNotStarveThePool()
{
    // Twenty-four waiters, plus the gate task, need 25 tasks running at once before any waiter can
    // finish.
    constexpr int waiters = 24;
    auto gateQueue = DispatchQueue::createSerial("gate", QualityOfService::Default);
    std::atomic<int> entered = 0;
    std::atomic<int> finished = 0;
    // The gate task holds its serial queue until all 24 global tasks have started, so each of them
    // blocks in sync on the busy queue.
    gateQueue->async([&] {
        while (entered < waiters)
            std::this_thread::yield();
    });
    for (int index = 0; index < waiters; ++index) {
        DispatchQueue::global(QualityOfService::Utility).async([&] {
            ++entered;
            gateQueue->sync([] {});
            ++finished;
        });
    }
    // A 10 s bound leaves room for the pool to start threads one by one.
    ASSERT_TRUE(spinUntil([&] { return finished == waiters; }, 10s));
}

TEST(DispatchQueueTest, WorkersBlockedInSyncDoNotStarveThePool)
{
    expectWorkersBlockedInSyncDoNotStarveThePool();
}

// Workers started ahead, all idle, take the tasks; once they all block, the pool still grows.
TEST(DispatchQueueTest, WorkersStartedAheadRunTasksAndStillGrowThePoolWhenBlocked)
{
    DispatchQueue::startWorkersInBackground();
    // The second call returns at once, with no second start of threads.
    DispatchQueue::startWorkersInBackground();
    expectWorkersBlockedInSyncDoNotStarveThePool();
}

TEST(DispatchQueueTest, SyncChainsThroughSerialQueuesToTheMainThread)
{
    auto outer = DispatchQueue::createSerial("outer", QualityOfService::UserInitiated);
    auto inner = DispatchQueue::createSerial("inner", QualityOfService::UserInitiated);
    std::atomic<bool> done = false;
    bool ranOnMain = false;
    outer->async([&] {
        // Three waits nest: the outer task blocks on inner, inner's task blocks on the main queue,
        // and the chain completes only when spinUntil runs the main loop on this thread.
        inner->sync([&] { DispatchQueue::main().sync([&] { ranOnMain = isMainThread(); }); });
        done = true;
    });
    ASSERT_TRUE(spinUntil([&] { return done.load(); }));
    EXPECT_TRUE(ranOnMain);
}

TEST(DispatchQueueTest, AsyncAfterFollowsTheManualClockOnEveryKindOfQueue)
{
    // Replaces the clock for this test's scope, so only advance() moves time for asyncAfter.
    ScopedManualClock clock;
    auto serial = DispatchQueue::createSerial("later", QualityOfService::Default);
    std::string mainTrace;
    std::atomic<int> serialRuns = 0;
    std::atomic<int> globalRuns = 0;
    // "b" and "c" share a 100 ms deadline and "a" is due first at 50 ms, so the trace ends up
    // "abc": by deadline, ties in posting order.
    DispatchQueue::main().asyncAfter(100ms, [&] { mainTrace += "b"; });
    DispatchQueue::main().asyncAfter(50ms, [&] { mainTrace += "a"; });
    DispatchQueue::main().asyncAfter(100ms, [&] { mainTrace += "c"; });
    serial->asyncAfter(100ms, [&] { ++serialRuns; });
    DispatchQueue::global().asyncAfter(100ms, [&] { ++globalRuns; });
    std::weak_ptr<DispatchQueue> weakSerial = serial;
    // The serial queue is dropped before its timer fires; the pending timer's capture keeps it
    // alive.
    serial.reset();

    // At 99 ms only the 50 ms timer is due.
    clock.advance(99ms);
    EXPECT_EQ(mainTrace, "a");
    EXPECT_EQ(serialRuns, 0);
    EXPECT_EQ(globalRuns, 0);

    // advance() fires the due main-loop timers before returning, so the main tasks have already
    // run; the serial and global tasks were only posted by their timers and still need spinUntil.
    clock.advance(1ms);
    EXPECT_EQ(mainTrace, "abc");
    // Once the timer's task has run, nothing holds the serial queue, so its weak pointer expires.
    ASSERT_TRUE(spinUntil([&] { return serialRuns == 1 && globalRuns == 1 && weakSerial.expired(); }));
}

// Passes as long as nothing crashes or hangs: every entry point must drop a null task.
TEST(DispatchQueueTest, EmptyTasksAreIgnoredOnEveryKindOfQueue)
{
    ScopedManualClock clock;
    auto serial = DispatchQueue::createSerial("empty", QualityOfService::Default);
    for (DispatchQueue* queue : {&DispatchQueue::main(), &DispatchQueue::global(), serial.get()}) {
        queue->async(nullptr);
        queue->sync(nullptr);
        queue->asyncAfter(1ms, nullptr);
    }
    runOnMainThread(nullptr);
    // Fires any 1 ms timer, had an empty task slipped through asyncAfter.
    clock.advance(1ms);
    serial->sync([] {});
    drainMainLoop();
}

TEST(DispatchQueueTest, EachQueueKnowsWhetherTheCallerRunsOneOfItsTasks)
{
    auto serial = DispatchQueue::createSerial("current", QualityOfService::Default);
    auto other = DispatchQueue::createSerial("other", QualityOfService::Default);
    DispatchQueue& global = DispatchQueue::global();
    DispatchQueue& main = DispatchQueue::main();
    struct Seen {
        const char* where;
        bool main, global, serial, other;
    };
    std::vector<Seen> seen;
    // Snapshots every queue's isCurrent() from the calling context; each call runs while the
    // others wait on it, so the vector is never written by two threads at once.
    auto look = [&](const char* where) {
        seen.push_back(
            {where, main.isCurrent(), global.isCurrent(), serial->isCurrent(), other->isCurrent()});
    };
    look("main thread");
    // Called from the main thread, sync waits for the serial queue's task to run on a worker.
    serial->sync([&] {
        look("serial task");
        // A task of another queue run from inside a serial task is that queue's, not the outer one's.
        other->sync([&] { look("other queue's task inside a serial task"); });
        // A global sync runs on the calling thread, so here both the global and the outer serial
        // queue count as current, as the fourth expected row says.
        global.sync([&] { look("global task inside a serial task"); });
    });
    std::atomic<bool> ranOnGlobal = false;
    global.async([&] {
        look("global task");
        ranOnGlobal = true;
    });
    // The global task runs on a worker, so the test spins until it has recorded its row.
    ASSERT_TRUE(spinUntil([&] { return ranOnGlobal.load(); }));

    const std::vector<Seen> expected = {
        {"main thread", true, false, false, false},
        {"serial task", false, false, true, false},
        {"other queue's task inside a serial task", false, false, false, true},
        {"global task inside a serial task", false, true, true, false},
        {"global task", false, true, false, false},
    };
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t index = 0; index < expected.size(); ++index) {
        SCOPED_TRACE(expected[index].where);
        EXPECT_EQ(seen[index].main, expected[index].main);
        EXPECT_EQ(seen[index].global, expected[index].global);
        EXPECT_EQ(seen[index].serial, expected[index].serial);
        EXPECT_EQ(seen[index].other, expected[index].other);
    }
}

#ifndef NDEBUG
TEST(DispatchQueueDeathTest, OnQueueStopsACallFromOutsideTheQueueNamingIt)
{
    // The "threadsafe" style runs each death statement in a freshly started copy of the test
    // binary, so worker threads left by earlier tests do not interfere.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto serial = DispatchQueue::createSerial("checked", QualityOfService::Default);
    serial->sync([&] { ON_QUEUE(*serial); });
    // The test body runs on the main thread, outside the serial queue, so the check aborts with
    // that queue's label.
    EXPECT_DEATH(ON_QUEUE(*serial), "must be called on the queue \"checked\"");
    // The task runs on a worker of the serial queue, not on the main thread, so checking for the
    // main queue aborts.
    EXPECT_DEATH(serial->sync([] { ON_QUEUE(DispatchQueue::main()); }),
                 "must be called on the queue \"main\"");
}
#endif

} // namespace
} // namespace platform
