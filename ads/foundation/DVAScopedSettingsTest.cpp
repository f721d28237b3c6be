#include "ads/foundation/DVAScopedSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace ads {
namespace {

// A task on an SDK queue may still be writing a setting when a test's guard goes: the write lands in
// a store that is still there (a freed one is what the sanitizers report), and writes after it reach
// the store that came back. A large value keeps each write long between finding the store and
// locking it, where the guard goes.
TEST(DVAScopedSettingsTest, AWriteOnAnotherThreadWhileTheGuardGoesReachesAStoreThatIsStillThere)
{
    DVAScopedSettings outer;
    std::atomic<bool> stop = false;
    std::atomic<int> writes = 0;
    const platform::Value large(platform::Array(20000, platform::Value(1)));
    std::thread writer;
    {
        DVAScopedSettings inner;
        writer = std::thread([&] {
            while (!stop) {
                DVASetSettingsObject("written", large);
                ++writes;
            }
        });
        while (writes < 2)
            std::this_thread::yield();
        EXPECT_EQ(&DVAUserDefaults(), &inner.userDefaults());
    }
    EXPECT_EQ(&DVAUserDefaults(), &outer.userDefaults());
    const int atTheGuardsEnd = writes;
    while (writes < atTheGuardsEnd + 2)
        std::this_thread::yield();
    stop = true;
    writer.join();
    EXPECT_TRUE(DVASettingsObject("written"));
}

} // namespace
} // namespace ads
