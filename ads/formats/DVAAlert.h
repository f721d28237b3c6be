#pragma once

// An alert that takes part in a slot's full-screen session: while it is up the session runs, so the
// slot's owner hears that a screen was presented and, once the alert goes, dismissed. Each button may
// carry its own handler; the cancel handler runs when the session sends the alert away. The SDK's
// debug prompts use it.
//
// Made shared (create). Once presented the alert keeps itself alive until it is dismissed, so a caller
// may let go of it at once; the slot is held weakly. It shows itself over the app's top view
// controller. Main thread only.

#include "ads/display/DVAIntermitting.h"
#include "platform/foundation/WeakPtr.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class AlertController;
}

namespace ads {

class DVASlot;

class DVAAlert final : public platform::Weakable,
                       public DVAIntermitting,
                       public std::enable_shared_from_this<DVAAlert> {
    struct PrivateTag {};

public:
    using Handler = std::function<void()>;

    static std::shared_ptr<DVAAlert> initWithTitleMessageSlot(std::string title, std::string message,
                                                              const std::shared_ptr<DVASlot>& slot);
    DVAAlert(PrivateTag, std::string title, std::string message, const std::shared_ptr<DVASlot>& slot);
    ~DVAAlert() override;
    DVAAlert(const DVAAlert&) = delete;
    DVAAlert& operator=(const DVAAlert&) = delete;

    // Adds a button after those added before; the handler (which may be empty) runs when it is tapped.
    void addButtonWithTitle(std::string title, Handler handler);
    const std::optional<std::string>& cancelButtonTitle() const { return m_cancelButtonTitle; }
    void setCancelButtonTitle(std::optional<std::string> title) { m_cancelButtonTitle = std::move(title); }
    const Handler& cancelHandler() const { return m_cancelHandler; }
    void setCancelHandler(Handler handler) { m_cancelHandler = std::move(handler); }

    // DVAIntermitting. The alert shows itself (the controller is not used), on the first call only;
    // a button "OK" is added when it would have none. With no controller on screen nothing shows.
    void presentFromViewController(platform::ViewController* controller, Completion completion) override;
    bool shouldDismissOnApplicationEnteringForeground() override { return false; }
    // Cancels the alert and takes it off screen, unless a button was tapped or it was cancelled already
    // (then the completion never runs).
    void relinquishScreenWithCompletion(Completion completion) override;
    const std::shared_ptr<DVAIntermission>& intermission() const override { return m_intermission; }

private:
    class AlertView;
    enum class Answer { None, Tapping, Tapped, Cancelled };

    void didPresentAlertView();
    void alertViewWillDismiss();
    void alertViewDidDismiss();
    void alertViewCancel();
    void alertViewClickedButtonAtIndex(std::size_t index);

    std::shared_ptr<DVAAlert> m_retainCycle;
    std::map<std::size_t, Handler> m_completionHandlersByButtonIndex;
    std::string m_title;
    std::string m_message;
    std::vector<std::string> m_buttonTitles;
    std::optional<std::size_t> m_cancelButtonIndex;
    // Owned by the controller that presents it while it shows.
    platform::WeakPtr<platform::AlertController> m_alertView;
    bool m_alertShown{false};
    Answer m_answer{Answer::None};
    std::weak_ptr<DVASlot> m_slot;
    Completion m_presentationCompletionHandler;
    Completion m_dismissalCompletionHandler;
    std::shared_ptr<DVAIntermission> m_intermission;
    std::optional<std::string> m_cancelButtonTitle;
    Handler m_cancelHandler;
};

} // namespace ads
