/*
 * Drives DVAIntermission with test participants that log what the session asks of them, while the
 * environment's recorder logs the slot's screen events and notifications. The tests cover when a
 * session starts and ends for sequences of joins and two-step departures, how the slot holds the
 * session, sweeping freed participants, restoring the screen state, serial foreground dismissal
 * and ending on destruction.
 */
#include "ads/display/DVAIntermission.h"

#include "ads/display/DVAFullScreenTestSupport.h"
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ads {
namespace {

using namespace std::chrono_literals;
using Log = std::vector<std::string>;

// Takes part the way the SDK's controllers do: it keeps the session while on screen and leaves in two
// steps, the second one when the test says its dismissal has finished.
class Participant final : public platform::Weakable, public DVAIntermitting {
public:
    Participant(std::string name, Log& log) : m_name(std::move(name)), m_log(log) {}

    // The returned shared pointer is what keeps the session alive while this participant takes
    // part.
    void join(const std::shared_ptr<DVASlot>& slot)
    {
        m_session = DVAIntermission::intermissionForSlot(slot);
        m_session->addParticipant(*this);
    }
    void beginLeaving() { m_session->participantWillRelinquishScreen(*this); }
    // The session is moved out first, so intermission() reads null afterwards; the local copy
    // keeps the session alive through the call.
    void finishLeaving()
    {
        auto session = std::move(m_session);
        session->participantDidRelinquishScreen(*this);
    }

    void presentFromViewController(platform::ViewController*, Completion) override {}
    bool shouldDismissOnApplicationEnteringForeground() override { return dismissOnForeground; }
    // Only begins leaving. The test finishes the departure itself, so a queued dismissal can be
    // seen waiting.
    void relinquishScreenWithCompletion(Completion) override
    {
        m_log.push_back("relinquish " + m_name);
        beginLeaving();
    }
    const std::shared_ptr<DVAIntermission>& intermission() const override { return m_session; }
    void didReturnToApplication() override { m_log.push_back("returned " + m_name); }

    bool dismissOnForeground{false};

private:
    std::string m_name;
    Log& m_log;
    std::shared_ptr<DVAIntermission> m_session;
};

class DVAIntermissionTest : public testing::Test {
public:
    DVAFullScreenTestEnvironment m_environment;
    std::shared_ptr<DVASlot>& m_slot{m_environment.slot};
    DVAScreenEventRecorder& m_recorder{m_environment.recorder};
    Log m_participantLog;
    Participant m_interstitial{"interstitial", m_participantLog};
    Participant m_browser{"browser", m_participantLog};
};

TEST_F(DVAIntermissionTest, TheSessionRunsFromTheFirstArrivalToTheLastDeparture)
{
    const Log started{"posted will-present", "will-present"};
    const Log& ended = kDVAWholeFullScreenSession;
    const Log leaving{"posted will-present", "will-present", "will-dismiss"};
    struct Case {
        const char* name;
        // Pointers to members let one table name either fixture participant.
        std::vector<std::pair<char, Participant DVAIntermissionTest::*>> steps;
        Log expected;
    };
    // '+' joins, 'w' begins leaving, 'd' finishes leaving.
    const auto I = &DVAIntermissionTest::m_interstitial;
    const auto B = &DVAIntermissionTest::m_browser;
    // Traces: "a browser closed over an interstitial" only starts, because the interstitial is
    // still active. "the last one still leaving" has the interstitial begin leaving after the
    // browser has gone, which runs will-dismiss but not did-dismiss. "the first to arrive leaving
    // first" ends only when the browser finishes too.
    const Case cases[] = {
        {"one participant", {{'+', I}, {'w', I}, {'d', I}}, ended},
        {"finishing without announcing it", {{'+', I}, {'d', I}}, ended},
        {"a browser closed over an interstitial", {{'+', I}, {'+', B}, {'w', B}, {'d', B}}, started},
        {"the interstitial closed after its browser", {{'+', I}, {'+', B}, {'d', B}, {'d', I}}, ended},
        {"the last one still leaving", {{'+', I}, {'+', B}, {'d', B}, {'w', I}}, leaving},
        {"the first to arrive leaving first", {{'+', I}, {'+', B}, {'d', I}, {'d', B}}, ended},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        m_recorder.log.clear();
        for (auto [step, member] : testCase.steps) {
            Participant& participant = this->*member;
            if (step == '+')
                participant.join(m_slot);
            else if (step == 'w')
                participant.beginLeaving();
            else
                participant.finishLeaving();
        }
        EXPECT_EQ(m_recorder.log, testCase.expected);
        // Finishes any leftover participant so the next case starts with no session.
        for (Participant* participant : {&m_interstitial, &m_browser}) {
            if (participant->intermission())
                participant->finishLeaving();
        }
    }
}

TEST_F(DVAIntermissionTest, TheSlotKnowsItsSessionOnlyWhileSomeoneKeepsIt)
{
    // A null slot gets no session by either path.
    EXPECT_EQ(DVAIntermission::initWithSlot(nullptr), nullptr);
    EXPECT_EQ(DVAIntermission::intermissionForSlot(nullptr), nullptr);
    m_interstitial.join(m_slot);
    m_browser.join(m_slot);
    EXPECT_EQ(m_interstitial.intermission(), m_browser.intermission());
    EXPECT_EQ(m_slot->intermission(), m_interstitial.intermission());
    EXPECT_EQ(m_interstitial.intermission()->activeParticipants(),
              (std::vector<DVAIntermitting*>{&m_interstitial, &m_browser}));
    m_browser.finishLeaving();
    m_interstitial.finishLeaving();
    // The slot holds its session weakly; once both participants drop theirs, it is gone.
    EXPECT_EQ(m_slot->intermission(), nullptr);
}

TEST_F(DVAIntermissionTest, AParticipantFreedOnScreenEndsTheSessionAtTheNextCall)
{
    auto& application = platform::Application::shared();
    auto doomed = std::make_unique<Participant>("doomed", m_participantLog);
    doomed->join(m_slot);
    auto session = doomed->intermission();
    EXPECT_TRUE(application.isIdleTimerDisabled());
    // Freeing the participant alone ends nothing; the screen stays awake.
    doomed.reset();
    EXPECT_TRUE(application.isIdleTimerDisabled());

    // Any call from a participant, even one that is not taking part.
    session->participantDidRelinquishScreen(m_browser);
    EXPECT_FALSE(application.isIdleTimerDisabled());
    EXPECT_EQ(m_recorder.log, kDVAWholeFullScreenSession);
    EXPECT_FALSE(session->isRunning());
}

TEST_F(DVAIntermissionTest, TheScreenIsGivenBackAsItWas)
{
    struct Case {
        const char* name;
        bool idleTimerDisabledBefore;
        bool statusBarHiddenBefore;
        bool statusBarOverridden;
        bool statusBarHiddenAfter;
    };
    // "nothing overridden": the participant's hidden status bar is left hidden. "a hidden status
    // bar announced": it goes back to shown. The third case restores the app's own awake idle
    // timer.
    const Case cases[] = {
        {"nothing overridden", false, false, false, true},
        {"a hidden status bar announced", false, false, true, false},
        {"an app that keeps the screen awake itself", true, true, true, true},
    };
    auto& application = platform::Application::shared();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        application.setIdleTimerDisabled(testCase.idleTimerDisabledBefore);
        application.setStatusBarHidden(testCase.statusBarHiddenBefore);
        m_interstitial.join(m_slot);
        EXPECT_TRUE(application.isIdleTimerDisabled());
        if (testCase.statusBarOverridden)
            m_interstitial.intermission()->participantWillOverrideStatusBarVisibility(m_interstitial);
        // The participant hides the status bar whether or not it said so.
        application.setStatusBarHidden(true);
        m_interstitial.finishLeaving();
        EXPECT_EQ(application.isIdleTimerDisabled(), testCase.idleTimerDisabledBefore);
        EXPECT_EQ(application.isStatusBarHidden(), testCase.statusBarHiddenAfter);
    }
}

TEST_F(DVAIntermissionTest, ReturningFromTheBackgroundClosesParticipantsOneAfterTheOther)
{
    Participant keeper{"keeper", m_participantLog};
    m_interstitial.dismissOnForeground = true;
    m_browser.dismissOnForeground = true;
    m_interstitial.join(m_slot);
    keeper.join(m_slot);
    m_browser.join(m_slot);

    platform::NotificationCenter::defaultCenter().post(platform::ApplicationWillEnterForegroundNotification);
    // Every participant hears of the return at once, in join order, before any dismissal runs; the
    // keeper is never dismissed.
    EXPECT_EQ(m_participantLog, (Log{"returned interstitial", "returned keeper", "returned browser"}));
    ASSERT_TRUE(platform::spinUntil([&] { return m_participantLog.size() == 4; }));
    EXPECT_EQ(m_participantLog.back(), "relinquish interstitial");
    // The browser waits while the interstitial is still leaving.
    platform::spinFor(20ms);
    EXPECT_EQ(m_participantLog.size(), 4u);

    m_interstitial.finishLeaving();
    ASSERT_TRUE(platform::spinUntil([&] { return m_participantLog.size() == 5; }));
    // The interstitial's finished departure leaves nobody leaving, which resumes the queue and
    // lets the browser be asked.
    EXPECT_EQ(m_participantLog.back(), "relinquish browser");
    m_browser.finishLeaving();
    EXPECT_EQ(keeper.intermission()->activeParticipants(), std::vector<DVAIntermitting*>{&keeper});
    keeper.finishLeaving();
}

TEST_F(DVAIntermissionTest, ASessionDroppedHalfWayStillEnds)
{
    auto session = DVAIntermission::initWithSlot(m_slot);
    // Joins directly, without the participant keeping the session, so the reset below destroys it
    // while the participant is still active.
    session->addParticipant(m_interstitial);
    EXPECT_TRUE(platform::Application::shared().isIdleTimerDisabled());
    session.reset();
    // The destructor restores the idle timer and still reports the end to the slot.
    EXPECT_FALSE(platform::Application::shared().isIdleTimerDisabled());
    EXPECT_EQ(m_recorder.log.back(), "did-dismiss");
}

} // namespace
} // namespace ads
