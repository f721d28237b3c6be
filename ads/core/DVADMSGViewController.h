#pragma once

// What the dmsg handlers need of the full-screen controller that shows an ad. The formats library's
// full-screen controllers implement these beside being platform view controllers; a handler asks the
// ad view's controller whether it is one (a dynamic cast) and leaves any other controller alone. Main
// thread only.

#include <functional>

namespace ads {

// Any full-screen controller of the SDK.
class DVADMSGViewController {
public:
    // Gives the screen back: the full-screen session ends and the controller goes.
    virtual void relinquishScreenWithCompletion(std::function<void()> completion) = 0;

protected:
    ~DVADMSGViewController() = default;
};

// The controller of a full-screen ad app (interstitials, expanded and web-app overlays).
class DVADMSGAdAppViewController {
public:
    virtual void setUseCustomClose(bool useCustomClose) = 0;
    // Interface-orientation mask (portrait 2, upside down 4, landscape right 8, left 16); 0 for none.
    virtual unsigned adOrientations() const = 0;
    virtual void setAdOrientations(unsigned mask) = 0;
    virtual void setAdOrientationsOverridesLockedOrientation(bool overrides) = 0;
    virtual void setOrientationUpdateAnimationDuration(double seconds) = 0;
    // Whether the controller's view is in a view tree yet.
    virtual bool isViewInViewTree() const = 0;
    // A transparent overlay presenter, or the controller's default one.
    virtual void setUsesTransparentOverlayPresenter(bool transparent) = 0;

protected:
    ~DVADMSGAdAppViewController() = default;
};

} // namespace ads
