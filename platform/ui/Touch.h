// One finger (or the pointer) on the screen during one gesture: where it is in the window, where it
// was, its phase and the view it began in. Made and updated by the window host, handed to views'
// touch handlers by reference. Main thread only.
#pragma once

#include "platform/foundation/Geometry.h"
#include "platform/foundation/WeakPtr.h"

namespace platform {

class View;

enum class TouchPhase {
    Began,
    Moved,
    Stationary,
    Ended,
    Cancelled,
};

class Touch {
public:
    Touch(View* view, Point locationInWindow, double timestamp, int tapCount = 1);

    View* view() const { return m_view.get(); }
    TouchPhase phase() const { return m_phase; }
    int tapCount() const { return m_tapCount; }
    double timestamp() const { return m_timestamp; }

    // In the coordinates of the given view; null means the window (the root of the touched view).
    Point locationInView(const View*) const;
    Point previousLocationInView(const View*) const;
    const Point& locationInWindow() const { return m_location; }

    // The window host moves the touch along as events arrive.
    void update(TouchPhase, Point locationInWindow, double timestamp);

private:
    WeakPtr<View> m_view;
    Point m_location;
    Point m_previousLocation;
    TouchPhase m_phase{TouchPhase::Began};
    double m_timestamp{0};
    int m_tapCount{1};
};

} // namespace platform
