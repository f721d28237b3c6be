/*
 * Implements the switch control. drawRect paints a pill-shaped track, coloured by the on state and
 * optional tint, with a white knob on the on or off side. Setters only redraw. A tap that ends
 * inside flips the state, lets Control finish the touch, then sends ValueChanged.
 */
#include "platform/ui/Switch.h"

#include "platform/runloop/MainThread.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Touch.h"

namespace platform {

// 51 × 31 matches intrinsicContentSize.
Switch::Switch() : Switch(Rect(0, 0, 51, 31)) {}

Switch::Switch(const Rect& frame) : Control(frame) {}

void Switch::setOn(bool on)
{
    MAIN_THREAD_ONLY();
    if (m_on == on)
        return;
    m_on = on;
    setNeedsDisplay();
}

void Switch::setOnTintColor(std::optional<Color> color)
{
    if (m_onTintColor == color)
        return;
    m_onTintColor = color;
    setNeedsDisplay();
}

void Switch::drawRect(const Rect&, GraphicsContext& context)
{
    Rect track = bounds();
    // On uses the tint or a default green; off uses 0.9 white. Disabled halves the alpha.
    Color trackColor = m_on ? m_onTintColor.value_or(Color::fromRGB255(76, 217, 100)) : Color::fromWhite(0.9);
    if (!isEnabled())
        trackColor = trackColor.withAlphaComponent(0.5);
    context.fillRoundedRect(track, track.height() / 2, trackColor);
    double knob = track.height() - 4;
    // The knob is inset 2 points. At 51 × 31 it is 27 wide, so on gives x = 51 − 2 − 27 = 22 and
    // off gives x = 2.
    double x = m_on ? track.maxX() - 2 - knob : track.minX() + 2;
    context.fillEllipse({x, track.minY() + 2, knob, knob}, Color::whiteColor());
}

void Switch::touchesEnded(const std::vector<Touch*>& touches)
{
    // Worked out before the base call, so the flipped state is set before the touch-up actions
    // run.
    bool tappedInside =
        isTracking() && !touches.empty() && pointInside(touches.front()->locationInView(this));
    if (tappedInside) {
        m_on = !m_on;
        setNeedsDisplay();
    }
    // The touch-up actions may destroy the switch.
    WeakPtr<Switch> self(this);
    Control::touchesEnded(touches);
    // ValueChanged follows the touch-up actions, and only if the switch outlived them.
    if (tappedInside && self)
        sendActionsForControlEvents(ControlEvents::ValueChanged);
}

} // namespace platform
