/*
 * Keeps a slider's value inside its range and draws it as a grey track, a tinted fill up to the
 * thumb's centre and a white round thumb.
 */
#include "platform/ui/Slider.h"

#include "platform/runloop/MainThread.h"
#include "platform/ui/GraphicsContext.h"

#include <algorithm>

namespace platform {

Slider::Slider()
    : Slider(Rect(0, 0, 118, 31))
{
}

Slider::Slider(const Rect& frame)
    : Control(frame)
{
}

void Slider::setValue(float value)
{
    MAIN_THREAD_ONLY();
    value = std::clamp(value, m_minimumValue, m_maximumValue);
    if (m_value == value)
        return;
    m_value = value;
    setNeedsDisplay();
}

void Slider::setRange(float minimumValue, float maximumValue)
{
    MAIN_THREAD_ONLY();
    // Written as a negation so that a NaN end, which compares false, is refused along with a
    // crossed range.
    if (!(minimumValue <= maximumValue))
        return;
    m_minimumValue = minimumValue;
    m_maximumValue = maximumValue;
    m_value = std::clamp(m_value, m_minimumValue, m_maximumValue);
    setNeedsDisplay();
}

void Slider::drawRect(const Rect&, GraphicsContext& context)
{
    Rect box = bounds();
    double thumb = std::min(box.height(), 28.0);
    double span = m_maximumValue - m_minimumValue;
    // An empty range, where minimum equals maximum, pins the thumb to the left end.
    double fraction = span > 0 ? (m_value - m_minimumValue) / span : 0;
    // The thumb travels the width less its own size; width 118, height 31 gives a 28-point thumb,
    // and value 0.5 of 0 to 1 puts its left edge at minX + 45.
    double thumbX = box.minX() + fraction * std::max(0.0, box.width() - thumb);
    Rect track { box.minX(), box.midY() - 1, box.width(), 2 };
    context.fillRoundedRect(track, 1, Color::fromWhite(0.72));
    // The tinted fill runs from the track's left end to the thumb's centre.
    context.fillRoundedRect({ track.x(), track.y(), thumbX + thumb / 2 - box.minX(), track.height() }, 1, tintColor());
    context.fillEllipse({ thumbX, box.midY() - thumb / 2, thumb, thumb }, Color::whiteColor());
}

}
