#pragma once

// The alert, confirm and text-input panels a page's script asks for, shown as an alert over the
// app through the ad's opener. A panel opens only while the opener has a controller to present from
// and lets open actions through (the user touched the ad; an attempt before it is reported like any
// other open action); otherwise the page gets the negative answer (nothing, NO, no text) on the main
// queue's next turn. A panel's answer reaches the page at most once, whichever
// button comes first. Main thread only.

#include <functional>
#include <optional>
#include <string>

namespace platform {
class ViewController;
}

namespace ads {

class DVAOpener;

// Whether a panel may open now.
bool DVACanOpenWebViewAlertPanel(platform::ViewController* topViewController, DVAOpener*);

void DVARunScriptAlertPanel(DVAOpener*, const std::string& title, const std::string& message,
                            std::function<void()> completion);
void DVARunScriptConfirmPanel(DVAOpener*, const std::string& title, const std::string& message,
                              std::function<void(bool)> completion);
// The prompt is the panel's message; its one text field starts with the default text.
void DVARunScriptTextInputPanel(DVAOpener*, const std::string& title, const std::string& prompt,
                                const std::string& defaultText,
                                std::function<void(std::optional<std::string>)> completion);

} // namespace ads
