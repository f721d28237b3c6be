// The share sheet for URLs: an action sheet offering "Copy Link" (the URLs' text to the clipboard)
// and "Open with…" (the desktop's handler for the first URL, through the application's URL
// opening), and "Cancel". The completion hears which activity ran. Owned by its presenter while
// shown. Main thread only.
#pragma once

#include "platform/foundation/URL.h"
#include "platform/ui/AlertController.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {

inline constexpr const char* ActivityTypeCopyLink = "platform.activity.copyLink";
inline constexpr const char* ActivityTypeOpenWith = "platform.activity.openWith";

class ActivityViewController : public AlertController {
public:
    using CompletionWithItemsHandler = std::function<void(const std::string& activityType, bool completed)>;
    using ClipboardWriter = std::function<void(const std::string& text)>;

    explicit ActivityViewController(std::vector<URL> activityItems);

    std::string_view className() const override { return "ActivityViewController"; }

    const std::vector<URL>& activityItems() const { return m_items; }
    void setCompletionWithItemsHandler(CompletionWithItemsHandler handler)
    {
        m_completion = std::move(handler);
    }

    // Where copied links go: the display's clipboard by default (nothing without a display); tests
    // record instead.
    static void setClipboardWriter(ClipboardWriter);

private:
    void finish(const std::string& activityType, bool completed);

    std::vector<URL> m_items;
    CompletionWithItemsHandler m_completion;
};

} // namespace platform
