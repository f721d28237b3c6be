#include "platform/web/PageResponsivenessWatchdog.h"

#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

using namespace std::chrono_literals;

class PageResponsivenessWatchdogTest : public testing::Test {
protected:
    // Heartbeats the page has not answered yet, oldest first.
    std::vector<std::function<void()>> m_unanswered;
    int m_givenUp{0};
    ScopedManualClock m_clock;
    PageResponsivenessWatchdog m_watchdog{
        [this](std::function<void()> answered) { m_unanswered.push_back(std::move(answered)); },
        [this] { ++m_givenUp; }};

    void answerAll()
    {
        for (auto& answered : std::exchange(m_unanswered, {}))
            answered();
    }
    // Moves the clock in heartbeats, the page answering each at once or never.
    void pass(std::chrono::milliseconds time, bool pageAnswers)
    {
        for (auto passed = 0ms; passed < time; passed += PageResponsivenessWatchdog::heartbeatInterval) {
            m_clock.advance(PageResponsivenessWatchdog::heartbeatInterval);
            drainMainLoop();
            if (pageAnswers)
                answerAll();
        }
    }
};

TEST_F(PageResponsivenessWatchdogTest, APageThatAnswersIsNeverGivenUpOnAndOneHeartbeatIsOutAtATime)
{
    m_watchdog.start();
    pass(60s, true);
    EXPECT_EQ(m_givenUp, 0);
    // A slow answer holds the next heartbeat back.
    pass(3s, false);
    EXPECT_EQ(m_unanswered.size(), 1u);
    answerAll();
    pass(60s, true);
    EXPECT_EQ(m_givenUp, 0);
}

TEST_F(PageResponsivenessWatchdogTest, AStoppedOrWaitingPageIsNotGivenUpOn)
{
    m_watchdog.start();
    pass(2s, false);
    // The page's process ended: an answer that comes late finds nothing, and no heartbeat goes out.
    m_watchdog.stop();
    answerAll();
    pass(60s, false);
    EXPECT_TRUE(m_unanswered.empty());

    // A dialog waiting on the person holds the page; the time does not count.
    m_watchdog.start();
    pass(1s, false);
    m_watchdog.setPaused(true);
    pass(60s, false);
    EXPECT_EQ(m_givenUp, 0);
}

// The limit passes on the run loop's clock; the watchdog also wants a little real time without an
// answer, so the clock goes on until it acts, and it acts once.
TEST_F(PageResponsivenessWatchdogTest, AHeartbeatLeftUnansweredPastTheLimitGivesUpOnThePageOnce)
{
    m_watchdog.start();
    pass(PageResponsivenessWatchdog::unresponsiveLimit - PageResponsivenessWatchdog::heartbeatInterval,
         false);
    EXPECT_EQ(m_givenUp, 0);
    ASSERT_TRUE(spinUntil([&] {
        pass(PageResponsivenessWatchdog::heartbeatInterval, false);
        return m_givenUp > 0;
    }));
    pass(60s, false);
    EXPECT_EQ(m_givenUp, 1);
    EXPECT_EQ(m_unanswered.size(), 1u);
}

} // namespace
} // namespace platform
