/*
 * Presents a view controller as a see-through overlay in a window, sliding it in from off screen
 * and fading it out on dismissal. A square pivot view, owned by the presenter while idle, moves
 * into the window on presentation; the crop view inside it, sized to the application frame, holds
 * the controller's view. On systems that do not turn windows themselves, the pivot is rotated to
 * the status-bar orientation and turned again on each change. Dismissal stops the observers, fades
 * the view, gives it back to its controller and takes the pivot back, so the presenter can present
 * again.
 */
#include "ads/display/DVATransparentOverlayPresenter.h"

#include "ads/display/DVAViewController.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVADevice.h"
#include "ads/loading/DVASlot.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <numbers>

namespace ads {
namespace {

constexpr double kPresentationDuration = 0.4;
constexpr double kDismissalDuration = 0.2;

platform::Rect applicationFrame()
{
    return platform::Screen::main().applicationFrame();
}

// True from OS 8.0.0 on; there the overlay applies no rotation and always slides in from below.
bool systemTurnsWindows()
{
    return DVADevice::sharedInstance().isOSAtLeastMajorMinorPatch(8, 0, 0);
}

std::unique_ptr<DVAUnclickableView> makePivotView()
{
    auto portrait = DVADevice::sharedInstance().standardizedPortraitScreenBounds();
    // The side is the longer screen side: a 320 by 568 screen gives 568 by 568, which contains the
    // application frame in either orientation when centred.
    double side = std::max(portrait.size.width, portrait.size.height);
    return std::make_unique<DVAUnclickableView>(platform::Rect(0, 0, side, side));
}

} // namespace

// The crop view is made as the pivot's subview with an empty frame; composing later gives it its
// real frame.
DVATransparentOverlayPresenter::DVATransparentOverlayPresenter()
    : m_ownedPivotView(makePivotView()), m_pivotView(*m_ownedPivotView),
      m_cropView(&m_ownedPivotView->addSubview(std::make_unique<DVAUnclickableView>(platform::Rect())))
{
}

DVATransparentOverlayPresenter::~DVATransparentOverlayPresenter()
{
    // A window still showing the overlay lets go of it with the presenter.
    if (!m_ownedPivotView && m_pivotView)
        m_pivotView->removeFromSuperview();
}

platform::Rect DVATransparentOverlayPresenter::frameWithSizeCenteredInFrame(const platform::Size& size,
                                                                            const platform::Rect& frame)
{
    // Insets by half the size difference on each axis, and a negative inset enlarges. Example:
    // size 320 by 480 in a 400 by 400 frame at the origin gives (40, -40, 320, 480).
    return frame.insetBy((frame.size.width - size.width) / 2, (frame.size.height - size.height) / 2);
}

platform::AffineTransform
DVATransparentOverlayPresenter::transformForOrientation(platform::InterfaceOrientation orientation) const
{
    // Where the system turns windows itself, the pivot gets no turn of its own.
    if (systemTurnsWindows())
        return platform::AffineTransform::identity();
    switch (orientation) {
    case platform::InterfaceOrientation::PortraitUpsideDown:
        return platform::AffineTransform::rotation(std::numbers::pi);
    case platform::InterfaceOrientation::LandscapeRight:
        return platform::AffineTransform::rotation(std::numbers::pi / 2);
    case platform::InterfaceOrientation::LandscapeLeft:
        return platform::AffineTransform::rotation(-std::numbers::pi / 2);
    default:
        return platform::AffineTransform::identity();
    }
}

platform::Rect
DVATransparentOverlayPresenter::pivotedApplicationFrameForOrientation(platform::InterfaceOrientation) const
{
    auto pivotBounds = m_pivotView ? m_pivotView->bounds() : platform::Rect();
    // Example: a 568-point pivot and a 568 by 320 oriented frame give a crop frame of (0, 124,
    // 568, 320).
    return frameWithSizeCenteredInFrame(
        DVADevice::sharedInstance().standardizedOrientedApplicationFrame().size, pivotBounds);
}

platform::ViewController* DVATransparentOverlayPresenter::presentationViewController()
{
    auto* presented = presentedViewController();
    auto* shown = presented && presented->isViewLoaded() ? presented->view().window() : nullptr;
    auto* window = dynamic_cast<platform::Window*>(shown);
    auto* top = window ? window->rootViewController() : nullptr;
    // Walks from the root of the window showing the presented controller up to the topmost
    // controller presented on it. The result is null when that view is not loaded, is in no
    // window, or the window is not a platform::Window.
    while (top && top->presentedViewController())
        top = top->presentedViewController();
    return top;
}

void DVATransparentOverlayPresenter::presentFromViewController(platform::ViewController& controller,
                                                               Completion completion)
{
    MAIN_THREAD_ONLY();
    platform::View* window = controller.isViewLoaded() ? controller.view().window() : nullptr;
    if (!window)
        window = DVAApplication::sharedInstance().mainWindow();
    // Returns without calling the completion when there is no window, when the pivot is already in
    // a window, or when there is no controller to present.
    if (!window || !m_ownedPivotView || !presentedViewController())
        return;
    // No presentation tells the controller it appears: the overlay does, as a container would, so a
    // full-screen ad configures its view before it shows.
    presentedViewController()->beginAppearanceTransition(true, true);
    // From here until dismissal, m_ownedPivotView is empty; the guard above and the destructor
    // both test this.
    window->addSubview(std::move(m_ownedPivotView));
    composeTransparentInterstitialViewsForPresentation();
    animateTransparentInterstitialPresentationWithCompletionHandler(
        [weakController = m_presentedViewController, completion = std::move(completion)] {
            if (auto* presented = weakController.get())
                presented->endAppearanceTransition();
            if (completion)
                completion();
        });
}

void DVATransparentOverlayPresenter::composeTransparentInterstitialViewsForPresentation()
{
    auto* presented = presentedViewController();
    if (!presented || !m_pivotView || !m_cropView)
        return;
    presented->view().setBackgroundColor(platform::Color::clearColor());
    auto& pivot = *m_pivotView;
    auto& crop = *m_cropView;
    // The pivot keeps its square size and is centred on the application frame.
    pivot.setFrame(frameWithSizeCenteredInFrame(pivot.bounds().size, applicationFrame()));
    pivot.setOpaque(false);
    pivot.setBackgroundColor(platform::Color::clearColor());
    auto orientation = platform::Application::shared().statusBarOrientation();
    crop.setFrame(pivotedApplicationFrameForOrientation(orientation));
    // The controller's root view already follows the crop view's size.
    presented->placeViewIn(crop, crop.bounds());
    pivot.setTransform(transformForOrientation(orientation));
    presented->viewChangedToOrientation(orientation);

    auto& center = platform::NotificationCenter::defaultCenter();
    // The tokens are kept in members, and dismissal resets them. The weak self makes a
    // notification that arrives after the presenter is gone do nothing.
    m_orientationChangeListener = center.addObserver(
        platform::ApplicationDidChangeStatusBarOrientationNotification, nullptr,
        [weakSelf = platform::WeakPtr<DVATransparentOverlayPresenter>(this)](const platform::Notification&) {
            if (auto* self = weakSelf.get())
                self->updateTransparentInterstitialOrientation();
        });
    auto slot = presented->slot();
    if (!slot)
        return;
    // Only a controller with a slot gets this observer: when that slot leaves its window, a
    // controller still shown gives up the screen.
    m_placementDisappearanceObserver = center.addObserver(
        kDVASlotDidLeaveWindowNotification, slot.get(),
        [weakController = platform::WeakPtr<DVAViewController>(presented)](const platform::Notification&) {
            auto* controller = weakController.get();
            if (controller && controller->isViewLoaded() && controller->view().window())
                controller->relinquishScreenWithCompletion({});
        });
}

void DVATransparentOverlayPresenter::animateTransparentInterstitialPresentationWithCompletionHandler(
    Completion completion)
{
    auto frame = applicationFrame();
    platform::Point offset{0, frame.size.height};
    // When the pivot is rotated, the starting offset follows the orientation. Example: portrait in
    // a 320 by 480 frame starts 480 points lower and slides up over the presentation duration.
    if (!systemTurnsWindows()) {
        switch (platform::Application::shared().statusBarOrientation()) {
        case platform::InterfaceOrientation::PortraitUpsideDown:
            offset = {0, -frame.size.height};
            break;
        case platform::InterfaceOrientation::LandscapeRight:
            offset = {-frame.size.width, 0};
            break;
        case platform::InterfaceOrientation::LandscapeLeft:
            offset = {frame.size.width, 0};
            break;
        default:
            break;
        }
    }
    if (m_pivotView)
        m_pivotView->setFrame(m_pivotView->frame().offsetBy(offset.x, offset.y));
    // Moves the pivot back by the same offset, ending where composing placed it.
    platform::Animation::animate(
        kPresentationDuration,
        [weakPivot = m_pivotView, offset] {
            if (auto* moving = weakPivot.get())
                moving->setFrame(moving->frame().offsetBy(-offset.x, -offset.y));
        },
        [completion = std::move(completion)](bool) {
            if (completion)
                completion();
        });
}

void DVATransparentOverlayPresenter::updateTransparentInterstitialOrientation()
{
    auto& application = platform::Application::shared();
    auto orientation = application.statusBarOrientation();
    // Uses the status bar's rotation duration; the controller hears of the new orientation only
    // when the animation ends.
    platform::Animation::animate(
        application.statusBarOrientationAnimationDuration(),
        [this, orientation] {
            if (!m_pivotView || !m_cropView)
                return;
            m_cropView->setFrame(pivotedApplicationFrameForOrientation(orientation));
            m_pivotView->setCenter(applicationFrame().center());
            m_pivotView->setTransform(transformForOrientation(orientation));
        },
        [weakController = m_presentedViewController, orientation](bool) {
            if (auto* controller = weakController.get())
                controller->viewChangedToOrientation(orientation);
        });
}

void DVATransparentOverlayPresenter::dismissWithCompletionHandler(Completion handler)
{
    MAIN_THREAD_ONLY();
    // The observers go first, so no orientation change or slot departure acts on the overlay while
    // it fades.
    m_orientationChangeListener.reset();
    m_placementDisappearanceObserver.reset();
    auto* presented = presentedViewController();
    if (presented)
        presented->beginAppearanceTransition(false, true);
    platform::Animation::animate(
        kDismissalDuration,
        [weakController = m_presentedViewController] {
            if (auto* controller = weakController.get())
                controller->view().setAlpha(0);
        },
        [weakSelf = platform::WeakPtr<DVATransparentOverlayPresenter>(this),
         weakController = platform::WeakPtr<DVAViewController>(presented),
         handler = std::move(handler)](bool) {
            if (auto* controller = weakController.get()) {
                // The controller takes its view back from the crop view before its appearance
                // transition ends.
                controller->takeViewBack();
                controller->endAppearanceTransition();
            }
            // Takes the pivot back from the window as an owned DVAUnclickableView, restoring the
            // idle state that presentFromViewController needs before it will present again.
            if (auto* self = weakSelf.get(); self && !self->m_ownedPivotView && self->m_pivotView) {
                auto pivot = self->m_pivotView->removeFromSuperview();
                self->m_ownedPivotView.reset(static_cast<DVAUnclickableView*>(pivot.release()));
            }
            if (handler)
                handler();
        });
}

} // namespace ads
