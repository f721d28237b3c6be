/*
 * Tracks enabled, selected and highlighted flags and turns a touch sequence into control events.
 * touchesBegan starts tracking, touchesMoved reports drags and enter/exit crossings, and
 * touchesEnded or touchesCancelled stops tracking. Each step updates the highlight and then calls
 * sendActionsForControlEvents, which runs the matching target actions.
 */
#include "platform/ui/Control.h"

#include "platform/runloop/MainThread.h"
#include "platform/ui/Touch.h"

#include <algorithm>

namespace platform {

Control::Control() = default;

Control::Control(const Rect& frame) : View(frame) {}

ControlState Control::state() const
{
    uint32_t state = 0;
    // The flags combine bitwise; a disabled, selected control gives 2 | 4 = 6.
    if (m_highlighted)
        state |= uint32_t(ControlState::Highlighted);
    if (!m_enabled)
        state |= uint32_t(ControlState::Disabled);
    if (m_selected)
        state |= uint32_t(ControlState::Selected);
    return ControlState(state);
}

void Control::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    // The highlight is cleared directly rather than through setHighlighted, so disabling fires
    // stateDidChange only once.
    if (!enabled)
        m_highlighted = false;
    stateDidChange();
    setNeedsDisplay();
}

void Control::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    stateDidChange();
    setNeedsDisplay();
}

void Control::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    stateDidChange();
    setNeedsDisplay();
}

void Control::addTarget(Weakable& target, Action action, ControlEvents events)
{
    MAIN_THREAD_ONLY();
    // An empty action or no events would never run, so nothing is stored.
    if (!action || events == ControlEvents::None)
        return;
    // The raw address is kept beside the weak pointer so removeTarget can still match a target
    // after it is destroyed.
    m_actions.push_back({WeakPtr<Weakable>(target), &target, std::move(action), events});
}

void Control::removeTarget(const Weakable& target, ControlEvents events)
{
    MAIN_THREAD_ONLY();
    // Only the given bits are cleared. An entry for TouchDown | TouchUpInside that loses TouchDown
    // keeps TouchUpInside, and an entry left with no events is erased.
    for (auto& entry : m_actions) {
        if (entry.targetIdentity == &target)
            entry.events = ControlEvents(uint32_t(entry.events) & ~uint32_t(events));
    }
    std::erase_if(m_actions, [](const TargetAction& entry) { return entry.events == ControlEvents::None; });
}

void Control::removeAllTargets()
{
    m_actions.clear();
}

bool Control::hasActionsForControlEvents(ControlEvents events) const
{
    return std::any_of(m_actions.begin(), m_actions.end(), [&](const TargetAction& entry) {
        // An entry whose target has died does not count.
        return hasFlag(entry.events, events) && entry.target;
    });
}

void Control::sendActionsForControlEvents(ControlEvents events)
{
    MAIN_THREAD_ONLY();
    // An action may remove targets or destroy this control (a button that closes its screen):
    // work on a copy, and stop if the control goes away.
    std::vector<TargetAction> actions = m_actions;
    WeakPtr<Control> self(this);
    for (auto& entry : actions) {
        if (!hasFlag(entry.events, events) || !entry.target)
            continue;
        // The loop walks the copy, so an action removed by an earlier action in the same pass
        // still runs.
        entry.action(*this);
        if (!self)
            return;
    }
    // Dead targets are pruned only after a full pass. Entries added during the pass stay.
    std::erase_if(m_actions, [](const TargetAction& entry) { return !entry.target; });
}

bool Control::touchIsInside(const Touch& touch) const
{
    return pointInside(touch.locationInView(this));
}

void Control::touchesBegan(const std::vector<Touch*>& touches)
{
    if (!m_enabled || touches.empty())
        return;
    m_tracking = true;
    m_touchWasInside = true;
    setHighlighted(true);
    // Only the first touch is read. A tap count above 1 adds TouchDownRepeat to TouchDown.
    sendActionsForControlEvents(touches.front()->tapCount() > 1
                                    ? ControlEvents::TouchDown | ControlEvents::TouchDownRepeat
                                    : ControlEvents::TouchDown);
}

void Control::touchesMoved(const std::vector<Touch*>& touches)
{
    if (!m_tracking || touches.empty())
        return;
    bool inside = touchIsInside(*touches.front());
    ControlEvents events = inside ? ControlEvents::TouchDragInside : ControlEvents::TouchDragOutside;
    // Enter and exit are sent only when the touch crosses the bounds. Moving out gives
    // TouchDragOutside | TouchDragExit.
    if (inside != m_touchWasInside)
        events = events | (inside ? ControlEvents::TouchDragEnter : ControlEvents::TouchDragExit);
    m_touchWasInside = inside;
    setHighlighted(inside);
    sendActionsForControlEvents(events);
}

void Control::touchesEnded(const std::vector<Touch*>& touches)
{
    if (!m_tracking || touches.empty())
        return;
    // Inside or outside is decided from the final location, not from m_touchWasInside.
    bool inside = touchIsInside(*touches.front());
    m_tracking = false;
    setHighlighted(false);
    sendActionsForControlEvents(inside ? ControlEvents::TouchUpInside : ControlEvents::TouchUpOutside);
}

void Control::touchesCancelled(const std::vector<Touch*>&)
{
    if (!m_tracking)
        return;
    m_tracking = false;
    setHighlighted(false);
    sendActionsForControlEvents(ControlEvents::TouchCancel);
}

} // namespace platform
