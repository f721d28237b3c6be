/*
 * Draws the SDK's button images in code: strokes are rotated rounded bars added as subviews to a
 * throwaway canvas view, which is rendered to an image at scale 2 on the main thread. Each public
 * getter keeps its image in a function-local static, so it is drawn on the first call and the same
 * shared pointer is returned afterwards.
 */
#include "ads/foundation/DVAButtonImages.h"

#include "platform/runloop/MainThread.h"
#include "platform/ui/Image.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/View.h"

#include <cmath>

namespace ads {

namespace {

// Pixel size is points times this: a 27-point arrow becomes 54 pixels.
constexpr double buttonImageScale = 2.0;
constexpr double arrowSide = 27;
constexpr double closeSide = 25;

// A stroke from one point to the other with round ends: a bar rotated about its centre.
void addStroke(platform::View& canvas, platform::Point from, platform::Point to, double thickness,
               const platform::Color& color)
{
    double length = std::hypot(to.x - from.x, to.y - from.y);
    // The extra thickness lets each rounded end reach half a thickness past its point, so two
    // strokes sharing a point meet without a gap.
    auto bar = std::make_unique<platform::View>(platform::Rect(0, 0, length + thickness, thickness));
    bar->setBackgroundColor(color);
    bar->layer().setCornerRadius(thickness / 2);
    bar->setCenter({(from.x + to.x) / 2, (from.y + to.y) / 2});
    bar->setTransform(platform::AffineTransform::rotation(std::atan2(to.y - from.y, to.x - from.x)));
    canvas.addSubview(std::move(bar));
}

std::shared_ptr<const platform::Image> drawImage(platform::View& canvas)
{
    MAIN_THREAD_ONLY();
    return platform::Renderer::renderToImage(canvas, buttonImageScale);
}

enum class ArrowDirection {
    Left = -1,
    Right = 1,
};

// A chevron pointing the given way, centred in the toolbar button's square.
std::shared_ptr<const platform::Image> drawArrow(ArrowDirection direction)
{
    platform::View canvas(platform::Rect(0, 0, arrowSide, arrowSide));
    double middle = arrowSide / 2;
    double reach = arrowSide / 6;
    // With arrowSide 27 the centre is 13.5 and reach 4.5: the left arrow's tip is at x 9 and its
    // arms end at x 18, y 4.5 and 22.5; the right one mirrors that.
    platform::Point tip{middle + static_cast<int>(direction) * reach, middle};
    double tailX = middle - static_cast<int>(direction) * reach;
    const double thickness = 2.5;
    addStroke(canvas, tip, {tailX, middle - 2 * reach}, thickness, platform::Color::blackColor());
    addStroke(canvas, tip, {tailX, middle + 2 * reach}, thickness, platform::Color::blackColor());
    return drawImage(canvas);
}

// A white cross on a dark translucent disc with a white ring, readable on any ad.
std::shared_ptr<const platform::Image> drawCloseMark()
{
    platform::View canvas(platform::Rect(0, 0, closeSide, closeSide));
    // A 24-point disc inset half a point; a corner radius of half its width (12) makes it round.
    auto& disc = canvas.addSubview(std::make_unique<platform::View>(canvas.bounds().insetBy(0.5, 0.5)));
    disc.setBackgroundColor(platform::Color(0, 0, 0, 0.6));
    disc.layer().setCornerRadius(disc.bounds().width() / 2);
    disc.layer().setBorderWidth(1.5);
    disc.layer().setBorderColor(platform::Color::whiteColor());
    // Arms run from 8.25 to 16.75 points on each axis and cross at the centre.
    double near = closeSide * 0.33;
    double far = closeSide - near;
    addStroke(canvas, {near, near}, {far, far}, 2, platform::Color::whiteColor());
    addStroke(canvas, {near, far}, {far, near}, 2, platform::Color::whiteColor());
    return drawImage(canvas);
}

} // namespace

std::shared_ptr<const platform::Image> DVABrowserBackButtonImage()
{
    MAIN_THREAD_ONLY();
    static const auto image = drawArrow(ArrowDirection::Left);
    return image;
}

std::shared_ptr<const platform::Image> DVABrowserForwardButtonImage()
{
    MAIN_THREAD_ONLY();
    static const auto image = drawArrow(ArrowDirection::Right);
    return image;
}

std::shared_ptr<const platform::Image> DVACloseButtonImage()
{
    MAIN_THREAD_ONLY();
    static const auto image = drawCloseMark();
    return image;
}

std::shared_ptr<const platform::Image> DVATransparentImage()
{
    MAIN_THREAD_ONLY();
    static const auto image = platform::Image::createFilled({10, 10}, 0x00000000);
    return image;
}

} // namespace ads
