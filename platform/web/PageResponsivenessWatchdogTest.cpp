#include "platform/web/PageResponsivenessWatchdog.h"

#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace platform {
namespace {

using namespace std::chrono_literals;

class PageResponsivenessWatchdogTest : public testing::Test {
protected:
    // Heartbeats the page has not answered yet, oldest first.
    std::vector<std::function<void(bool ran)>> m_unanswered;
    int m_sent{0};
    int m_givenUp{0};
    ScopedManualClock m_clock;
    PageResponsivenessWatchdog m_watchdog{[this](std::function<void(bool)> answered) {
                                              ++m_sent;
                                              m_unanswered.push_back(std::move(answered));
                                          },
                                          [this] { ++m_givenUp; }};

    void answerAll(bool ran = true)
    {
        for (auto& answered : std::exchange(m_unanswered, {}))
            answered(ran);
    }
    // Moves the clock in heartbeats, the page answering each at once (having run its script, or not)
    // or never.
    enum class Page { Answers, Silent, AnswersWithoutRunning };
    void pass(std::chrono::milliseconds time, bool pageAnswers)
    {
        pass(time, pageAnswers ? Page::Answers : Page::Silent);
    }
    void pass(std::chrono::milliseconds time, Page page)
    {
        for (auto passed = 0ms; passed < time; passed += PageResponsivenessWatchdog::heartbeatInterval) {
            m_clock.advance(PageResponsivenessWatchdog::heartbeatInterval);
            drainMainLoop();
            if (page != Page::Silent)
                answerAll(page == Page::Answers);
        }
    }
};

// A page at rest answers at once, and the heartbeats thin out: sent at 1, 3, 7, 15, 31 and 47 s, each
// wait twice the last up to the longest. A slow answer holds the next heartbeat back and brings the
// pace back to a second, as does a new document.
TEST_F(PageResponsivenessWatchdogTest, APageThatAnswersIsNeverGivenUpOnAndIsWokenLessAndLessOften)
{
    m_watchdog.start();
    pass(60s, true);
    EXPECT_EQ(m_givenUp, 0);
    EXPECT_EQ(m_sent, 6);
    pass(PageResponsivenessWatchdog::maximumHeartbeatInterval, true);
    EXPECT_EQ(m_sent, 7);

    // The next one, due at 79 s, is left unanswered for 3 s.
    pass(2s, true);
    pass(4s, false);
    EXPECT_EQ(m_sent, 8);
    EXPECT_EQ(m_unanswered.size(), 1u);
    answerAll();
    pass(1s, true);
    EXPECT_EQ(m_sent, 9);

    pass(60s, true);
    int sentAtRest = m_sent;
    m_watchdog.start();
    pass(1s, true);
    EXPECT_EQ(m_sent, sentAtRest + 1);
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

// A page waiting on the person keeps no timer, so nothing wakes for it; on resume it is watched as a
// new document is, its first heartbeat within a second. A page that ended while waiting stays asleep.
TEST_F(PageResponsivenessWatchdogTest, APausedPageWakesNothingAndIsWatchedAgainOnResume)
{
    m_watchdog.start();
    pass(1s, false);
    m_watchdog.setPaused(true);
    EXPECT_FALSE(m_watchdog.isScheduled());
    // A document that commits behind the dialog waits for it too.
    m_watchdog.start();
    EXPECT_FALSE(m_watchdog.isScheduled());
    pass(60s, false);
    EXPECT_EQ(m_sent, 1);

    m_watchdog.setPaused(false);
    pass(1s, false);
    EXPECT_EQ(m_sent, 2);
    ASSERT_TRUE(spinUntil([&] {
        pass(PageResponsivenessWatchdog::heartbeatInterval, false);
        return m_givenUp > 0;
    }));

    m_watchdog.start();
    m_watchdog.setPaused(true);
    m_watchdog.stop();
    m_watchdog.setPaused(false);
    EXPECT_FALSE(m_watchdog.isScheduled());
    pass(60s, false);
    EXPECT_EQ(m_givenUp, 1);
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

// A page long at rest that starts looping is still given up on, within the longest wait and the limit.
TEST_F(PageResponsivenessWatchdogTest, APageThatStopsAnsweringLateIsGivenUpOn)
{
    m_watchdog.start();
    pass(120s, true);
    pass(PageResponsivenessWatchdog::maximumHeartbeatInterval +
             PageResponsivenessWatchdog::unresponsiveLimit - PageResponsivenessWatchdog::heartbeatInterval,
         false);
    ASSERT_TRUE(spinUntil([&] {
        pass(PageResponsivenessWatchdog::heartbeatInterval, false);
        return m_givenUp > 0;
    }));
    EXPECT_EQ(m_unanswered.size(), 1u);
}

// A page whose process answers but cannot run the heartbeat's script (a document committed empty, with
// no script context) is as unusable as a silent one: the heartbeat goes out again at each look, and
// the page is given up on once the limit passes. One that runs it again within the limit (an answer
// caught between two documents) is kept, and watched closely again.
struct NotRunningCase {
    const char* name;
    std::chrono::milliseconds notRunningFor;
    bool givenUp;
};

void PrintTo(const NotRunningCase& notRunning, std::ostream* out)
{
    *out << notRunning.name;
}

class PageResponsivenessWatchdogNotRunningTest : public PageResponsivenessWatchdogTest,
                                                 public testing::WithParamInterface<NotRunningCase> {};

TEST_P(PageResponsivenessWatchdogNotRunningTest, AHeartbeatThatDoesNotRunCountsAsUnanswered)
{
    m_watchdog.start();
    pass(GetParam().notRunningFor, Page::AnswersWithoutRunning);
    EXPECT_EQ(m_givenUp, 0);
    EXPECT_EQ(m_sent, GetParam().notRunningFor / PageResponsivenessWatchdog::heartbeatInterval)
        << "one heartbeat at each look";
    if (GetParam().givenUp) {
        ASSERT_TRUE(spinUntil([&] {
            pass(PageResponsivenessWatchdog::heartbeatInterval, Page::AnswersWithoutRunning);
            return m_givenUp > 0;
        }));
        int sentWhenGivenUp = m_sent;
        pass(60s, Page::AnswersWithoutRunning);
        EXPECT_EQ(m_givenUp, 1);
        EXPECT_EQ(m_sent, sentWhenGivenUp) << "nothing is sent once given up on";
        return;
    }
    int sentBefore = m_sent;
    pass(1s, Page::Answers);
    EXPECT_EQ(m_sent, sentBefore + 1);
    pass(60s, Page::Answers);
    EXPECT_EQ(m_givenUp, 0);
}

INSTANTIATE_TEST_SUITE_P(Pages, PageResponsivenessWatchdogNotRunningTest,
                         testing::Values(NotRunningCase{"NeverRunsIt",
                                                        PageResponsivenessWatchdog::unresponsiveLimit -
                                                            PageResponsivenessWatchdog::heartbeatInterval,
                                                        true},
                                         NotRunningCase{"RunsItAgainWithinTheLimit", 3s, false}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
} // namespace platform
