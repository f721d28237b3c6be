#pragma once

// The default presenter of a full-screen controller: an ordinary animated modal presentation over the
// given controller. It hides the status bar (again after each return from the background) and turns a
// full-screen ad controller to the orientations its ad asks for: by letting the platform rotate, or,
// by default, by turning the controller's view itself.
//
// Owned by the controller it presents, which it holds weakly. Main thread only.

#include "ads/display/DVAOverlayPresenting.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/WeakPtr.h"

#include <memory>

namespace ads {

class DVAModalOverlayPresenter final : public platform::Weakable, public DVAOverlayPresenting {
public:
    DVAModalOverlayPresenter();
    ~DVAModalOverlayPresenter() override;

    // DVAOverlayPresenting. A presentation the platform refuses gives the screen back at once.
    void presentFromViewController(platform::ViewController& controller, Completion completion) override;
    // The presented controller itself.
    platform::ViewController* presentationViewController() override;
    // Without the platform showing the controller any more, the handler runs at once.
    void dismissWithCompletionHandler(Completion handler) override;
    // Acts only for a full-screen ad controller on screen whose ad asks for orientations.
    void setNeedsUpdateOrientation() override;
    DVAViewController* presentedViewController() const override;
    void setPresentedViewController(DVAViewController* controller) override;
    // While the presented controller lives.
    bool isReadyToPresent() override { return presentedViewController() != nullptr; }

    // Lets the platform rotate to the ad's orientations, by showing and at once dismissing an
    // invisible controller that supports only them.
    void updateViewControllerOrientation(DVAViewController& controller);
    // Turns the controller's view to the ad's orientations by a transform.
    void forceUpdateViewControllerOrientation(DVAViewController& controller);
    void appDidEnterForeground() { hideStatusBar(); }
    // Only for a full-screen presentation; the session hears that the status bar changes.
    void hideStatusBar();

private:
    platform::WeakPtr<DVAViewController> m_presentedViewController;
    std::unique_ptr<platform::ObserverToken> m_appForegroundObserver;
};

} // namespace ads
