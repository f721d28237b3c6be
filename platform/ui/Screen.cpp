/*
 * Keeps the single main screen's portrait size, scale and orientation, and derives its rectangles
 * from them. Landscape swaps width and height, the application frame drops the status bar's height
 * from the top, and native bounds multiply the portrait size by the scale. Both setters refuse
 * values that are not finite and positive and keep the old value.
 */
#include "platform/ui/Screen.h"

#include "platform/ui/Application.h"

#include <cmath>

namespace platform {

namespace {
constexpr Size defaultPortraitSize{375, 667};
constexpr double defaultScale = 2;
} // namespace

Screen& Screen::main()
{
    static Screen screen;
    return screen;
}

Screen::Screen()
{
    resetForTesting();
}

void Screen::resetForTesting()
{
    m_portraitSize = defaultPortraitSize;
    m_scale = defaultScale;
    m_orientation = InterfaceOrientation::Portrait;
}

Rect Screen::bounds() const
{
    if (isLandscape(m_orientation))
        return {0, 0, m_portraitSize.height, m_portraitSize.width};
    return portraitBounds();
}

Rect Screen::applicationFrame() const
{
    Rect screen = bounds();
    double statusBar = Application::shared().statusBarFrame().height();
    // For example, if the status bar frame is 20 high, the default 375 by 667 portrait bounds give
    // (0, 20, 375, 647).
    return {0, statusBar, screen.width(), screen.height() - statusBar};
}

Rect Screen::nativeBounds() const
{
    return {0, 0, m_portraitSize.width * m_scale, m_portraitSize.height * m_scale};
}

bool Screen::setPortraitSize(Size size)
{
    if (!size.isFinite() || size.width <= 0 || size.height <= 0)
        return false;
    // A size given the landscape way round is still stored in portrait form.
    m_portraitSize = size.width <= size.height ? size : Size{size.height, size.width};
    return true;
}

bool Screen::setScale(double scale)
{
    if (!std::isfinite(scale) || scale <= 0)
        return false;
    m_scale = scale;
    return true;
}

} // namespace platform
