/*
 * Tests OperationQueue's concurrency limit, start order, suspension and destruction, using atomics
 * and spinning operations to make limits and waiting visible. waitUntilAllOperationsAreFinished is
 * the join point in most cases.
 */
#include "platform/dispatch/OperationQueue.h"

#include "platform/foundation/Mutex.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace platform {
namespace {

TEST(OperationQueueTest, RunsEveryOperationWithinTheConcurrencyLimit)
{
    struct Case {
        int limit;
        int expectedMaximum;
    };
    for (const Case& testCase : {Case{1, 1}, Case{3, 3}, Case{0, 1}}) {
        OperationQueue queue;
        queue.setMaxConcurrentOperationCount(testCase.limit);
        std::atomic<int> running = 0;
        std::atomic<int> maximum = 0;
        std::atomic<int> finished = 0;
        for (int index = 0; index < 60; ++index) {
            queue.addOperation([&] {
                const int now = ++running;
                int seen = maximum.load();
                // Raises maximum to this operation's count unless another thread already stored a
                // higher one; a failed compare reloads seen.
                while (now > seen && !maximum.compare_exchange_weak(seen, now)) {
                }
                std::this_thread::yield();
                --running;
                ++finished;
            });
        }
        queue.waitUntilAllOperationsAreFinished();
        EXPECT_EQ(finished, 60) << "limit " << testCase.limit;
        // EXPECT_LE, since threads may never overlap; the test proves only that the limit is not
        // exceeded. Limit 0 is clamped to 1.
        EXPECT_LE(maximum, testCase.expectedMaximum) << "limit " << testCase.limit;
        EXPECT_EQ(queue.operationCount(), 0u);
    }
}

TEST(OperationQueueTest, OperationsStartInTheOrderTheyWereAdded)
{
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    std::vector<int> order;
    Mutex mutex;
    for (int index = 0; index < 100; ++index) {
        queue.addOperation([&, index] {
            MutexLocker lock(mutex);
            order.push_back(index);
        });
    }
    queue.waitUntilAllOperationsAreFinished();
    // With limit 1 each operation starts only after the previous one finishes, so indices are
    // recorded in order.
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_EQ(order.size(), 100u);
}

TEST(OperationQueueTest, ASuspendedQueueStartsNothingUntilResumed)
{
    OperationQueue queue;
    EXPECT_EQ(queue.maxConcurrentOperationCount(), OperationQueue::defaultMaxConcurrentOperationCount);
    queue.setSuspended(true);
    EXPECT_TRUE(queue.isSuspended());
    std::atomic<int> ran = 0;
    for (int index = 0; index < 10; ++index)
        queue.addOperation([&] { ++ran; });
    // Gives any operation started too early time to run; the count must still show all ten
    // waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(queue.operationCount(), 10u);

    // Resumed from another thread, since waiting on a suspended queue with work blocks until
    // someone resumes it.
    std::thread resumer([&] { queue.setSuspended(false); });
    queue.waitUntilAllOperationsAreFinished();
    resumer.join();
    EXPECT_EQ(ran, 10);
}

TEST(OperationQueueTest, DestroyingTheQueueRunsWaitingOperationsUnlessSuspended)
{
    std::atomic<int> ran = 0;
    auto captured = std::make_shared<int>(0);
    std::weak_ptr<int> weakCaptured = captured;
    {
        OperationQueue suspended;
        suspended.setSuspended(true);
        suspended.addOperation([&ran, captured] { ++ran; });
    }
    // Drops the test's own reference; expired proves the suspended queue released the dropped
    // operation and its capture.
    captured.reset();
    EXPECT_TRUE(weakCaptured.expired()) << "the dropped operation was released";

    std::atomic<bool> release = false;
    {
        OperationQueue running;
        running.setMaxConcurrentOperationCount(1);
        running.addOperation([&] {
            while (!release)
                std::this_thread::yield();
        });
        for (int index = 0; index < 5; ++index)
            running.addOperation([&] { ++ran; });
    }
    release = true;
    // No queue is left to wait on, so the test polls ran with a bounded spin.
    for (int spin = 0; spin < 5'000'000 && ran < 5; ++spin)
        std::this_thread::yield();
    EXPECT_EQ(ran, 5);
}

} // namespace
} // namespace platform
