// The base of views that turn touches into actions (buttons, switches, text fields, search bars):
// enabled, selected and highlighted states, and target-action for control events. A target is held
// weakly: once it is destroyed its actions no longer run. Owned like any view; main thread only.
#pragma once

#include "platform/ui/View.h"

#include <cstdint>
#include <functional>

namespace platform {

// The platform's bits (touch up inside is 64).
enum class ControlEvents : uint32_t {
    None = 0,
    TouchDown = 1 << 0,
    TouchDownRepeat = 1 << 1,
    TouchDragInside = 1 << 2,
    TouchDragOutside = 1 << 3,
    TouchDragEnter = 1 << 4,
    TouchDragExit = 1 << 5,
    TouchUpInside = 1 << 6,
    TouchUpOutside = 1 << 7,
    TouchCancel = 1 << 8,
    ValueChanged = 1 << 12,
    EditingDidBegin = 1 << 16,
    EditingChanged = 1 << 17,
    EditingDidEnd = 1 << 18,
    EditingDidEndOnExit = 1 << 19,
    AllTouchEvents = 0x00000FFF,
    AllEvents = 0xFFFFFFFF,
};
constexpr ControlEvents operator|(ControlEvents a, ControlEvents b)
{
    return ControlEvents(uint32_t(a) | uint32_t(b));
}
constexpr bool hasFlag(ControlEvents set, ControlEvents flag)
{
    return (uint32_t(set) & uint32_t(flag)) != 0;
}

// The platform's bits; a state is a combination, Normal is none of them.
enum class ControlState : uint32_t {
    Normal = 0,
    Highlighted = 1 << 0,
    Disabled = 1 << 1,
    Selected = 1 << 2,
};
constexpr ControlState operator|(ControlState a, ControlState b)
{
    return ControlState(uint32_t(a) | uint32_t(b));
}

class Control : public View {
public:
    using Action = std::function<void(Control& sender)>;

    Control();
    explicit Control(const Rect& frame);

    std::string_view className() const override { return "Control"; }

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool);
    bool isSelected() const { return m_selected; }
    void setSelected(bool);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool);
    bool isTracking() const { return m_tracking; }
    ControlState state() const;

    // Runs the action for any of the events while the target lives. Adding the same target for
    // more events adds another action; removeTarget drops a target's actions for the events.
    void addTarget(Weakable& target, Action, ControlEvents);
    void removeTarget(const Weakable& target, ControlEvents = ControlEvents::AllEvents);
    void removeAllTargets();
    bool hasActionsForControlEvents(ControlEvents) const;
    // Runs the actions registered for the events, in the order they were added.
    void sendActionsForControlEvents(ControlEvents);

    void touchesBegan(const std::vector<Touch*>&) override;
    void touchesMoved(const std::vector<Touch*>&) override;
    void touchesEnded(const std::vector<Touch*>&) override;
    void touchesCancelled(const std::vector<Touch*>&) override;

protected:
    // A state changed (enabled, selected, highlighted); subclasses restyle.
    virtual void stateDidChange() {}

private:
    struct TargetAction {
        WeakPtr<Weakable> target;
        const Weakable* targetIdentity;
        Action action;
        ControlEvents events;
    };

    bool touchIsInside(const Touch&) const;

    std::vector<TargetAction> m_actions;
    bool m_enabled{true};
    bool m_selected{false};
    bool m_highlighted{false};
    bool m_tracking{false};
    bool m_touchWasInside{false};
};

} // namespace platform
