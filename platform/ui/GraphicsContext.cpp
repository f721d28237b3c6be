/*
 * Views' drawing calls are built here as Cairo paths and painted with a colour or an image
 * surface. Each call saves the Cairo state and restores it afterwards, so source, line width,
 * transform and clip never leak into the next call or the caller's drawing. Rectangles are
 * standardized first, so a negative width or height draws the same area flipped.
 */
#include "platform/ui/GraphicsContext.h"

#include "platform/ui/Image.h"

#include <algorithm>
#include <cairo.h>
#include <numbers>

namespace platform {

namespace {

void setColor(cairo_t* context, const Color& color)
{
    cairo_set_source_rgba(context, color.red(), color.green(), color.blue(), color.alpha());
}

} // namespace

void addRoundedRectPath(cairo_t* context, const Rect& rect, double radius)
{
    // The radius is capped at half the shorter side: a 40 × 20 rectangle with radius 15 uses 10,
    // which makes fully round ends.
    radius = std::min({radius, rect.width() / 2, rect.height() / 2});
    // A zero or negative radius gives a plain rectangle.
    if (radius <= 0) {
        cairo_rectangle(context, rect.x(), rect.y(), rect.width(), rect.height());
        return;
    }
    constexpr double quarter = std::numbers::pi / 2;
    // Starting a new sub-path keeps Cairo from drawing a line from any earlier current point to
    // the first arc.
    cairo_new_sub_path(context);
    // Corners go clockwise in Cairo's y-down space, starting at the top right; each cairo_arc adds
    // the straight edge leading to it.
    cairo_arc(context, rect.maxX() - radius, rect.minY() + radius, radius, -quarter, 0);
    cairo_arc(context, rect.maxX() - radius, rect.maxY() - radius, radius, 0, quarter);
    cairo_arc(context, rect.minX() + radius, rect.maxY() - radius, radius, quarter, 2 * quarter);
    cairo_arc(context, rect.minX() + radius, rect.minY() + radius, radius, 2 * quarter, 3 * quarter);
    cairo_close_path(context);
}

void GraphicsContext::fillRect(const Rect& rect, const Color& color)
{
    fillRoundedRect(rect, 0, color);
}

void GraphicsContext::fillRoundedRect(const Rect& rect, double radius, const Color& color)
{
    cairo_save(m_context);
    // Any path left in the context is dropped, so only this shape is filled.
    cairo_new_path(m_context);
    addRoundedRectPath(m_context, rect.standardized(), radius);
    setColor(m_context, color);
    cairo_fill(m_context);
    cairo_restore(m_context);
}

void GraphicsContext::strokeRect(const Rect& rect, const Color& color, double lineWidth)
{
    cairo_save(m_context);
    cairo_new_path(m_context);
    // Insetting by half the line width keeps the stroke inside the rectangle: a 10-wide rectangle
    // with line width 2 gets its path at 1 and 9.
    Rect inner = rect.standardized().insetBy(lineWidth / 2, lineWidth / 2);
    cairo_rectangle(m_context, inner.x(), inner.y(), inner.width(), inner.height());
    cairo_set_line_width(m_context, lineWidth);
    setColor(m_context, color);
    cairo_stroke(m_context);
    cairo_restore(m_context);
}

void GraphicsContext::fillEllipse(const Rect& rect, const Color& color)
{
    Rect standard = rect.standardized();
    if (standard.isEmpty())
        return;
    cairo_save(m_context);
    cairo_new_path(m_context);
    // The unit circle is drawn in a scaled space, and the state is restored before filling. Cairo
    // keeps the path across the restore, but the fill then runs without the scaling.
    cairo_translate(m_context, standard.midX(), standard.midY());
    cairo_scale(m_context, standard.width() / 2, standard.height() / 2);
    cairo_arc(m_context, 0, 0, 1, 0, 2 * std::numbers::pi);
    cairo_restore(m_context);
    cairo_save(m_context);
    setColor(m_context, color);
    cairo_fill(m_context);
    cairo_restore(m_context);
}

void GraphicsContext::strokeLine(const Point& from, const Point& to, const Color& color, double lineWidth)
{
    cairo_save(m_context);
    cairo_new_path(m_context);
    cairo_move_to(m_context, from.x, from.y);
    cairo_line_to(m_context, to.x, to.y);
    cairo_set_line_width(m_context, lineWidth);
    // Round caps extend the line by half its width beyond each end.
    cairo_set_line_cap(m_context, CAIRO_LINE_CAP_ROUND);
    setColor(m_context, color);
    cairo_stroke(m_context);
    cairo_restore(m_context);
}

void GraphicsContext::drawImage(const Image& image, const Rect& rect, double alpha)
{
    Rect standard = rect.standardized();
    // An empty rectangle or an image with no pixels draws nothing, which also avoids dividing by
    // zero below.
    if (standard.isEmpty() || image.pixelWidth() <= 0 || image.pixelHeight() <= 0)
        return;
    cairo_save(m_context);
    cairo_rectangle(m_context, standard.x(), standard.y(), standard.width(), standard.height());
    // The clip keeps filtered edge pixels from spilling outside the rectangle.
    cairo_clip(m_context);
    cairo_translate(m_context, standard.x(), standard.y());
    // The pixel size, not the point size, is mapped onto the rectangle: a 100-pixel-wide image in
    // a 50-point rectangle is scaled by 0.5.
    cairo_scale(m_context, standard.width() / image.pixelWidth(), standard.height() / image.pixelHeight());
    cairo_set_source_surface(m_context, image.surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(m_context), CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(m_context, alpha);
    cairo_restore(m_context);
}

} // namespace platform
