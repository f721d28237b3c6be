/*
 * Checks that callOnce runs its function once across sixteen threads released together, that every
 * caller sees the value it wrote, and that a later call on the same flag does nothing.
 */
#include "platform/dispatch/Once.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace platform {
namespace {

TEST(OnceTest, RunsOnceAcrossThreadsAndEveryCallerSeesTheResult)
{
    OnceFlag flag;
    std::atomic<int> runs = 0;
    int value = 0; // written once, read by every caller after callOnce returns
    std::atomic<int> callersSeeingValue = 0;
    std::atomic<bool> go = false;
    std::vector<std::thread> threads;
    for (int index = 0; index < 16; ++index) {
        threads.emplace_back([&] {
            while (!go)
                std::this_thread::yield();
            callOnce(flag, [&] {
                ++runs;
                value = 42;
            });
            // A plain int: reading 42 here relies on callOnce ordering the write before it
            // returns.
            if (value == 42)
                ++callersSeeingValue;
        });
    }
    go = true;
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(callersSeeingValue, 16);

    callOnce(flag, [&] { ++runs; });
    EXPECT_EQ(runs, 1);
}

} // namespace
} // namespace platform
