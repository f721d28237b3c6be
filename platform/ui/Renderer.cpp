#include "platform/ui/Renderer.h"

#include "platform/runloop/MainThread.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

namespace platform {

namespace {

// Views bigger than this are refused rather than allocating gigabytes for one snapshot.
constexpr double MaximumSnapshotPixels = 16384;

void setColor(cairo_t* context, const Color& color, double alpha = 1.0)
{
    cairo_set_source_rgba(context, color.red(), color.green(), color.blue(), color.alpha() * alpha);
}

// A soft shadow without a blur filter: the shape drawn in rings that fade out over the radius.
void drawShadow(cairo_t* context, const Layer& layer, const Rect& bounds)
{
    Rect shape = bounds.offsetBy(layer.shadowOffset().width, layer.shadowOffset().height);
    double radius = layer.shadowRadius();
    int steps = std::clamp(static_cast<int>(std::ceil(radius)), 1, 12);
    double opacity = layer.shadowOpacity();
    for (int step = steps; step >= 1; --step) {
        double spread = radius * step / steps;
        double alpha = opacity / (steps + 1);
        cairo_new_path(context);
        addRoundedRectPath(context, shape.insetBy(-spread + radius / 2, -spread + radius / 2), layer.cornerRadius() + spread);
        setColor(context, layer.shadowColor(), alpha);
        cairo_fill(context);
    }
    cairo_new_path(context);
    addRoundedRectPath(context, shape.insetBy(radius / 2, radius / 2), layer.cornerRadius());
    setColor(context, layer.shadowColor(), opacity / (steps + 1));
    cairo_fill(context);
}

void drawContents(View& view, cairo_t* context);

void drawView(View& view, cairo_t* context)
{
    if (view.isHidden() || view.alpha() <= 0.0)
        return;
    cairo_save(context);
    Point boundsCenter = view.bounds().center();
    AffineTransform toSuperview = AffineTransform::translation(-boundsCenter.x, -boundsCenter.y)
                                      .concatenating(view.transform())
                                      .concatenating(AffineTransform::translation(view.center().x, view.center().y));
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, toSuperview.a, toSuperview.b, toSuperview.c, toSuperview.d, toSuperview.tx, toSuperview.ty);
    cairo_transform(context, &matrix);
    drawContents(view, context);
    cairo_restore(context);
}

void drawContents(View& view, cairo_t* context)
{
    const Layer& layer = view.layer();
    Rect bounds = view.bounds();
    bool faded = view.alpha() < 1.0;

    if (layer.hasShadow())
        drawShadow(context, layer, bounds);
    if (faded)
        cairo_push_group(context);

    if (const auto& background = layer.backgroundColor(); background && !background->isClear()) {
        cairo_new_path(context);
        addRoundedRectPath(context, bounds, layer.cornerRadius());
        setColor(context, *background);
        cairo_fill(context);
    }

    cairo_save(context);
    if (layer.masksToBounds()) {
        cairo_new_path(context);
        addRoundedRectPath(context, bounds, layer.cornerRadius());
        cairo_clip(context);
    }
    {
        cairo_save(context);
        GraphicsContext graphics(context);
        view.drawRect(bounds, graphics);
        cairo_restore(context);
    }
    for (View* subview : view.subviews())
        drawView(*subview, context);
    cairo_restore(context);

    if (layer.borderWidth() > 0) {
        double inset = layer.borderWidth() / 2;
        cairo_new_path(context);
        addRoundedRectPath(context, bounds.insetBy(inset, inset), std::max(0.0, layer.cornerRadius() - inset));
        cairo_set_line_width(context, layer.borderWidth());
        setColor(context, layer.borderColor());
        cairo_stroke(context);
    }

    if (faded) {
        cairo_pop_group_to_source(context);
        cairo_paint_with_alpha(context, view.alpha());
    }
}

}

void Renderer::render(View& view, cairo_t* context)
{
    MAIN_THREAD_ONLY();
    view.layoutIfNeeded();
    cairo_save(context);
    cairo_translate(context, -view.bounds().x(), -view.bounds().y());
    drawContents(view, context);
    cairo_restore(context);
}

std::shared_ptr<const Image> Renderer::renderToImage(View& view, double scale)
{
    MAIN_THREAD_ONLY();
    if (!std::isfinite(scale) || scale <= 0)
        scale = 1.0;
    view.layoutIfNeeded();
    double width = std::ceil(view.bounds().width() * scale);
    double height = std::ceil(view.bounds().height() * scale);
    if (!(width >= 1 && height >= 1 && width <= MaximumSnapshotPixels && height <= MaximumSnapshotPixels))
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_t* context = cairo_create(surface);
    cairo_scale(context, scale, scale);
    render(view, context);
    cairo_destroy(context);
    cairo_surface_flush(surface);
    return std::make_shared<Image>(surface, scale);
}

ErrorOr<void> Renderer::snapshot(View& view, const std::filesystem::path& path, double scale)
{
    auto image = renderToImage(view, scale);
    if (!image)
        return Error("platform.Renderer", 1, "the view has no drawable size for a snapshot");
    cairo_status_t status = cairo_surface_write_to_png(image->surface(), path.c_str());
    if (status != CAIRO_STATUS_SUCCESS)
        return Error("platform.Renderer", 2, "cannot write " + path.string() + ": " + cairo_status_to_string(status));
    return {};
}

}
