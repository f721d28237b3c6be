/*
 * Unit tests drive the two debug-gesture recognizers directly with hand-built touches instead of a
 * window. Finger keeps one Touch and moves it relative to where it already is, so consecutive
 * steps add up. The long-press fixture installs a manual clock and scoped settings, and its wait()
 * advances that clock and then drains the main loop so the recognizer's timers fire. The wiggle
 * cases build a fresh recognizer for each call, press one finger, step it and lift it, then report
 * the final state.
 */
#include "ads/display/DVATwoFingersLongPressGestureRecognizer.h"
#include "ads/display/DVAWiggleGestureRecognizer.h"

#include "ads/foundation/DVAScopedSettings.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Touch.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

using namespace std::chrono_literals;
using State = platform::GestureRecognizerState;

// A finger: it goes down where it is made and each move() is one step of the event stream.
struct Finger {
    explicit Finger(platform::Point at) : touch(nullptr, at, 0) {}
    const platform::Touch* move(double dx, double dy)
    {
        // Each step starts from the touch's current location: the second finger at (40,10) moved
        // by (5,0) and then (0,-5) ends at (45,5).
        platform::Point at = touch.locationInWindow();
        touch.update(platform::TouchPhase::Moved, {at.x + dx, at.y + dy}, 0);
        return &touch;
    }
    platform::Touch touch;
};

class DVATwoFingersLongPressTest : public testing::Test {
protected:
    // Both fingers down in one event.
    void pressTwoFingers() { m_recognizer.touchesBegan({&m_first.touch, &m_second.touch}); }
    void wait(std::chrono::milliseconds time)
    {
        // Advancing the clock only makes timers due, and draining the loop is what runs them, so
        // both steps are needed before the state is checked.
        m_clock.advance(time);
        platform::drainMainLoop();
    }

    platform::ScopedManualClock m_clock;
    // Scoped so that the duration set in TheDurationIsReadInWholeSeconds does not leak into other
    // tests.
    DVAScopedSettings m_settings;
    DVATwoFingersLongPressGestureRecognizer m_recognizer;
    // Two fingers 30 points apart on the same row.
    Finger m_first{{10, 10}};
    Finger m_second{{40, 10}};
};

TEST_F(DVATwoFingersLongPressTest, TwoFingersHeldStillAreRecognisedWhenTheDurationEndsBeforeTheyLift)
{
    pressTwoFingers();
    // The recognizer reports 2 here, once both fingers are down; it reports 1 after a single
    // finger and 0 after failing.
    EXPECT_EQ(m_recognizer.gestureState(), 2);
    // The default duration is three seconds: at 2999 ms the gesture is still possible, and one
    // more millisecond recognizes it.
    wait(2999ms);
    EXPECT_EQ(m_recognizer.state(), State::Possible);
    wait(1ms);
    EXPECT_EQ(m_recognizer.state(), State::Recognized);
}

TEST_F(DVATwoFingersLongPressTest, LiftingBeforeTheDurationFails)
{
    pressTwoFingers();
    wait(2900ms);
    // The fingers lift at 2.9 s, before the duration ends.
    m_recognizer.touchesEnded({&m_first.touch, &m_second.touch});
    EXPECT_EQ(m_recognizer.state(), State::Failed);
    EXPECT_EQ(m_recognizer.gestureState(), 0);
    // Waiting past the three-second mark shows that no leftover timer turns the failed gesture
    // into a recognized one.
    wait(1s);
    EXPECT_EQ(m_recognizer.state(), State::Failed) << "the timer went with the gesture";
}

TEST_F(DVATwoFingersLongPressTest, AFingerMayMoveUpToTheAxisThresholdPerStep)
{
    // Only the second finger moves; the first is passed along unchanged. Each step of 5 on one
    // axis is allowed, while a step of 6 fails even though the earlier steps were within the
    // limit.
    const std::vector<std::tuple<double, double, State>> steps = {
        {5, 0, State::Possible}, {0, -5, State::Possible}, {6, 0, State::Failed}};
    pressTwoFingers();
    for (const auto& [dx, dy, expected] : steps) {
        m_recognizer.touchesMoved({&m_first.touch, m_second.move(dx, dy)});
        EXPECT_EQ(m_recognizer.state(), expected) << dx << "," << dy;
    }
    // Once failed, the gesture stays failed even after the full duration has passed.
    wait(3s);
    EXPECT_EQ(m_recognizer.state(), State::Failed);
}

TEST_F(DVATwoFingersLongPressTest, TheSecondFingerMustFollowInTheSameEventOrWithinTheInterval)
{
    // A single finger reports 1 and is waiting for its partner.
    m_recognizer.touchesBegan({&m_first.touch});
    EXPECT_EQ(m_recognizer.gestureState(), 1);
    m_recognizer.touchesBegan({&m_second.touch});
    EXPECT_EQ(m_recognizer.state(), State::Failed) << "a second finger in a later event";

    // The reset lets the same recognizer be reused for the second case.
    m_recognizer.reset();
    m_recognizer.touchesBegan({&m_first.touch});
    wait(1s);
    EXPECT_EQ(m_recognizer.state(), State::Failed) << "no second finger within the interval";
}

TEST_F(DVATwoFingersLongPressTest, TheDurationIsReadInWholeSeconds)
{
    // A setting of 2.5 seconds acts as 2: the press is recognized exactly at two seconds.
    m_settings.set("dvas:minimum_press_duration:enable", 2.5);
    pressTwoFingers();
    wait(2s);
    EXPECT_EQ(m_recognizer.state(), State::Recognized);
}

// Legs of one finger's horizontal steps (points, right positive), each leg one step, then a lift.
State wiggle(const std::vector<double>& steps, double verticalStep = 0)
{
    DVAWiggleGestureRecognizer recognizer;
    Finger finger{{100, 100}};
    recognizer.touchesBegan({&finger.touch});
    // The same vertical step is added on every move, so the drift grows with the number of steps.
    for (double step : steps)
        recognizer.touchesMoved({finger.move(step, verticalStep)});
    recognizer.touchesEnded({&finger.touch});
    return recognizer.state();
}

TEST(DVAWiggleGestureRecognizerTest, RightLeftRightLeftWithLongEnoughLegsIsRecognised)
{
    // The first three legs pass at 16 or 20 points and fail at 14. Steps in one direction merge
    // into a single leg: the second case sums to legs of 20, -16, 16 and -2, so the last leftward
    // leg may be as short as a point. A vertical drift of 4.9 per step passes and 5.1 fails. The
    // gesture must begin rightwards and have exactly four legs.
    const std::vector<std::tuple<const char*, std::vector<double>, double, State>> cases = {
        {"the wiggle", {20, -20, 20, -1}, 4.9, State::Recognized},
        {"legs made of several steps", {10, 10, -8, -8, 16, -1, -1}, 0, State::Recognized},
        {"a short first leg", {14, -20, 20, -1}, 0, State::Failed},
        {"a short second leg", {20, -14, 20, -1}, 0, State::Failed},
        {"a short third leg", {20, -20, 14, -1}, 0, State::Failed},
        {"starting leftwards", {-20, 20, -20, 20}, 0, State::Failed},
        {"a fifth leg", {20, -20, 20, -20, 20}, 0, State::Failed},
        {"three legs only", {20, -20, 20}, 0, State::Failed},
        {"too much vertical movement", {20, -20, 20, -1}, 5.1, State::Failed},
    };
    for (const auto& [name, steps, verticalStep, expected] : cases)
        EXPECT_EQ(wiggle(steps, verticalStep), expected) << name;
}

TEST(DVAWiggleGestureRecognizerTest, TwoFingersFailAtOnce)
{
    DVAWiggleGestureRecognizer recognizer;
    Finger first{{0, 0}};
    Finger second{{10, 0}};
    // Two fingers arriving in the first event fail the gesture at once, with no move needed.
    recognizer.touchesBegan({&first.touch, &second.touch});
    EXPECT_EQ(recognizer.state(), State::Failed);
}

} // namespace
} // namespace ads
