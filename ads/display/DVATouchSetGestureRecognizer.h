#pragma once

// A gesture recogniser that hears the touches of each event as one set, as the debug gestures count
// fingers. The platform window delivers one touch at a time: each reaches the set methods as a set of
// one. Main thread only.

#include "platform/ui/GestureRecognizer.h"

#include <vector>

namespace platform {
class Touch;
}

namespace ads {

class DVATouchSetGestureRecognizer : public platform::GestureRecognizer {
public:
    using Touches = std::vector<const platform::Touch*>;

    virtual void touchesBegan(const Touches& touches) = 0;
    virtual void touchesMoved(const Touches& touches) = 0;
    virtual void touchesEnded(const Touches& touches) = 0;
    virtual void touchesCancelled(const Touches& touches) = 0;

    void touchBegan(const platform::Touch& touch) final
    {
        platform::GestureRecognizer::touchBegan(touch);
        touchesBegan({&touch});
    }
    void touchMoved(const platform::Touch& touch) final { touchesMoved({&touch}); }
    void touchEnded(const platform::Touch& touch) final { touchesEnded({&touch}); }
    void touchCancelled(const platform::Touch& touch) final { touchesCancelled({&touch}); }
};

} // namespace ads
