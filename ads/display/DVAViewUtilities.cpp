/*
 * Finds a view's frame in screen coordinates by converting it into its window and offsetting by
 * the window's origin, then judges whether any part falls within the screen's application frame.
 */
#include "ads/display/DVAViewUtilities.h"

#include "ads/foundation/DVAOrientation.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace ads {

std::optional<platform::Dictionary> DVAViewUtilities::positionOfViewInScreen(platform::View& view,
                                                                             const platform::Screen& screen)
{
    auto* superview = view.superview();
    auto* window = view.window();
    if (!superview || !window)
        return std::nullopt;
    // The frame is in the superview's coordinates, so the conversion starts from the superview.
    auto inWindow = superview->convertRectToView(view.frame(), window);
    auto inScreen = inWindow.offsetBy(window->frame().x(), window->frame().y());
    auto application = screen.applicationFrame();
    double width = application.width();
    double height = application.height();
    // Edges are checked against 0 and the application frame's width and height; with width 320, a
    // left edge at 320 counts as visible but one at 321 does not, and a right edge exactly at 0
    // does not.
    bool visible = !view.isHidden() && inScreen.x() + view.frame().width() > 0 && inScreen.y() <= height &&
                   inScreen.x() <= width && inScreen.y() + view.frame().height() > 0;
    auto position = DVADictionaryFromRect(inScreen);
    position.set("visible", visible);
    return position;
}

} // namespace ads
