// An alert or action sheet drawn in our own tree: a title, a message and a button per action, over
// a dimmed screen, web views included (it is drawn above native content). Tapping an action dismisses
// the controller and then runs the action's handler. Presented over full screen (the presenter stays
// and hears no appearance callbacks). Owned by its presenter while shown. Main thread only.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class AlertControllerStyle {
    ActionSheet = 0,
    Alert = 1,
};

enum class AlertActionStyle {
    Default = 0,
    Cancel = 1,
    Destructive = 2,
};

class AlertAction {
public:
    using Handler = std::function<void(AlertAction&)>;

    AlertAction(std::string title, AlertActionStyle, Handler = {});

    const std::string& title() const { return m_title; }
    AlertActionStyle style() const { return m_style; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    void runHandler();

private:
    std::string m_title;
    AlertActionStyle m_style;
    Handler m_handler;
    bool m_enabled{true};
};

class AlertController : public ViewController {
public:
    AlertController(std::optional<std::string> title, std::optional<std::string> message,
                    AlertControllerStyle);

    std::string_view className() const override { return "AlertController"; }

    const std::optional<std::string>& alertTitle() const { return m_alertTitle; }
    const std::optional<std::string>& message() const { return m_message; }
    AlertControllerStyle preferredStyle() const { return m_style; }

    // Actions show in the order added, the cancel action last (there may be only one: a second is
    // refused with a log line).
    void addAction(std::unique_ptr<AlertAction>);
    std::vector<AlertAction*> actions() const;

    // Alerts only: a text field shown under the message, in the order added; the handler sets it up
    // (its text, its placeholder). The fields live as long as the alert.
    void addTextFieldWithConfigurationHandler(const std::function<void(TextField&)>& configurationHandler);
    const std::vector<TextField*>& textFields() const { return m_textFields; }

    // What tapping the action's button does: dismisses, then runs the handler once the alert is gone.
    void chooseAction(AlertAction&);

    void loadView() override;

private:
    std::optional<std::string> m_alertTitle;
    std::optional<std::string> m_message;
    AlertControllerStyle m_style;
    std::vector<std::unique_ptr<AlertAction>> m_actions;
    // Kept here until the view is made, then owned by it.
    std::vector<std::unique_ptr<TextField>> m_unplacedTextFields;
    std::vector<TextField*> m_textFields;
};

} // namespace platform
