/*
 * Walks every visible window's view tree depth first, after laying the window out. It collects
 * each label with text that is neither hidden nor nearly transparent and whose screen rectangle
 * meets the area its clipping ancestors leave. A clipping view narrows that area for its subviews,
 * and an empty area stops the walk below it.
 */
#include "platform/ui/ScreenTexts.h"

#include "platform/runloop/MainThread.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace platform {

namespace {

// `visible` is the part of the screen the view's ancestors leave it, in screen points.
void collectTexts(const View& view, const Rect& visible, const Point& windowOrigin, std::vector<ScreenText>& texts)
{
    // A hidden view, or one with alpha below 0.01, also prunes its whole subtree.
    if (view.isHidden() || view.alpha() < 0.01)
        return;
    Rect inWindow = view.convertRectToView(view.bounds(), nullptr);
    Rect onScreen { inWindow.x() + windowOrigin.x, inWindow.y() + windowOrigin.y, inWindow.width(), inWindow.height() };
    auto* label = dynamic_cast<const Label*>(&view);
    if (label && !label->text().empty() && onScreen.intersects(visible)) {
        std::string text = label->text();
        std::replace(text.begin(), text.end(), '\n', ' ');
        texts.push_back({ std::move(text), label->isTextTruncated(), onScreen });
    }
    // For example, a clipping strip at (0, 200, 320, 40) drops a label at screen y 250 but keeps
    // one at y 205.
    Rect visibleToSubviews = view.clipsToBounds() ? visible.intersection(onScreen) : visible;
    if (visibleToSubviews.isEmpty())
        return;
    for (const View* subview : view.subviews())
        collectTexts(*subview, visibleToSubviews, windowOrigin, texts);
}

}

std::vector<ScreenText> visibleScreenTexts()
{
    MAIN_THREAD_ONLY();
    std::vector<ScreenText> texts;
    for (Window* window : Application::shared().windows()) {
        if (!window->isVisible())
            continue;
        // Laid out first so that frames reflect pending changes before they are read.
        window->layoutIfNeeded();
        collectTexts(*window, window->frame(), window->frame().origin, texts);
    }
    return texts;
}

std::string describeScreenTexts(const std::vector<ScreenText>& texts)
{
    std::string description;
    for (const auto& text : texts)
        description += text.text + (text.isTruncated ? "\t[cut]\n" : "\n");
    return description;
}

}
