/*
 * Presents an ad's full-screen view controller modally and keeps it in the orientations its ad
 * allows. Presenting hides the status bar and observes returns to the foreground to hide it again;
 * dismissal drops that observer. A refused presentation makes the controller give the screen back
 * at once. setNeedsUpdateOrientation turns the controller in one of two ways. It can let the
 * platform rotate by briefly showing an invisible controller that supports only the ad's
 * orientations, or it can force the turn with a transform on the controller's view, as
 * forcedTurnFrom chooses. The presented controller is held only weakly, so each step rechecks it.
 */
#include "ads/display/DVAModalOverlayPresenter.h"

#include "ads/display/DVAAdOrientationControlling.h"
#include "ads/display/DVAIntermission.h"
#include "ads/display/DVAViewController.h"
#include "ads/foundation/DVADevice.h"
#include "ads/foundation/DVAOrientation.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"

#include <numbers>
#include <optional>

namespace ads {
namespace {

// Masks of each orientation family; forceUpdateViewControllerOrientation tests the ad's mask
// against them to choose the family to turn towards.
constexpr unsigned kPortraitOrientations =
    platform::InterfaceOrientationMaskPortrait | platform::InterfaceOrientationMaskPortraitUpsideDown;
constexpr unsigned kLandscapeOrientations = platform::InterfaceOrientationMaskLandscape;

// Turns an orientation into its single bit so it can be tested against masks with &; the
// orientation's value must stay below the bit width of unsigned.
unsigned orientationBit(platform::InterfaceOrientation orientation)
{
    return 1u << static_cast<unsigned>(orientation);
}

// How the view is turned from the orientation the interface shows to one the ad allows.
struct ForcedTurn {
    // The orientation reported to the ad; Unknown when no turn is needed.
    platform::InterfaceOrientation forcedOrientation;
    // Quarter turns of rotation for the view; 0 leaves it unturned.
    long long quarterTurns;
    // The frame the view takes before any rotation.
    platform::Rect frame;
};

// An orientation already inside the target needs no turn and takes the oriented screen bounds. A
// portrait screen turns one quarter to landscape right. Landscape left turns one quarter and
// landscape right three quarters to portrait. Any other current bit gives no turn.
std::optional<ForcedTurn> forcedTurnFrom(unsigned current, unsigned target)
{
    auto& device = DVADevice::sharedInstance();
    if (current & target)
        return ForcedTurn{platform::InterfaceOrientation::Unknown, 0,
                          device.standardizedOrientedScreenBounds()};
    if (current & kPortraitOrientations)
        return ForcedTurn{platform::InterfaceOrientation::LandscapeRight, 1,
                          device.standardizedLandscapeScreenBounds()};
    // current is a single bit, so equality with a one-orientation mask is exact.
    if (current == platform::InterfaceOrientationMaskLandscapeLeft)
        return ForcedTurn{platform::InterfaceOrientation::Portrait, 1,
                          device.standardizedPortraitScreenBounds()};
    if (current == platform::InterfaceOrientationMaskLandscapeRight)
        return ForcedTurn{platform::InterfaceOrientation::Portrait, 3,
                          device.standardizedPortraitScreenBounds()};
    return std::nullopt;
}

// Older systems turned the window's content themselves; the view turns by its orientation's place.
long long olderSystemQuarterTurns(platform::InterfaceOrientation orientation, long long turns)
{
    constexpr long long byOrientation[] = {0, 0, 2, 1, 3};
    auto index = static_cast<size_t>(orientation);
    // Orientations past the table's end keep the turns forcedTurnFrom chose.
    return index < std::size(byOrientation) ? byOrientation[index] : turns;
}

} // namespace

DVAModalOverlayPresenter::DVAModalOverlayPresenter() = default;

DVAModalOverlayPresenter::~DVAModalOverlayPresenter() = default;

DVAViewController* DVAModalOverlayPresenter::presentedViewController() const
{
    return m_presentedViewController.get();
}

void DVAModalOverlayPresenter::setPresentedViewController(DVAViewController* controller)
{
    m_presentedViewController = controller;
}

platform::ViewController* DVAModalOverlayPresenter::presentationViewController()
{
    return presentedViewController();
}

void DVAModalOverlayPresenter::presentFromViewController(platform::ViewController& controller,
                                                         Completion completion)
{
    MAIN_THREAD_ONLY();
    // The status bar is hidden before presenting; the observer captures a weak pointer, so a
    // notification arriving after the presenter is gone does nothing.
    hideStatusBar();
    m_appForegroundObserver = platform::NotificationCenter::defaultCenter().addObserver(
        platform::ApplicationWillEnterForegroundNotification, nullptr,
        [weakSelf = platform::WeakPtr<DVAModalOverlayPresenter>(this)](const platform::Notification&) {
            if (auto* self = weakSelf.get())
                self->appDidEnterForeground();
        });
    // The platform keeps a shared-owned controller on screen.
    auto presented = m_presentedViewController ? m_presentedViewController->weak_from_this().lock() : nullptr;
    if (presented)
        controller.presentViewController(presented, true, std::move(completion));
    // Refused (the controller already presents something): the controller gives back the screen it
    // never got, so that its session does not run on for nothing.
    if (!presented || !presented->presentingViewController()) {
        // This also covers a controller that is not shared-owned, which is never handed to the
        // platform; the completion then never runs.
        if (auto* refused = presentedViewController())
            refused->relinquishScreenWithCompletion({});
    }
}

void DVAModalOverlayPresenter::hideStatusBar()
{
    auto* presented = presentedViewController();
    // Any other presentation style leaves the status bar alone.
    if (!presented || presented->modalPresentationStyle() != platform::ModalPresentationStyle::FullScreen)
        return;
    // The session hears of the override before the bar hides, which lets it restore visibility
    // when the session ends.
    if (auto session = presented->intermission())
        session->participantWillOverrideStatusBarVisibility(*presented);
    platform::Application::shared().setStatusBarHidden(true);
}

void DVAModalOverlayPresenter::dismissWithCompletionHandler(Completion handler)
{
    MAIN_THREAD_ONLY();
    // Dropping the observer first keeps later foreground returns from hiding the status bar after
    // this dismissal.
    m_appForegroundObserver.reset();
    auto* presented = presentedViewController();
    auto* presenting = presented ? presented->presentingViewController() : nullptr;
    // Dismisses only when the presenting controller still shows this one, so a presenter that has
    // moved on to another controller is left alone.
    if (presenting && presenting->presentedViewController() == presented) {
        presenting->dismissViewControllerAnimated(true, std::move(handler));
        return;
    }
    // Otherwise the handler runs synchronously; a null handler is skipped.
    if (handler)
        handler();
}

void DVAModalOverlayPresenter::setNeedsUpdateOrientation()
{
    MAIN_THREAD_ONLY();
    auto* presented = presentedViewController();
    auto* adController = dynamic_cast<DVAAdOrientationControlling*>(presented);
    // Nothing happens for a controller without ad orientation control, one not on screen, or an ad
    // asking for mask 0.
    if (!adController || !presented->presentingViewController() || adController->adOrientations() == 0)
        return;
    // DVAUsesAppSupportedOrientations chooses between letting the platform rotate and turning the
    // view by transform.
    if (DVAUsesAppSupportedOrientations())
        updateViewControllerOrientation(*presented);
    else
        forceUpdateViewControllerOrientation(*presented);
}

void DVAModalOverlayPresenter::updateViewControllerOrientation(DVAViewController& controller)
{
    auto* adController = dynamic_cast<DVAAdOrientationControlling*>(&controller);
    if (!adController)
        return;
    unsigned orientations = adController->adOrientations();
    // The controller supports exactly the ad's orientations from here on; when the status bar
    // orientation is already among them, no rotation is needed.
    controller.setSupportedInterfaceOrientations(orientations);
    if (orientations & orientationBit(platform::Application::shared().statusBarOrientation()))
        return;
    // Deferred to a later main-queue turn; the controller is held weakly, so one gone by then is
    // skipped.
    platform::DispatchQueue::main().async([weakController = platform::WeakPtr<DVAViewController>(controller),
                                           orientations] {
        auto* target = weakController.get();
        if (!target)
            return;
        // The turner shares the target's slot, supports only the ad's orientations and is fully
        // transparent, so presenting it without animation lets the platform rotate while nothing
        // visible appears.
        auto turner = std::make_shared<DVAViewController>();
        turner->setSlot(target->slot());
        turner->setSupportedInterfaceOrientations(orientations);
        turner->view().setAlpha(0);
        // The turner is held only weakly here, so the presentation owns it. Dismissal waits one
        // more main-queue turn after it appears, and only after that dismissal completes does the
        // ad controller hear the new status bar orientation.
        target->presentViewController(turner, false, [weakController, weakTurner = std::weak_ptr(turner)] {
            platform::DispatchQueue::main().async([weakController, weakTurner] {
                auto shownTurner = weakTurner.lock();
                if (!shownTurner)
                    return;
                shownTurner->dismissViewControllerAnimated(false, [weakController] {
                    if (auto* shown = weakController.get())
                        shown->viewChangedToOrientation(
                            platform::Application::shared().statusBarOrientation());
                });
            });
        });
    });
}

void DVAModalOverlayPresenter::forceUpdateViewControllerOrientation(DVAViewController& controller)
{
    auto* adController = dynamic_cast<DVAAdOrientationControlling*>(&controller);
    // A controller without ad orientation control, or an ad with mask 0, is left as it is.
    unsigned mask = adController ? adController->adOrientations() : 0;
    if (mask == 0)
        return;
    auto statusBarOrientation = platform::Application::shared().statusBarOrientation();
    unsigned current = orientationBit(statusBarOrientation);
    unsigned target = platform::InterfaceOrientationMaskAll;
    // An ad allowing both families lets the platform rotate freely and needs no turn, since every
    // orientation bit meets the all mask. Otherwise the controller is pinned to its current
    // orientation and the view turns towards one family, landscape when the mask holds any
    // landscape bit.
    if ((mask & kPortraitOrientations) && (mask & kLandscapeOrientations)) {
        controller.setSupportedInterfaceOrientations(platform::InterfaceOrientationMaskAll);
    } else {
        controller.setSupportedInterfaceOrientations(current);
        target = (mask & kLandscapeOrientations) ? kLandscapeOrientations : kPortraitOrientations;
    }
    auto turn = forcedTurnFrom(current, target);
    // No turn for a current orientation forcedTurnFrom does not handle; the supported orientations
    // set above stay.
    if (!turn)
        return;
    // The ad hears the forced orientation as its integer value, Unknown when no turn applies.
    adController->setForcedAdOrientation(static_cast<int64_t>(turn->forcedOrientation));
    // Systems before 8.0.0 take the quarter turns from the orientation shown: the forced one, or
    // the status bar's own when none is forced.
    if (!DVADevice::sharedInstance().isOSAtLeastMajorMinorPatch(8, 0, 0)) {
        auto shown = turn->forcedOrientation == platform::InterfaceOrientation::Unknown
                         ? statusBarOrientation
                         : turn->forcedOrientation;
        turn->quarterTurns = olderSystemQuarterTurns(shown, turn->quarterTurns);
    }
    auto& view = controller.view();
    platform::Animation::animate(adController->orientationUpdateAnimationDuration(), [&view, turn = *turn] {
        // The transform is reset before the frame is set, so the frame applies to an unturned
        // view; with no quarter turns the view ends there.
        view.setTransform(platform::AffineTransform::identity());
        view.setFrame(turn.frame);
        if (turn.quarterTurns == 0)
            return;
        auto transform = platform::AffineTransform::identity();
        if (turn.quarterTurns % 2 != 0) {
            // Odd turns swap width and height, so the view is shifted by half their difference
            // alongside the rotation. A 480 by 320 frame gives a shift of 80 and a translation of
            // (-80, 80).
            double shift = turn.frame.size.width / 2 - turn.frame.size.height / 2;
            transform = transform.translatedBy(-shift, shift);
        }
        // The angle is quarterTurns times pi/2; three turns rotate by 3pi/2.
        view.setTransform(transform.rotatedBy(static_cast<double>(turn.quarterTurns) * std::numbers::pi / 2));
        view.setNeedsLayout();
    });
    // Reported as soon as the animation starts, with Unknown when no turn was needed.
    controller.viewChangedToOrientation(turn->forcedOrientation);
}

} // namespace ads
