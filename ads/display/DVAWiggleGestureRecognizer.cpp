/*
 * Recognizes a single-finger horizontal wiggle in four legs (right, left, right, left), failing on
 * any move step whose vertical change exceeds kMaximumVerticalStep. m_gestureState is the leg in
 * progress, 0 before any movement, and m_distanceMoved is how far that leg has gone. touchesMoved
 * passes each step to step(), and touchesEnded recognizes the gesture only once the fourth leg is
 * under way.
 */
#include "ads/display/DVAWiggleGestureRecognizer.h"

#include "platform/ui/Touch.h"

#include <cmath>

namespace ads {

bool DVAWiggleGestureRecognizer::isMovementInYAxisWithCurrentPointPreviousPoint(
    const platform::Point& current, const platform::Point& previous)
{
    return std::abs(current.y - previous.y) > kMaximumVerticalStep;
}

void DVAWiggleGestureRecognizer::touchesBegan(const Touches& touches)
{
    GestureRecognizer::touchesBegan(touches);
    // Zero touches or several touches fail at once.
    if (touches.size() != 1)
        fail();
}

void DVAWiggleGestureRecognizer::touchesMoved(const Touches& touches)
{
    if (state() == platform::GestureRecognizerState::Failed || touches.empty())
        return;
    const platform::Touch& touch = *touches.front();
    platform::Point current = touch.locationInView(view());
    platform::Point previous = touch.previousLocationInView(view());
    if (isMovementInYAxisWithCurrentPointPreviousPoint(current, previous))
        return fail();
    step(current.x >= previous.x, std::abs(current.x - previous.x));
}

// Example: right 10, then right 15, leaves state 1 with 25 moved; a leftward 5 then moves to state
// 2 with 5 moved, but only if 25 reaches kMinimumLegDistance, and fails otherwise. A first step to
// the left, or any reversal during leg 4, fails.
void DVAWiggleGestureRecognizer::step(bool right, double distance)
{
    // Legs 1 and 3 go right, 2 and 4 left; a still step continues the leg in progress.
    bool stillStep = distance == 0;
    bool legGoesRight = m_gestureState == 0 || m_gestureState % 2 == 1;
    if (stillStep || right == legGoesRight) {
        m_gestureState = std::max<int64_t>(m_gestureState, 1);
        m_distanceMoved += distance;
        return;
    }
    if (m_gestureState == 0 || m_gestureState == 4 || m_distanceMoved < kMinimumLegDistance)
        return fail();
    ++m_gestureState;
    m_distanceMoved = distance;
}

void DVAWiggleGestureRecognizer::touchesEnded(const Touches&)
{
    if (state() == platform::GestureRecognizerState::Possible && m_gestureState == 4) {
        setState(platform::GestureRecognizerState::Recognized);
        return;
    }
    fail();
    m_gestureState = 0;
}

void DVAWiggleGestureRecognizer::touchesCancelled(const Touches&)
{
    fail();
    reset();
}

void DVAWiggleGestureRecognizer::reset()
{
    platform::GestureRecognizer::reset();
    m_gestureState = 0;
    m_distanceMoved = 0;
}

} // namespace ads
