#include "ads/formats/DVASystemAlertPresenter.h"

#include "ads/foundation/DVAApplication.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/AlertController.h"

namespace ads {

void DVASystemAlertPresenter::presentAlertWithTitleMessageAcceptButtonTitleCancelButtonTitle(
    const std::string& title, const std::string& message, const std::string& acceptButtonTitle,
    const std::string& cancelButtonTitle, std::function<void(bool accepted)> completion)
{
    MAIN_THREAD_ONLY();
    auto* presenter = DVAApplication::sharedInstance().topViewController();
    if (!presenter) {
        completion(false);
        return;
    }
    auto alert =
        std::make_unique<platform::AlertController>(title, message, platform::AlertControllerStyle::Alert);
    // One completion for both buttons; only one of them can be tapped.
    auto answer = std::make_shared<std::function<void(bool)>>(std::move(completion));
    alert->addAction(
        std::make_unique<platform::AlertAction>(acceptButtonTitle, platform::AlertActionStyle::Default,
                                                [answer](platform::AlertAction&) { (*answer)(true); }));
    alert->addAction(
        std::make_unique<platform::AlertAction>(cancelButtonTitle, platform::AlertActionStyle::Cancel,
                                                [answer](platform::AlertAction&) { (*answer)(false); }));
    presenter->presentViewController(std::move(alert), true);
}

} // namespace ads
