#pragma once

// Puts a full-screen controller on screen and takes it off again: modally, or as a transparent layer
// in the app's window. A controller holds its presenter strongly and is the presenter's weak
// presented controller. Main thread only.

#include <functional>

namespace platform {
class ViewController;
}

namespace ads {

class DVAViewController;

class DVAOverlayPresenting {
public:
    using Completion = std::function<void()>;

    virtual ~DVAOverlayPresenting() = default;

    // Shows the presented controller from `controller`; the completion runs once it is shown.
    virtual void presentFromViewController(platform::ViewController& controller, Completion completion) = 0;
    // The controller that presents further controllers on the presented one's behalf.
    virtual platform::ViewController* presentationViewController() = 0;
    // Takes the presented controller off screen; the handler (which may be empty) runs once it is gone.
    virtual void dismissWithCompletionHandler(Completion handler) = 0;
    // Re-evaluates the orientations the presented controller supports.
    virtual void setNeedsUpdateOrientation() = 0;
    virtual DVAViewController* presentedViewController() const = 0;
    virtual void setPresentedViewController(DVAViewController* controller) = 0;
    // NO makes a presentation do nothing.
    virtual bool isReadyToPresent() = 0;
};

} // namespace ads
