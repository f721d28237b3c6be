/*
 * Recognisers follow one finger of a touch sequence and move through GestureRecognizerState,
 * running their target actions on each reported change. The window calls the touches* methods,
 * which pick the followed touch and pass it to the single-touch hooks that the tap, pan and swipe
 * subclasses override. Subclasses report progress through setState, which also applies the
 * shouldBegin veto. A recogniser must be reset before it can follow a new finger, since
 * touchesBegan ignores touches while one is followed. The free functions at the end keep each
 * view's recognisers in a list attached to the view.
 */
#include "platform/ui/GestureRecognizer.h"

#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Window points a tap may drift, and a pan must exceed, measured as a straight-line distance from
// where the finger went down.
constexpr double movementAllowance = 10;
constexpr double swipeMinimumDistance = 50;
constexpr const char* recognizersKey = "platform.gestureRecognizers";

using RecognizerList = std::vector<std::shared_ptr<GestureRecognizer>>;

// Euclidean length of the vector between the two points.
double distance(const Point& from, const Point& to)
{
    return std::hypot(to.x - from.x, to.y - from.y);
}

} // namespace

void GestureRecognizer::addTarget(Weakable& target, Action action)
{
    // Only a weak reference is kept, so an action whose target has gone is skipped rather than
    // called.
    m_actions.push_back({WeakPtr<Weakable>(&target), std::move(action)});
}

Point GestureRecognizer::locationInView(const View* view) const
{
    if (!m_touch)
        return {};
    return m_touch->locationInView(view);
}

bool GestureRecognizer::isActive() const
{
    // Recognized is the same value as Ended, so a tap that has just been recognised counts as
    // active.
    return m_state == GestureRecognizerState::Began || m_state == GestureRecognizerState::Changed ||
           m_state == GestureRecognizerState::Ended;
}

void GestureRecognizer::touchesBegan(const Touches& touches)
{
    // Later fingers of the gesture are not followed.
    if (m_touch || touches.empty())
        return;
    m_touch = touches.front();
    touchBegan(*m_touch);
}

const Touch* GestureRecognizer::followedTouch(const Touches& touches) const
{
    // Touches are matched by identity, since the window passes the same Touch objects for each
    // event of a finger.
    auto found = std::find(touches.begin(), touches.end(), m_touch);
    return found == touches.end() ? nullptr : *found;
}

void GestureRecognizer::touchesMoved(const Touches& touches)
{
    if (auto* touch = followedTouch(touches))
        touchMoved(*touch);
}

void GestureRecognizer::touchesEnded(const Touches& touches)
{
    if (auto* touch = followedTouch(touches))
        touchEnded(*touch);
}

void GestureRecognizer::touchesCancelled(const Touches& touches)
{
    if (auto* touch = followedTouch(touches))
        touchCancelled(*touch);
}

void GestureRecognizer::touchBegan(const Touch& touch)
{
    m_touch = &touch;
    m_beganLocation = touch.locationInWindow();
}

void GestureRecognizer::touchCancelled(const Touch&)
{
    // A gesture already under way reports Cancelled to its actions; one still Possible only fails,
    // and in any other state fail() changes nothing.
    if (m_state == GestureRecognizerState::Began || m_state == GestureRecognizerState::Changed)
        setState(GestureRecognizerState::Cancelled);
    else
        fail();
}

void GestureRecognizer::fail()
{
    // Only a recogniser that has not yet begun can fail, so a recognised or ended one keeps its
    // state.
    if (m_state == GestureRecognizerState::Possible)
        m_state = GestureRecognizerState::Failed;
}

void GestureRecognizer::reset()
{
    m_state = GestureRecognizerState::Possible;
    // Clearing the followed touch is what lets touchesBegan accept the next finger.
    m_touch = nullptr;
}

void GestureRecognizer::setState(GestureRecognizerState state)
{
    // The veto is asked only when leaving Possible; a rejected recogniser fails without running
    // any action.
    if (m_state == GestureRecognizerState::Possible && state != GestureRecognizerState::Failed &&
        m_shouldBegin && !m_shouldBegin(*this)) {
        m_state = GestureRecognizerState::Failed;
        return;
    }
    m_state = state;
    // Failed and Possible are never reported to actions; Began, Changed, Ended and Cancelled are.
    if (state == GestureRecognizerState::Failed || state == GestureRecognizerState::Possible)
        return;
    // An action may remove this recogniser or add targets: run a copy.
    auto actions = m_actions;
    for (auto& entry : actions) {
        if (entry.target && entry.action)
            entry.action(*this);
    }
}

void TapGestureRecognizer::touchMoved(const Touch& touch)
{
    // For example, a drift of (6, 8) is exactly 10 and still allowed, but (8, 7), about 10.6,
    // fails the tap.
    if (state() == GestureRecognizerState::Possible &&
        distance(beganLocation(), touch.locationInWindow()) > movementAllowance)
        fail();
}

void TapGestureRecognizer::touchEnded(const Touch&)
{
    // A tap reports one change, straight to Recognized (Ended), with no Began.
    if (state() == GestureRecognizerState::Possible)
        setState(GestureRecognizerState::Recognized);
}

void PanGestureRecognizer::touchBegan(const Touch& touch)
{
    GestureRecognizer::touchBegan(touch);
    m_start = touch.locationInWindow();
    m_last = m_start;
    m_lastTimestamp = touch.timestamp();
    m_velocity = {};
}

void PanGestureRecognizer::touchMoved(const Touch& touch)
{
    Point location = touch.locationInWindow();
    // Velocity is the last step over its elapsed time: moving from (0, 0) to (30, 40) in 0.1 s
    // gives (300, 400). When two events share a timestamp, the previous velocity is kept.
    double elapsed = touch.timestamp() - m_lastTimestamp;
    if (elapsed > 0)
        m_velocity = {(location.x - m_last.x) / elapsed, (location.y - m_last.y) / elapsed};
    m_last = location;
    m_lastTimestamp = touch.timestamp();
    if (state() == GestureRecognizerState::Possible) {
        // Crossing the allowance reports Began, and the next movement reports Changed, so Began is
        // always a separate report.
        if (distance(m_start, location) > movementAllowance)
            setState(GestureRecognizerState::Began);
        return;
    }
    if (state() == GestureRecognizerState::Began || state() == GestureRecognizerState::Changed)
        setState(GestureRecognizerState::Changed);
}

void PanGestureRecognizer::touchEnded(const Touch& touch)
{
    // The lift point becomes the final translation before Ended is reported.
    m_last = touch.locationInWindow();
    if (state() == GestureRecognizerState::Began || state() == GestureRecognizerState::Changed)
        setState(GestureRecognizerState::Ended);
    else
        fail();
}

void PanGestureRecognizer::touchCancelled(const Touch& touch)
{
    GestureRecognizer::touchCancelled(touch);
}

void PanGestureRecognizer::reset()
{
    GestureRecognizer::reset();
    // The start and last points stay as they are; touchBegan sets them again for the next gesture.
    m_velocity = {};
}

Point PanGestureRecognizer::translationInView(const View* view) const
{
    // Window-space movement mapped into the view as a vector, so its translation does not count.
    if (!view)
        return {m_last.x - m_start.x, m_last.y - m_start.y};
    // Both ends are converted from window coordinates, and only their difference is returned.
    Point from = view->convertPointFromView(m_start, nullptr);
    Point to = view->convertPointFromView(m_last, nullptr);
    return {to.x - from.x, to.y - from.y};
}

void PanGestureRecognizer::setTranslation(const Point& translation, const View*)
{
    // Moves the start point so that translationInView (with no view) returns the given value from
    // the current position.
    m_start = {m_last.x - translation.x, m_last.y - translation.y};
}

Point PanGestureRecognizer::velocityInView(const View*) const
{
    return m_velocity;
}

void SwipeGestureRecognizer::touchEnded(const Touch& touch)
{
    if (state() != GestureRecognizerState::Possible)
        return;
    // Only the net displacement between touch-down and lift counts; the path in between is
    // ignored.
    double dx = touch.locationInWindow().x - beganLocation().x;
    double dy = touch.locationInWindow().y - beganLocation().y;
    unsigned stroke = 0;
    // The larger axis must reach 50 points and strictly dominate. For example, dx = -60 and dy =
    // 20 is Left, while equal magnitudes leave stroke at 0, which matches no mask and fails.
    if (std::abs(dx) >= swipeMinimumDistance && std::abs(dx) > std::abs(dy))
        stroke = static_cast<unsigned>(dx > 0 ? SwipeGestureRecognizerDirection::Right
                                              : SwipeGestureRecognizerDirection::Left);
    else if (std::abs(dy) >= swipeMinimumDistance && std::abs(dy) > std::abs(dx))
        stroke = static_cast<unsigned>(dy > 0 ? SwipeGestureRecognizerDirection::Down
                                              : SwipeGestureRecognizerDirection::Up);
    // The mask may allow several directions; the swipe succeeds if the detected bit is among them.
    if (stroke & m_direction)
        setState(GestureRecognizerState::Recognized);
    else
        fail();
}

void addGestureRecognizer(View& view, std::shared_ptr<GestureRecognizer> recognizer)
{
    // A null recogniser is ignored.
    if (!recognizer)
        return;
    auto list = view.attachedObject<RecognizerList>(recognizersKey);
    if (!list) {
        // The list is created on first use and kept on the view under the shared key.
        list = std::make_shared<RecognizerList>();
        view.setAttachedObject(recognizersKey, list);
    }
    // Adding a recogniser the view already has changes nothing.
    if (std::find(list->begin(), list->end(), recognizer) != list->end())
        return;
    // The recogniser keeps only a weak link to its view, while the view's list keeps the
    // recogniser alive.
    recognizer->m_view = WeakPtr<View>(&view);
    list->push_back(std::move(recognizer));
}

void removeGestureRecognizer(View& view, GestureRecognizer& recognizer)
{
    auto list = view.attachedObject<RecognizerList>(recognizersKey);
    if (!list)
        return;
    // Entries are matched by identity; removing a recogniser the view does not have leaves the
    // list unchanged.
    std::erase_if(*list, [&recognizer](auto& entry) { return entry.get() == &recognizer; });
}

std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers(const View& view)
{
    auto list = view.attachedObject<RecognizerList>(recognizersKey);
    // Returns a copy, so callers can iterate it while recognisers are added or removed.
    return list ? *list : RecognizerList{};
}

} // namespace platform
