#include "ads/foundation/DVAViewHelpers.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVADevice.h"
#include "ads/foundation/DVAOrientation.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImagePixels.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace ads {

namespace {

// Once more than this share of the pixels seen so far differs from the background, the view counts
// as drawn without looking further.
constexpr double maximumDifferingShare = 0.1;

struct PremultipliedPixel {
    int red;
    int green;
    int blue;
    int alpha;
};

// The background as the renderer leaves it in the snapshot: faded by the view's own alpha and
// premultiplied into bytes. Comparing colours exactly instead would call every blank view whose
// colour is not a whole byte value, or is translucent, drawn.
PremultipliedPixel drawnBackground(const platform::View& view)
{
    platform::Color background = view.backgroundColor().value_or(platform::Color::clearColor());
    double alpha = background.alpha() * view.alpha();
    auto toByte = [](double component) { return static_cast<int>(std::lround(component * 255.0)); };
    return {toByte(background.red() * alpha), toByte(background.green() * alpha),
            toByte(background.blue() * alpha), toByte(alpha)};
}

// Blending rounds differently from one drawing path to another by one step at most.
bool matches(const uint8_t* pixel, const PremultipliedPixel& reference)
{
    return std::abs(pixel[0] - reference.red) <= 1 && std::abs(pixel[1] - reference.green) <= 1 &&
           std::abs(pixel[2] - reference.blue) <= 1 && std::abs(pixel[3] - reference.alpha) <= 1;
}

bool isShown(const platform::View& window)
{
    if (window.isHidden())
        return false;
    auto* platformWindow = dynamic_cast<const platform::Window*>(&window);
    return !platformWindow || platformWindow->isVisible();
}

} // namespace

std::shared_ptr<const platform::Image> DVASnapshotImageOfView(platform::View* view)
{
    MAIN_THREAD_ONLY();
    if (!view)
        return nullptr;
    // Our windows all show on the main screen.
    return platform::Renderer::renderToImage(*view, platform::Screen::main().scale());
}

bool DVAPictureHasRenderedContent(const platform::Image* picture, const platform::View& view)
{
    MAIN_THREAD_ONLY();
    if (!picture)
        return false;
    PremultipliedPixel reference = drawnBackground(view);
    std::vector<uint8_t> pixels = platform::premultipliedRGBAPixels(*picture);
    if (pixels.empty())
        return false;
    size_t matching = 0;
    size_t differing = 0;
    for (size_t offset = 0; offset + 4 <= pixels.size(); offset += 4) {
        if (matches(&pixels[offset], reference))
            ++matching;
        else
            ++differing;
        if (static_cast<double>(differing) / static_cast<double>(matching + differing) >
            maximumDifferingShare)
            return true;
    }
    // At most a tenth differs, so at least nine tenths show the background: blank.
    return false;
}

platform::Rect DVAVisibleRectOfViewInWindow(platform::View* view)
{
    MAIN_THREAD_ONLY();
    if (!view || !DVAApplication::sharedInstance().active())
        return {};
    platform::View* window = view->window();
    if (!window || !isShown(*window))
        return {};
    platform::Rect visible = window->bounds();
    for (platform::View* current = view; current; current = current->superview()) {
        if (current->isHidden())
            return {};
        if (current != view && !current->clipsToBounds())
            continue;
        visible = visible.intersection(current->convertRectToView(current->bounds(), nullptr));
        if (visible.isEmpty())
            return {};
    }
    return visible;
}

platform::Rect DVAVisibleRectOfView(platform::View* view)
{
    MAIN_THREAD_ONLY();
    platform::Rect inWindow = DVAVisibleRectOfViewInWindow(view);
    if (inWindow == platform::Rect())
        return {};
    return view->convertRectFromView(inWindow, nullptr);
}

platform::Rect DVAInterfaceOrientedScreenRect(const platform::Rect& rect)
{
    MAIN_THREAD_ONLY();
    if (DVADevice::sharedInstance().isOSAtLeastMajorMinorPatch(8, 0, 0))
        return rect;
    // Those older systems keep the screen's bounds in portrait whatever the orientation.
    auto orientation = static_cast<int64_t>(platform::Application::shared().statusBarOrientation());
    return DVARectInInterfaceOrientation(orientation, rect, platform::Screen::main().portraitBounds());
}

} // namespace ads
