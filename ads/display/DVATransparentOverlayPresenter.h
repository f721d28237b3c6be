#pragma once

// Shows a full-screen controller's view as a transparent layer in the app's window rather than as a
// modal screen: the view sits in a crop view the size of the application frame, inside a square pivot
// view that follows the status bar's orientation; touches outside the controller's own views reach
// the app below. The layer slides up in and fades out. The controller gives the screen back when its
// slot's view leaves the window.
//
// Owned by the controller it shows, which it holds weakly; it owns its pivot view (with the crop view
// in it) except while the window holds it. Main thread only.

#include "ads/display/DVAOverlayPresenting.h"
#include "ads/display/DVAUnclickableView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/ui/Device.h"

#include <memory>

namespace ads {

class DVATransparentOverlayPresenter : public platform::Weakable, public DVAOverlayPresenting {
public:
    DVATransparentOverlayPresenter();
    ~DVATransparentOverlayPresenter() override;

    // DVAOverlayPresenting. Shown in the window of `controller`'s view, else in the app's main window.
    void presentFromViewController(platform::ViewController& controller, Completion completion) override;
    // The topmost controller presented in the window that shows the overlay.
    platform::ViewController* presentationViewController() override;
    void dismissWithCompletionHandler(Completion handler) override;
    void setNeedsUpdateOrientation() override {}
    DVAViewController* presentedViewController() const override { return m_presentedViewController.get(); }
    void setPresentedViewController(DVAViewController* controller) override
    {
        m_presentedViewController = controller;
    }
    bool isReadyToPresent() override { return presentedViewController() != nullptr; }

    static platform::Rect frameWithSizeCenteredInFrame(const platform::Size& size,
                                                       const platform::Rect& frame);
    // The pivot's turn for an orientation: none on the systems that turn windows themselves.
    platform::AffineTransform transformForOrientation(platform::InterfaceOrientation orientation) const;
    // The application frame's size centred in the pivot view.
    platform::Rect pivotedApplicationFrameForOrientation(platform::InterfaceOrientation orientation) const;

    virtual void composeTransparentInterstitialViewsForPresentation();
    void animateTransparentInterstitialPresentationWithCompletionHandler(Completion completion);
    virtual void updateTransparentInterstitialOrientation();

    // Null once a window that held them has gone.
    DVAUnclickableView* pivotView() const { return m_pivotView.get(); }
    DVAUnclickableView* cropView() const { return m_cropView.get(); }

private:
    std::unique_ptr<DVAUnclickableView> m_ownedPivotView;
    platform::WeakPtr<DVAUnclickableView> m_pivotView;
    platform::WeakPtr<DVAUnclickableView> m_cropView;
    platform::WeakPtr<DVAViewController> m_presentedViewController;
    std::unique_ptr<platform::ObserverToken> m_orientationChangeListener;
    std::unique_ptr<platform::ObserverToken> m_placementDisappearanceObserver;
};

} // namespace ads
