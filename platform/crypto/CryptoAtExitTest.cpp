#include "platform/crypto/Digest.h"
#include "platform/crypto/SecureRandom.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace platform {
namespace {

// A thread of the process that is still drawing random bytes or hashing while the process ends (a
// report sent as it goes) must not make the end a crash: OpenSSL stays set up until the very end.
// Each case runs in a fresh process, where the call is the first to reach OpenSSL.
TEST(CryptoAtExitTest, WorkStillRunningWhenTheProcessExitsDoesNotCrashIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::function<void()> works[] = {
        [] { (void)secureRandomBytes(16); },
        [] { (void)sha256Digest(std::string(64, 'a')); },
    };
    for (const auto& work : works) {
        EXPECT_EXIT(
            {
                static std::atomic<bool> started{false};
                std::thread([work] {
                    for (;;) {
                        work();
                        started = true;
                    }
                }).detach();
                while (!started)
                    std::this_thread::yield();
                std::exit(0);
            },
            testing::ExitedWithCode(0), "");
    }
}

} // namespace
} // namespace platform
