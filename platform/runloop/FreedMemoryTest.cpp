#include "platform/runloop/FreedMemory.h"

#include "platform/runloop/ManualClock.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace platform {
namespace {

using namespace std::chrono_literals;

class FreedMemoryReleaseTest : public testing::Test {
protected:
    std::int64_t now() const { return m_clock.monotonicMilliseconds() - m_start; }
    // A second of frames, sixty a second, from now.
    void frames(FreedMemoryRelease& release)
    {
        for (int frame = 0; frame < 60; ++frame) {
            release.noteActivity();
            m_clock.advance(16ms);
        }
    }

    ScopedManualClock m_clock;
    const std::int64_t m_start = m_clock.monotonicMilliseconds();
    std::vector<std::int64_t> m_releases;
};

// Busy spells put the release off until two quiet seconds after their last frame; it comes once for
// each spell, and a minute at rest brings nothing more.
TEST_F(FreedMemoryReleaseTest, FreedMemoryGoesBackOnceAQuietSpellAfterEachBusyOne)
{
    FreedMemoryRelease release(2s, [&] { m_releases.push_back(now()); });
    frames(release);
    m_clock.advance(1s);
    frames(release);
    EXPECT_TRUE(m_releases.empty()) << "a second's pause is no quiet spell";
    m_clock.advance(60s);
    // The last frame came at 2 904 ms.
    EXPECT_EQ(m_releases, std::vector<std::int64_t>{4'904});

    release.noteActivity();
    m_clock.advance(60s);
    EXPECT_EQ(m_releases, (std::vector<std::int64_t>{4'904, 64'920}));
}

TEST_F(FreedMemoryReleaseTest, NothingIsReleasedOnceItIsGone)
{
    std::optional<FreedMemoryRelease> release(std::in_place, 2s, [&] { m_releases.push_back(now()); });
    release->noteActivity();
    release.reset();
    m_clock.advance(10s);
    EXPECT_TRUE(m_releases.empty());
}

} // namespace
} // namespace platform
