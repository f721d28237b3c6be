/*
 * Attaches one proxy to each controller's view and routes that controller's presenting and
 * dismissing through it, so the controller joins and leaves a slot's full-screen session.
 * Presenting looks up the slot's session, joins it, then asks the platform to present. Dismissing
 * first announces the exit, then dismisses, then runs the caller's completion, and last reports
 * the exit and drops the session. The session pointer is the state these steps share: it is set
 * while the proxy takes part and null otherwise, which is how a second presentation is refused.
 */
#include "ads/display/DVAOverlayProxy.h"

#include "ads/display/DVAIntermission.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace ads {
namespace {

constexpr const char* kAttachmentKey = "DVAOverlayProxy";

} // namespace

DVAOverlayProxy* DVAOverlayProxy::overlayProxyForViewController(platform::ViewController& controller)
{
    // The view's attached object owns the proxy, so the returned raw pointer stays valid only
    // while the view keeps it attached.
    return controller.view().attachedObject<DVAOverlayProxy>(kAttachmentKey).get();
}

DVAOverlayProxy*
DVAOverlayProxy::initWithViewController(const std::shared_ptr<platform::ViewController>& controller)
{
    MAIN_THREAD_ONLY();
    // Refusing a controller that already has a proxy keeps one proxy per controller; replacing it
    // would destroy a proxy that may be taking part in a session.
    if (!controller || overlayProxyForViewController(*controller))
        return nullptr;
    // The private tag lets make_shared reach the public constructor while callers outside the
    // class cannot name the tag.
    auto proxy = std::make_shared<DVAOverlayProxy>(PrivateTag{}, controller);
    // From here on the view is the proxy's only strong owner; the local pointer ends with this
    // call.
    controller->view().setAttachedObject(kAttachmentKey, proxy);
    return proxy.get();
}

DVAOverlayProxy::DVAOverlayProxy(PrivateTag, const std::shared_ptr<platform::ViewController>& controller)
    : m_viewController(controller)
{
}

void DVAOverlayProxy::presentFromViewController(platform::ViewController* controller, Completion completion)
{
    MAIN_THREAD_ONLY();
    auto wrapped = m_viewController.lock();
    // A held session means this proxy is already presented; a null presenter or an expired
    // controller also returns before any session is joined.
    if (m_intermission || !controller || !wrapped)
        return;
    // When no session is found, the controller is still presented, only without a session.
    m_intermission = DVAIntermission::intermissionForSlot(m_slot.lock());
    if (m_intermission)
        m_intermission->addParticipant(*this);
    controller->presentViewController(wrapped, true, std::move(completion));
    // No presenting controller means the platform refused, for example because the root already
    // presents another controller; leaving at once releases the session joined above.
    if (!wrapped->presentingViewController())
        relinquishScreenWithCompletion({});
}

void DVAOverlayProxy::relinquishScreenWithCompletion(Completion completion)
{
    MAIN_THREAD_ONLY();
    if (m_intermission)
        m_intermission->participantWillRelinquishScreen(*this);
    auto wrapped = m_viewController.lock();
    auto* presenting = wrapped ? wrapped->presentingViewController() : nullptr;
    // A controller that is not on screen completes synchronously, in the same order as the
    // animated path: the caller's completion first, then the exit report.
    if (!presenting) {
        if (completion)
            completion();
        didRelinquishScreen();
        return;
    }
    presenting->dismissViewControllerAnimated(
        true, [weakSelf = platform::WeakPtr<DVAOverlayProxy>(this), completion = std::move(completion)] {
            if (completion)
                completion();
            if (auto* self = weakSelf.get())
                self->didRelinquishScreen();
        });
}

void DVAOverlayProxy::didRelinquishScreen()
{
    // Moving the session out clears it before the session hears of the exit, so a repeated call
    // reports nothing and a later presentation can start a new session.
    if (auto session = std::move(m_intermission))
        session->participantDidRelinquishScreen(*this);
}

} // namespace ads
