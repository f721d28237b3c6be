#pragma once

// The base of every controller the SDK shows full screen (the full-screen ad controllers, the in-app
// browser). It does not put itself on screen: its presenter does (modal unless told otherwise). While
// on screen it takes part in its slot's full-screen session and keeps itself alive, so that nothing
// else has to own it; it gives the screen back on request, or when the app returns from the
// background, and records its dismissal in the ad's statistics when it goes.
//
// Shared-owned: make it (and every subclass) with std::make_shared; while on screen it holds itself,
// until its dismissal has finished. Holds its slot weakly and its presenter strongly (the presenter
// holds it weakly). Main thread only.

#include "ads/display/DVAIntermitting.h"
#include "ads/display/DVAOverlayPresenting.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"

#include <memory>

namespace ads {

class DVASlot;

class DVAViewController : public platform::ViewController,
                          public DVAIntermitting,
                          public std::enable_shared_from_this<DVAViewController> {
public:
    using Completion = DVAIntermitting::Completion;

    DVAViewController();
    ~DVAViewController() override;
    std::string_view className() const override { return "DVAViewController"; }

    std::shared_ptr<DVASlot> slot() const { return m_slot.lock(); }
    void setSlot(const std::shared_ptr<DVASlot>& slot) { m_slot = slot; }

    // All four orientations at first.
    unsigned supportedInterfaceOrientations() const { return m_supportedInterfaceOrientations; }
    // An empty mask is ignored.
    void setSupportedOrientations(unsigned mask);
    void setSupportedInterfaceOrientations(unsigned mask) { m_supportedInterfaceOrientations = mask; }

    DVAOverlayPresenting* presenter() const { return m_presenter.get(); }
    // Also makes this controller the presenter's presented controller.
    void setPresenter(std::shared_ptr<DVAOverlayPresenting> presenter);

    // Kept for subclasses: whether the controller's view has appeared.
    bool viewHasAppeared() const { return m_viewHasAppeared; }
    void setViewHasAppeared(bool appeared) { m_viewHasAppeared = appeared; }

    // Runs once, when the dismissal finishes or, failing that, when the controller goes.
    void setDismissalCompletion(Completion completion) { m_dismissalCompletion = std::move(completion); }

    virtual bool prefersStatusBarHidden() const { return true; }
    virtual bool shouldAutorotate() const { return true; }
    // The interface orientation the controller's view now shows; subclasses lay out for it.
    virtual void viewChangedToOrientation(platform::InterfaceOrientation) {}

    // DVAIntermitting.
    void presentFromViewController(platform::ViewController* controller, Completion completion) override;
    // Yes, unless the controller shows an alert.
    bool shouldDismissOnApplicationEnteringForeground() override;
    void relinquishScreenWithCompletion(Completion completion) override;
    const std::shared_ptr<DVAIntermission>& intermission() const override { return m_intermission; }

    // Presentations and dismissals go through the presenter's presentation controller when that is
    // another controller (a transparent overlay has no place among the app's presentations).
    void presentViewController(std::shared_ptr<platform::ViewController> controller, bool animated,
                               Completion completion = {}) override;
    void dismissViewControllerAnimated(bool animated, Completion completion = {}) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

protected:
    // The presenter has shown the controller.
    virtual void finishAppearing();
    // The controller is off screen: it leaves the session, stops holding itself and runs the
    // dismissal completion. A second run does nothing.
    virtual void finishDismissal();

private:
    void addToCurrentIntermission();
    platform::ViewController* forwardingPresentationViewController();
    void recordDismissal();

    bool m_viewHasAppeared{false};
    std::shared_ptr<DVAIntermission> m_intermission;
    unsigned m_supportedInterfaceOrientations{platform::InterfaceOrientationMaskAll};
    std::weak_ptr<DVASlot> m_slot;
    std::shared_ptr<DVAViewController> m_retainCycle;
    std::shared_ptr<DVAOverlayPresenting> m_presenter;
    Completion m_dismissalCompletion;
};

} // namespace ads
