#include "ads/formats/DVASystemAlertPresenter.h"

#include "ads/formats/DVAAlert.h"
#include "ads/foundation/DVAApplication.h"
#include "platform/runloop/MainThread.h"

namespace ads {

namespace {

// The answer to one alert: yes when its accept button is tapped, otherwise no once the alert and its
// buttons are gone (a cancel runs no handler of its own), so the question is answered exactly once.
class AlertAnswer {
public:
    explicit AlertAnswer(std::function<void(bool accepted)> completion) : m_completion(std::move(completion))
    {
    }
    ~AlertAnswer() { answer(false); }
    AlertAnswer(const AlertAnswer&) = delete;
    AlertAnswer& operator=(const AlertAnswer&) = delete;

    void answer(bool accepted)
    {
        if (auto completion = std::exchange(m_completion, nullptr))
            completion(accepted);
    }

private:
    std::function<void(bool accepted)> m_completion;
};

} // namespace

void DVASystemAlertPresenter::presentAlertWithTitleMessageAcceptButtonTitleCancelButtonTitle(
    const std::string& title, const std::string& message, const std::string& acceptButtonTitle,
    const std::string& cancelButtonTitle, std::function<void(bool accepted)> completion)
{
    MAIN_THREAD_ONLY();
    auto answer = std::make_shared<AlertAnswer>(std::move(completion));
    // No ad's full-screen session takes part: the alert belongs to no slot.
    auto alert = DVAAlert::initWithTitleMessageSlot(title, message, nullptr);
    alert->addButtonWithTitle(acceptButtonTitle, [answer] { answer->answer(true); });
    alert->setCancelButtonTitle(cancelButtonTitle);
    alert->presentFromViewController(nullptr, nullptr);
}

} // namespace ads
