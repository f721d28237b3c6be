/*
 * Shows a script's alert, confirm or text-input request as an alert with one button per answer,
 * presented from the opener's top view controller. Each public function wraps its completion with
 * answerOnce and gives presentPanel the buttons, each holding a copy of that wrapper. When
 * presentPanel refuses, the function sends the negative answer through answerLater instead. The
 * copies share one flag, so only the first button delivery reaches the completion.
 */
#include "ads/display/DVAScriptPanel.h"

#include "ads/display/DVAOpener.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/AlertController.h"

#include <atomic>
#include <memory>
#include <vector>

namespace ads {

namespace {

// The buttons of one panel share it, so a second delivery of a button's action answers nothing.
template<typename Completion> auto answerOnce(Completion completion)
{
    // Every copy of the returned lambda holds this same flag, so all buttons of one panel test and
    // set it together.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    auto shared = std::make_shared<Completion>(std::move(completion));
    return [answered, shared](auto... answer) {
        // exchange returns the old value: the first call sees false and answers, and each later
        // call sees true and returns. Example: OK tapped, then its handler run again, gives one
        // true.
        if (!answered->exchange(true))
            (*shared)(std::move(answer)...);
    };
}

// The answer is called with the panel itself, so the OK of a prompt can read the panel's text
// field.
struct PanelButton {
    std::string title;
    platform::AlertActionStyle style;
    std::function<void(platform::AlertController&)> answer;
};

// Presents the panel through the opener; false when it may not open.
bool presentPanel(DVAOpener* opener, const std::string& title, const std::string& message,
                  std::vector<PanelButton> buttons,
                  const std::optional<std::string>& defaultText = std::nullopt)
{
    // A null opener leaves the top controller null too, and the check below then refuses.
    auto* topViewController = opener ? opener->topViewController() : nullptr;
    if (!DVACanOpenWebViewAlertPanel(topViewController, opener))
        return false;
    auto alert =
        std::make_unique<platform::AlertController>(title, message, platform::AlertControllerStyle::Alert);
    // The actions belong to the alert, so they keep only a weak reference to it; a handler that
    // runs after the alert is gone answers nothing.
    platform::WeakPtr<platform::AlertController> weakAlert(alert.get());
    for (auto& button : buttons) {
        alert->addAction(std::make_unique<platform::AlertAction>(
            button.title, button.style,
            [weakAlert, answer = std::move(button.answer)](platform::AlertAction&) {
                if (auto* shown = weakAlert.get())
                    answer(*shown);
            }));
    }
    // Only the text-input panel passes a default text, so only it gets a field.
    if (defaultText)
        alert->addTextFieldWithConfigurationHandler(
            [&](platform::TextField& field) { field.setText(*defaultText); });
    // The opener takes the alert; the check above guarantees that both the opener and the top
    // controller are non-null here.
    opener->presentViewControllerThroughOverlayFromViewController(std::move(alert), *topViewController);
    return true;
}

// The answer always arrives on a later turn of the main queue, never inside the caller's own call.
template<typename Completion, typename... Answer> void answerLater(Completion completion, Answer... answer)
{
    platform::DispatchQueue::main().async(
        [completion = std::move(completion), answer...]() mutable { completion(std::move(answer)...); });
}

} // namespace

bool DVACanOpenWebViewAlertPanel(platform::ViewController* topViewController, DVAOpener* opener)
{
    // All three must hold; if any one is missing, the panel is refused.
    return topViewController && opener && opener->shouldPerformOpenAction();
}

void DVARunScriptAlertPanel(DVAOpener* opener, const std::string& title, const std::string& message,
                            std::function<void()> completion)
{
    MAIN_THREAD_ONLY();
    // answerOnce works on its own copy, so the original completion can still be moved into
    // answerLater when the panel does not open.
    auto answer = answerOnce(completion);
    if (!presentPanel(opener, title, message,
                      {{"OK", platform::AlertActionStyle::Default, [answer](auto&) { answer(); }}}))
        answerLater(std::move(completion));
}

void DVARunScriptConfirmPanel(DVAOpener* opener, const std::string& title, const std::string& message,
                              std::function<void(bool)> completion)
{
    MAIN_THREAD_ONLY();
    auto answer = answerOnce(completion);
    if (!presentPanel(opener, title, message,
                      {{"Cancel", platform::AlertActionStyle::Cancel, [answer](auto&) { answer(false); }},
                       {"OK", platform::AlertActionStyle::Default, [answer](auto&) { answer(true); }}}))
        answerLater(std::move(completion), false);
}

void DVARunScriptTextInputPanel(DVAOpener* opener, const std::string& title, const std::string& prompt,
                                const std::string& defaultText,
                                std::function<void(std::optional<std::string>)> completion)
{
    MAIN_THREAD_ONLY();
    auto answer = answerOnce(completion);
    // Runs only when OK is chosen, so it reads the field's current text, edits included; a panel
    // with no field gives nothing.
    auto firstFieldText = [](platform::AlertController& alert) -> std::optional<std::string> {
        if (alert.textFields().empty())
            return std::nullopt;
        return alert.textFields().front()->text();
    };
    if (!presentPanel(opener, title, prompt,
                      {{"Cancel", platform::AlertActionStyle::Cancel,
                        [answer](auto&) { answer(std::optional<std::string>()); }},
                       {"OK", platform::AlertActionStyle::Default,
                        [answer, firstFieldText](auto& alert) { answer(firstFieldText(alert)); }}},
                      defaultText))
        answerLater(std::move(completion), std::optional<std::string>());
}

} // namespace ads
