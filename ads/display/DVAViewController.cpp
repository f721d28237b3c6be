/*
 * Puts a full-screen controller on screen through its presenter (a modal one unless another was
 * set) and ties its time on screen to the slot's intermission session. presentFromViewController
 * turns touches off, makes the controller hold itself and joins the session; the presenter's
 * completion turns touches back on. relinquishScreenWithCompletion leaves through the presenter,
 * and finishDismissal drops the self-hold, leaves the session and runs the dismissal completion
 * once. Plain platform presentations reach the same session through the appearance callbacks, and
 * the destructor records the dismissal in the ad's statistics.
 */
#include "ads/display/DVAViewController.h"

#include "ads/display/DVAIntermission.h"
#include "ads/display/DVAModalOverlayPresenter.h"
#include "ads/foundation/DVAClocks.h"
#include "ads/foundation/DVALogger.h"
#include "ads/loading/DVASlot.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/View.h"

namespace ads {

DVAViewController::DVAViewController()
{
    setModalTransitionStyle(platform::ModalTransitionStyle::CoverVertical);
}

DVAViewController::~DVAViewController()
{
    // A dismissal completion still set when the controller goes runs here; moving it out first
    // keeps it from ever running twice.
    if (auto completion = std::move(m_dismissalCompletion))
        completion();
    recordDismissal();
}

void DVAViewController::setSupportedOrientations(unsigned mask)
{
    // Zero keeps the current mask (all orientations at first); setSupportedInterfaceOrientations,
    // by contrast, stores any mask unchecked.
    if (mask == 0)
        return;
    m_supportedInterfaceOrientations = mask;
}

void DVAViewController::setPresenter(std::shared_ptr<DVAOverlayPresenting> presenter)
{
    m_presenter = std::move(presenter);
    // A null presenter is stored as it is; presentFromViewController then replaces it with a modal
    // presenter.
    if (m_presenter)
        m_presenter->setPresentedViewController(this);
}

void DVAViewController::presentFromViewController(platform::ViewController* controller, Completion completion)
{
    MAIN_THREAD_ONLY();
    // With no controller the call only logs: no session is joined, no self-hold is taken and the
    // completion never runs.
    if (!controller) {
        DVALogger::sharedInstance().logPublicMessage(
            "No UIViewController supplied to the ad. Cannot continue.");
        return;
    }
    if (!m_presenter)
        setPresenter(std::make_shared<DVAModalOverlayPresenter>());
    // A presenter that is not ready makes the whole call do nothing, and the completion is
    // dropped.
    if (!m_presenter->isReadyToPresent())
        return;
    // Touches stay off until the presenter's completion calls finishAppearing.
    view().setUserInteractionEnabled(false);
    // From here the controller owns itself, so callers may drop their references; finishDismissal
    // releases this hold.
    m_retainCycle = weak_from_this().lock();
    addToCurrentIntermission();
    // The local copy keeps the presenter alive through the call even if the controller drops or
    // replaces it meanwhile.
    auto presenter = m_presenter;
    presenter->presentFromViewController(*controller,
                                         [weakSelf = weak_from_this(), completion = std::move(completion)] {
                                             // If the controller has already gone, the caller's
                                             // completion is skipped as well.
                                             auto self = weakSelf.lock();
                                             if (!self)
                                                 return;
                                             self->finishAppearing();
                                             if (completion)
                                                 completion();
                                         });
}

void DVAViewController::addToCurrentIntermission()
{
    // Takes whatever session the slot has now; when none comes back the controller takes part in
    // none.
    m_intermission = DVAIntermission::intermissionForSlot(m_slot.lock());
    if (m_intermission)
        m_intermission->addParticipant(*this);
}

void DVAViewController::finishAppearing()
{
    view().setUserInteractionEnabled(true);
}

bool DVAViewController::shouldDismissOnApplicationEnteringForeground()
{
    // No presented controller, or one that is not an alert, lets the foreground close this
    // controller.
    return !dynamic_cast<platform::AlertController*>(presentedViewController());
}

void DVAViewController::relinquishScreenWithCompletion(Completion completion)
{
    MAIN_THREAD_ONLY();
    view().setUserInteractionEnabled(false);
    if (auto session = m_intermission)
        session->participantWillRelinquishScreen(*this);
    // Without a presenter nothing is on screen to take away: the dismissal is over at once.
    auto presenter = m_presenter;
    if (!presenter) {
        // Keeps the controller alive to the end of this call, since finishDismissal may drop its
        // last hold on itself.
        auto self = weak_from_this().lock();
        finishDismissal();
        if (completion)
            completion();
        return;
    }
    // The controller keeps holding itself until its dismissal has finished.
    presenter->dismissWithCompletionHandler(
        [weakSelf = weak_from_this(), completion = std::move(completion)] {
            // If the controller went before the dismissal ended, only the session step is skipped;
            // the caller's completion still runs, after the dismissal completion.
            if (auto self = weakSelf.lock())
                self->finishDismissal();
            if (completion)
                completion();
        });
}

void DVAViewController::finishDismissal()
{
    // This may be the last hold on the controller: it goes once the dismissal's work is done.
    auto self = std::move(m_retainCycle);
    // Moving the session out clears it, so a second run finds nothing to leave.
    if (auto session = std::move(m_intermission))
        session->participantDidRelinquishScreen(*this);
    // Taken out the same way, so that neither a later run nor the destructor runs it again.
    if (auto completion = std::move(m_dismissalCompletion)) {
        m_dismissalCompletion = nullptr;
        completion();
    }
}

platform::ViewController* DVAViewController::forwardingPresentationViewController()
{
    auto* presentation = m_presenter ? m_presenter->presentationViewController() : nullptr;
    // A presentation controller that is this controller itself is not forwarded to, since
    // forwarding would call straight back into these overrides.
    return presentation != this ? presentation : nullptr;
}

void DVAViewController::presentViewController(std::shared_ptr<platform::ViewController> controller,
                                              bool animated, Completion completion)
{
    if (auto* presentation = forwardingPresentationViewController())
        return presentation->presentViewController(std::move(controller), animated, std::move(completion));
    // Without another presentation controller the platform's own presentation from this controller
    // is used.
    platform::ViewController::presentViewController(std::move(controller), animated, std::move(completion));
}

void DVAViewController::dismissViewControllerAnimated(bool animated, Completion completion)
{
    if (auto* presentation = forwardingPresentationViewController())
        return presentation->dismissViewControllerAnimated(animated, std::move(completion));
    // Also without a presentation controller: the plain dismissal still ends the session and runs the
    // completion.
    platform::ViewController::dismissViewControllerAnimated(animated, std::move(completion));
}

void DVAViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    // The root view from loadView already follows its superview's width and height.
    auto& root = view();
    // Opaque black with clipping: nothing beneath the root view or outside its bounds shows
    // through.
    root.setOpaque(true);
    root.setBackgroundColor(platform::Color::blackColor());
    root.setClipsToBounds(true);
}

void DVAViewController::viewWillAppear(bool animated)
{
    platform::ViewController::viewWillAppear(animated);
    // Shown by a plain presentation, it still joins the session.
    if (isBeingPresented() && !m_intermission)
        addToCurrentIntermission();
}

void DVAViewController::viewWillDisappear(bool animated)
{
    platform::ViewController::viewWillDisappear(animated);
    // Only a real dismissal, not being covered by another presentation, tells the session the
    // screen is being given up.
    if (isBeingDismissed() && m_intermission)
        m_intermission->participantWillRelinquishScreen(*this);
}

void DVAViewController::viewDidDisappear(bool animated)
{
    platform::ViewController::viewDidDisappear(animated);
    // Covers plain dismissals; after a presenter's dismissal its handler's later finishDismissal
    // finds nothing left to do.
    if (isBeingDismissed())
        finishDismissal();
}

void DVAViewController::recordDismissal()
{
    // Each link is optional: with no slot, ad or statistics nothing is recorded.
    auto slot = m_slot.lock();
    auto ad = slot ? slot->ad() : nullptr;
    auto statistics = ad ? ad->statistics() : nullptr;
    if (!statistics)
        return;
    // One monotonic millisecond reading serves both as the dismissal time and as the end of the
    // click pair.
    auto now = static_cast<int64_t>(DVAMonotonicMilliseconds());
    statistics->setObjectForKeyShouldNotifyDelegate(platform::Value(now), "tlanding_page_load_dismiss", true);
    // A pending click time becomes a pair appended under tclick: a tclickcurr of 5 gives the pair
    // 5 and now.
    if (auto clicked = statistics->objectForKeyedSubscript("tclickcurr"))
        statistics->addObjectToArrayWithKeyShouldNotifyDelegate(
            platform::Array{*clicked, platform::Value(now)}, "tclick", true);
}

} // namespace ads
