#pragma once

// A participant of a slot's full-screen session (DVAIntermission): whatever covers the app on behalf
// of an ad (the SDK's full-screen controllers, foreign controllers through an overlay proxy, alerts).
// It joins the session as it takes the screen, keeps the session alive while it takes part, and tells
// it when it starts and finishes giving the screen back. Sessions hold participants weakly, so a
// participant is also a platform::Weakable. Main thread only.

#include <functional>
#include <memory>

namespace platform {
class ViewController;
}

namespace ads {

class DVAIntermission;

class DVAIntermitting {
public:
    using Completion = std::function<void()>;

    // Puts the participant on screen over `controller` and runs the completion once it shows. Without
    // a controller nothing is shown and the completion never runs.
    virtual void presentFromViewController(platform::ViewController* controller, Completion completion) = 0;
    // Whether the session closes this participant when the app comes back from the background.
    virtual bool shouldDismissOnApplicationEnteringForeground() = 0;
    // Takes the participant off screen; the completion (which may be empty) runs once it is gone.
    virtual void relinquishScreenWithCompletion(Completion completion) = 0;
    // The session it takes part in; null while it is off screen.
    virtual const std::shared_ptr<DVAIntermission>& intermission() const = 0;
    // Told when the app comes back from the background while the participant is on screen.
    virtual void didReturnToApplication() {}
    // Whether the participant shows the slot's own ad, moved out of its place (an expanded or resized
    // banner): the ad stays on screen through it, and viewable.
    virtual bool keepsSlotAdOnScreen() const { return false; }

protected:
    ~DVAIntermitting() = default;
};

} // namespace ads
