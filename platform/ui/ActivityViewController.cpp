/*
 * Builds the URL share sheet as an action sheet whose three actions each report through finish to
 * the completion handler. Copied text goes through a replaceable process-wide clipboard writer.
 * Each action holds the sheet only weakly and does nothing once it is gone.
 */
#include "platform/ui/ActivityViewController.h"

#include "platform/ui/Application.h"

#include <gdk/gdk.h>

namespace platform {

namespace {

ActivityViewController::ClipboardWriter& clipboardWriter()
{
    // Writes to the default GDK display's clipboard and does nothing when there is no display;
    // setClipboardWriter replaces it for every sheet.
    static ActivityViewController::ClipboardWriter writer = [](const std::string& text) {
        if (GdkDisplay* display = gdk_display_get_default())
            gdk_clipboard_set_text(gdk_display_get_clipboard(display), text.c_str());
    };
    return writer;
}

} // namespace

void ActivityViewController::setClipboardWriter(ClipboardWriter writer)
{
    clipboardWriter() = std::move(writer);
}

ActivityViewController::ActivityViewController(std::vector<URL> activityItems)
    : AlertController(std::nullopt, std::nullopt, AlertControllerStyle::ActionSheet),
      m_items(std::move(activityItems))
{
    WeakPtr<ActivityViewController> weakThis(this);
    addAction(std::make_unique<AlertAction>("Copy Link", AlertActionStyle::Default, [weakThis](AlertAction&) {
        auto* sheet = weakThis.get();
        if (!sheet)
            return;
        std::string text;
        for (auto& url : sheet->m_items)
            text += (text.empty() ? "" : "\n") + url.absoluteString();
        clipboardWriter()(text);
        sheet->finish(ActivityTypeCopyLink, true);
    }));
    addAction(
        std::make_unique<AlertAction>("Open with…", AlertActionStyle::Default, [weakThis](AlertAction&) {
            auto* sheet = weakThis.get();
            if (!sheet)
                return;
            // With no items openURL is never called and the activity reports not completed.
            bool opened = !sheet->m_items.empty() && Application::shared().openURL(sheet->m_items.front());
            sheet->finish(ActivityTypeOpenWith, opened);
        }));
    addAction(std::make_unique<AlertAction>("Cancel", AlertActionStyle::Cancel, [weakThis](AlertAction&) {
        // Cancel reports an empty activity type.
        if (auto* sheet = weakThis.get())
            sheet->finish({}, false);
    }));
}

void ActivityViewController::finish(const std::string& activityType, bool completed)
{
    if (m_completion)
        m_completion(activityType, completed);
}

} // namespace platform
