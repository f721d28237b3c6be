/*
 * Implements the debug gesture's touch handling. touchesBegan moves m_gestureState from 0 to 1 to
 * 2 and arms a one-shot timer at each step, touchesMoved fails the gesture on a large step, and
 * touchesEnded recognises it if two fingers were held past the minimum duration. The touch-count
 * timer fails the gesture if no second finger reaches state 2 in time; the debug timer recognises
 * it once the duration passes while it is still possible. Ending, cancelling and destruction
 * invalidate both timers, and reset returns the state to 0.
 */
#include "ads/display/DVATwoFingersLongPressGestureRecognizer.h"

#include "ads/foundation/DVABlockTimer.h"
#include "ads/foundation/DVASettings.h"
#include "platform/runloop/Clock.h"
#include "platform/ui/Touch.h"

#include <cmath>

namespace ads {

namespace {

int64_t minimumPressDuration()
{
    // Read on each call, so a changed setting takes effect on the next press; being an integer,
    // the duration is whole seconds.
    return DVASettingsInteger("dvas:minimum_press_duration:enable", 3);
}

double now()
{
    // Wall-clock seconds; start and end are both taken from it, so their difference is the hold
    // time.
    return platform::Clock::current().wallTimeSeconds();
}

} // namespace

DVATwoFingersLongPressGestureRecognizer::~DVATwoFingersLongPressGestureRecognizer()
{
    // Stops both timers so neither fires after the recogniser is gone.
    invalidateDebugGestureTimers();
}

void DVATwoFingersLongPressGestureRecognizer::touchesBegan(const Touches& touches)
{
    // The base class runs first; a recogniser that has already failed ignores further touches.
    GestureRecognizer::touchesBegan(touches);
    if (hasFailed())
        return;
    // The timers capture this weak pointer, so they neither keep the recogniser alive nor call
    // into it after destruction.
    platform::WeakPtr<DVATwoFingersLongPressGestureRecognizer> weakSelf(this);
    if (touches.size() == 1 && m_gestureState == 0) {
        m_gestureState = 1;
        // Fails the gesture unless a second finger has brought the state to 2 within the maximum
        // press interval (1 s by default).
        m_numberOfTouchesTimer = DVACreateBlockTimer(
            platform::Repeats::No,
            [weakSelf](platform::Timer&) {
                auto* self = weakSelf.get();
                // State 2 means both fingers are down, so the interval timer does nothing.
                if (self && self->m_gestureState != 2)
                    self->fail();
            },
            static_cast<double>(DVASettingsInteger("dvas:maximum_press_interval:enable", 1)),
            kDVAOneShotTimerToleranceSeconds);
        return;
    }
    // Two touches in one event, from state 0 (both fingers together) or from state 1; either way
    // the hold is timed from here.
    if (touches.size() == 2 && m_gestureState != 2) {
        m_gestureState = 2;
        m_startTimestamp = now();
        m_debugGestureTimer = DVACreateBlockTimer(
            platform::Repeats::No,
            [weakSelf](platform::Timer&) {
                auto* self = weakSelf.get();
                // Recognises without waiting for the lift, but only if no movement has failed the
                // press and both fingers are still down.
                if (self && self->isPossible() && self->m_gestureState == 2)
                    self->setState(platform::GestureRecognizerState::Recognized);
            },
            static_cast<double>(minimumPressDuration()), kDVAOneShotTimerToleranceSeconds);
        return;
    }
    // A second finger that comes down in a later event than the first is no two-finger press.
    fail();
}

bool DVATwoFingersLongPressGestureRecognizer::movedTooFar(const platform::Touch& touch) const
{
    // Compared per step against the previous location, not the start, so slow drift never fails.
    // With the default 5, a step from x 10 to 16 fails, while 10 to 15 does not, since the test is
    // strictly greater.
    auto threshold = static_cast<double>(DVASettingsInteger("dvas:maximum_axis_threshold:enable", 5));
    platform::Point location = touch.locationInView(view());
    platform::Point previous = touch.previousLocationInView(view());
    return std::abs(location.x - previous.x) > threshold || std::abs(location.y - previous.y) > threshold;
}

void DVATwoFingersLongPressGestureRecognizer::touchesMoved(const Touches& touches)
{
    if (hasFailed() || touches.empty())
        return;
    // Only the first and last touches are checked; with two fingers these are both of them.
    if (movedTooFar(*touches.front()) || movedTooFar(*touches.back())) {
        fail();
        // Stops the debug timer from recognising a press that has just failed.
        invalidateDebugGestureTimers();
    }
}

void DVATwoFingersLongPressGestureRecognizer::touchesEnded(const Touches&)
{
    m_endTimestamp = now();
    // Strictly longer: with the default 3 s, a start of 100.0 and an end of 103.0 gives exactly
    // 3.0, which is not enough. The state check stops a stale start timestamp from counting.
    bool heldLongEnough = m_endTimestamp - m_startTimestamp > static_cast<double>(minimumPressDuration());
    if (heldLongEnough && isPossible() && m_gestureState == 2) {
        setState(platform::GestureRecognizerState::Recognized);
        invalidateDebugGestureTimers();
        return;
    }
    fail();
    // Back to no fingers, so the next press starts from state 0.
    m_gestureState = 0;
    invalidateDebugGestureTimers();
}

void DVATwoFingersLongPressGestureRecognizer::touchesCancelled(const Touches&)
{
    fail();
    invalidateDebugGestureTimers();
    // reset also clears the finger state to 0.
    reset();
}

void DVATwoFingersLongPressGestureRecognizer::invalidateDebugGestureTimers()
{
    if (m_debugGestureTimer)
        m_debugGestureTimer->invalidate();
    if (m_numberOfTouchesTimer)
        m_numberOfTouchesTimer->invalidate();
    // Releasing after invalidating; the null checks let this run when no timer is armed.
    m_debugGestureTimer.reset();
    m_numberOfTouchesTimer.reset();
}

void DVATwoFingersLongPressGestureRecognizer::reset()
{
    platform::GestureRecognizer::reset();
    // Only the finger state is cleared; the start and end timestamps keep their last values.
    m_gestureState = 0;
}

} // namespace ads
