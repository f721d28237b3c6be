/*
 * Holds one touch's window position, previous position, timestamp and phase. A conversion to a
 * view goes through that view's convertPointFromView with a null source, from root coordinates.
 * update moves the current location into the previous one before taking the new one.
 */
#include "platform/ui/Touch.h"

#include "platform/ui/View.h"

namespace platform {

Touch::Touch(View* view, Point locationInWindow, double timestamp, int tapCount)
    : m_view(view), m_location(locationInWindow), m_previousLocation(locationInWindow),
      m_timestamp(timestamp), m_tapCount(tapCount)
{
}

Point Touch::locationInView(const View* view) const
{
    return view ? view->convertPointFromView(m_location, nullptr) : m_location;
}

Point Touch::previousLocationInView(const View* view) const
{
    return view ? view->convertPointFromView(m_previousLocation, nullptr) : m_previousLocation;
}

void Touch::update(TouchPhase phase, Point locationInWindow, double timestamp)
{
    m_phase = phase;
    m_previousLocation = m_location;
    m_location = locationInWindow;
    m_timestamp = timestamp;
}

} // namespace platform
