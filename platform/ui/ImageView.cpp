/*
 * Holds a normal and a highlighted image and uses the normal image's point size for the view's
 * sizing. It draws the image being shown into the rectangle that imageRect works out from the
 * bounds and content mode. Each setter returns early when the value has not changed, and otherwise
 * asks for a redraw. Only setImage also invalidates the intrinsic size, because only the normal
 * image determines it.
 */
#include "platform/ui/ImageView.h"

#include "platform/runloop/MainThread.h"
#include "platform/ui/GraphicsContext.h"

#include <algorithm>

namespace platform {

ImageView::ImageView()
{
    setUserInteractionEnabled(false);
}

ImageView::ImageView(const Rect& frame) : View(frame)
{
    setUserInteractionEnabled(false);
}

ImageView::ImageView(std::shared_ptr<const Image> image) : ImageView()
{
    // The frame is set to the image's point size at the origin. A null image leaves the default
    // frame unchanged.
    if (image)
        setFrame({0, 0, image->size().width, image->size().height});
    setImage(std::move(image));
}

void ImageView::setImage(std::shared_ptr<const Image> image)
{
    MAIN_THREAD_ONLY();
    // The check compares pointers, so a different Image object with the same pixels still causes a
    // redraw.
    if (m_image == image)
        return;
    m_image = std::move(image);
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void ImageView::setHighlightedImage(std::shared_ptr<const Image> image)
{
    if (m_highlightedImage == image)
        return;
    m_highlightedImage = std::move(image);
    setNeedsDisplay();
}

void ImageView::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    setNeedsDisplay();
}

Size ImageView::intrinsicContentSize() const
{
    if (!m_image)
        return {ViewNoIntrinsicMetric, ViewNoIntrinsicMetric};
    return m_image->size();
}

Size ImageView::sizeThatFits(const Size&) const
{
    return m_image ? m_image->size() : Size{};
}

// Trace for a 40 × 20 image in 100 × 100 bounds. Aspect fit uses min(2.5, 5) = 2.5, giving 100 ×
// 50 at y 25. Aspect fill uses max = 5, giving 200 × 100 at x −50.
Rect ImageView::imageRect(const Size& imageSize, const Rect& bounds, ContentMode mode)
{
    double width = imageSize.width;
    double height = imageSize.height;
    switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
        return bounds;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        // An empty or negative image size would divide by zero, so the whole bounds are used
        // instead.
        if (width <= 0 || height <= 0)
            return bounds;
        double horizontal = bounds.width() / width;
        double vertical = bounds.height() / height;
        double scale = mode == ContentMode::ScaleAspectFit ? std::min(horizontal, vertical)
                                                           : std::max(horizontal, vertical);
        width *= scale;
        height *= scale;
        return {bounds.midX() - width / 2, bounds.midY() - height / 2, width, height};
    }
    default:
        break;
    }
    // The remaining modes keep the image's size and start centred; edge modes then move one or
    // both axes. For example, BottomRight in 100 × 100 gives x = 100 − 40 = 60 and y = 100 − 20 =
    // 80.
    double x = bounds.midX() - width / 2;
    double y = bounds.midY() - height / 2;
    if (mode == ContentMode::Left || mode == ContentMode::TopLeft || mode == ContentMode::BottomLeft)
        x = bounds.minX();
    if (mode == ContentMode::Right || mode == ContentMode::TopRight || mode == ContentMode::BottomRight)
        x = bounds.maxX() - width;
    if (mode == ContentMode::Top || mode == ContentMode::TopLeft || mode == ContentMode::TopRight)
        y = bounds.minY();
    if (mode == ContentMode::Bottom || mode == ContentMode::BottomLeft || mode == ContentMode::BottomRight)
        y = bounds.maxY() - height;
    return {x, y, width, height};
}

void ImageView::drawRect(const Rect&, GraphicsContext& context)
{
    // The highlighted image is shown only while the view is highlighted and such an image is set;
    // otherwise the normal image is drawn.
    const auto& shown = m_highlighted && m_highlightedImage ? m_highlightedImage : m_image;
    if (!shown)
        return;
    context.drawImage(*shown, imageRect(shown->size(), bounds(), contentMode()));
}

} // namespace platform
