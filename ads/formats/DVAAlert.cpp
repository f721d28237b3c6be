#include "ads/formats/DVAAlert.h"

#include "ads/display/DVAIntermission.h"
#include "ads/foundation/DVAApplication.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/AlertController.h"

namespace ads {

// The platform alert, telling its DVAAlert when it shows and when it goes.
class DVAAlert::AlertView final : public platform::AlertController {
public:
    AlertView(const std::string& title, const std::string& message, DVAAlert& owner)
        : AlertController(title, message, platform::AlertControllerStyle::Alert), m_owner(owner)
    {
    }

    void viewDidAppear(bool animated) override
    {
        AlertController::viewDidAppear(animated);
        if (m_owner)
            m_owner->didPresentAlertView();
    }
    void viewWillDisappear(bool animated) override
    {
        AlertController::viewWillDisappear(animated);
        if (m_owner)
            m_owner->alertViewWillDismiss();
    }
    void viewDidDisappear(bool animated) override
    {
        AlertController::viewDidDisappear(animated);
        if (m_owner)
            m_owner->alertViewDidDismiss();
    }

private:
    platform::WeakPtr<DVAAlert> m_owner;
};

std::shared_ptr<DVAAlert> DVAAlert::initWithTitleMessageSlot(std::string title, std::string message,
                                                             const std::shared_ptr<DVASlot>& slot)
{
    return std::make_shared<DVAAlert>(PrivateTag{}, std::move(title), std::move(message), slot);
}

DVAAlert::DVAAlert(PrivateTag, std::string title, std::string message, const std::shared_ptr<DVASlot>& slot)
    : m_title(std::move(title)), m_message(std::move(message)), m_slot(slot)
{
}

DVAAlert::~DVAAlert() = default;

void DVAAlert::addButtonWithTitle(std::string title, Handler handler)
{
    MAIN_THREAD_ONLY();
    if (handler)
        m_completionHandlersByButtonIndex[m_buttonTitles.size()] = std::move(handler);
    m_buttonTitles.push_back(std::move(title));
}

void DVAAlert::presentFromViewController(platform::ViewController*, Completion completion)
{
    MAIN_THREAD_ONLY();
    if (m_alertShown)
        return;
    m_alertShown = true;
    if (m_cancelButtonTitle) {
        m_cancelButtonIndex = m_buttonTitles.size();
        m_buttonTitles.push_back(*m_cancelButtonTitle);
    } else if (m_buttonTitles.empty()) {
        m_buttonTitles.push_back("OK");
    }
    auto* presenter = DVAApplication::sharedInstance().topViewController();
    if (!presenter)
        return;
    m_presentationCompletionHandler = std::move(completion);

    auto alertView = std::make_shared<AlertView>(m_title, m_message, *this);
    // The platform alert owns its buttons, and they keep this alert until they are gone, so a tap
    // still reaches its handler after the alert let go of itself on dismissal.
    auto self = shared_from_this();
    for (std::size_t index = 0; index < m_buttonTitles.size(); ++index) {
        auto style = index == m_cancelButtonIndex ? platform::AlertActionStyle::Cancel
                                                  : platform::AlertActionStyle::Default;
        alertView->addAction(std::make_unique<platform::AlertAction>(
            m_buttonTitles[index], style,
            [self, index](platform::AlertAction&) { self->alertViewClickedButtonAtIndex(index); }));
    }
    m_alertView = alertView.get();

    m_intermission = DVAIntermission::intermissionForSlot(m_slot.lock());
    if (m_intermission)
        m_intermission->addParticipant(*this);
    m_retainCycle = std::move(self);
    presenter->presentViewController(std::move(alertView), true);
}

void DVAAlert::didPresentAlertView()
{
    if (auto handler = std::move(m_presentationCompletionHandler))
        handler();
}

void DVAAlert::alertViewClickedButtonAtIndex(std::size_t index)
{
    if (m_answer != Answer::Tapping)
        return;
    m_answer = Answer::Tapped;
    if (auto found = m_completionHandlersByButtonIndex.find(index);
        found != m_completionHandlersByButtonIndex.end())
        found->second();
}

void DVAAlert::alertViewCancel()
{
    if (m_answer != Answer::None)
        return;
    m_answer = Answer::Cancelled;
    if (m_cancelHandler)
        m_cancelHandler();
}

void DVAAlert::alertViewWillDismiss()
{
    // The platform alert runs a button's handler only once it is gone; a dismissal this alert did not
    // ask for is that tap under way, and no cancel may overtake it.
    if (m_answer == Answer::None)
        m_answer = Answer::Tapping;
    if (m_intermission)
        m_intermission->participantWillRelinquishScreen(*this);
}

void DVAAlert::alertViewDidDismiss()
{
    // The last reference may be the one dropped below: keep this alert for the rest of the call.
    auto self = shared_from_this();
    if (auto session = std::move(m_intermission))
        session->participantDidRelinquishScreen(*this);
    if (auto handler = std::move(m_dismissalCompletionHandler))
        handler();
    m_retainCycle.reset();
}

void DVAAlert::relinquishScreenWithCompletion(Completion completion)
{
    MAIN_THREAD_ONLY();
    if (m_answer != Answer::None)
        return;
    alertViewCancel();
    m_dismissalCompletionHandler = std::move(completion);
    if (auto* alertView = m_alertView.get())
        alertView->dismissViewControllerAnimated(true);
}

} // namespace ads
