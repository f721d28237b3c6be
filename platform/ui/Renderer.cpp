/*
 * Draws a view tree into a Cairo context recursively: drawView applies a view's transform at the
 * current drawing time relative to its superview and calls drawContents, which paints shadow,
 * background, clipped own content and subviews, then border, compositing through a group when
 * faded. Two passes split the tree: below native content draws everything except the views marked
 * to draw above it; above draws only those, still through their ancestors' transforms and clips.
 * renderToImage runs both passes into an image surface with native content pictures in between,
 * and snapshot writes the result as a PNG.
 */
#include "platform/ui/Renderer.h"

#include "platform/runloop/MainThread.h"
#include "platform/ui/DrawingTime.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayerShadow.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

namespace platform {

namespace {

// Views bigger than this are refused rather than allocating gigabytes for one snapshot.
constexpr double MaximumSnapshotPixels = 16384;

void setColor(cairo_t* context, const Color& color)
{
    cairo_set_source_rgba(context, color.red(), color.green(), color.blue(), color.alpha());
}

using Pass = Renderer::Pass;

void drawContents(View& view, const LayerPresentation& presented, cairo_t* context, int64_t now, Pass pass);

void drawView(View& view, cairo_t* context, int64_t now, Pass pass)
{
    // The presentation carries the animated values at now; a hidden or fully transparent view
    // skips its whole subtree.
    LayerPresentation presented = view.layer().presentationAt(now);
    if (view.isHidden() || presented.alpha <= 0.0)
        return;
    // A view drawn above native content is drawn whole, with its subviews, in that pass alone.
    if (view.drawsAboveNativeContent()) {
        if (pass == Pass::BelowNativeContent)
            return;
        // Switching to the below pass makes this view and all its subviews draw fully, but only
        // when reached in the above pass.
        pass = Pass::BelowNativeContent;
    }
    cairo_save(context);
    Point boundsCenter = presented.bounds.center();
    // Moves the bounds centre to the origin, applies the transform, then moves to the presented
    // centre. Example: a frame (70, 85, 40, 10) has bounds centre (20, 5); after a quarter turn
    // and a move to (90, 90) it covers x 85…95, y 70…110.
    AffineTransform toSuperview =
        AffineTransform::translation(-boundsCenter.x, -boundsCenter.y)
            .concatenating(presented.transform)
            .concatenating(AffineTransform::translation(presented.center.x, presented.center.y));
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, toSuperview.a, toSuperview.b, toSuperview.c, toSuperview.d, toSuperview.tx,
                      toSuperview.ty);
    cairo_transform(context, &matrix);
    drawContents(view, presented, context, now, pass);
    cairo_restore(context);
}

// Above native content only the views drawn there show, through their superviews' transforms and
// clips.
void drawSubviewsAboveNativeContent(View& view, const LayerPresentation& presented, cairo_t* context,
                                    int64_t now)
{
    cairo_save(context);
    // Clipping here keeps views drawn above native content inside masking ancestors, as the below
    // pass does.
    if (view.layer().masksToBounds()) {
        cairo_new_path(context);
        addRoundedRectPath(context, presented.bounds, view.layer().cornerRadius());
        cairo_clip(context);
    }
    for (View* subview : view.subviews())
        drawView(*subview, context, now, Pass::AboveNativeContent);
    cairo_restore(context);
}

// A push from the top: draws the picture the view showed before, moved down by the transition's
// progress, and moves the context so that what the view shows now comes in from above. Both stay
// within the bounds.
void beginPushTransition(cairo_t* context, const LayerTransition& transition, const Rect& bounds, int64_t now)
{
    // Elapsed time over duration, clamped to 0…1. Example: begin 1000, duration 300, now 1150
    // gives 0.5; with bounds height 100 and a linear curve, the offset is 50.
    double fraction = std::clamp(static_cast<double>(now - transition.beginMilliseconds) /
                                     static_cast<double>(transition.durationMilliseconds),
                                 0.0, 1.0);
    double offset = bounds.height() * transition.curve.valueAt(fraction);
    cairo_new_path(context);
    cairo_rectangle(context, bounds.x(), bounds.y(), bounds.width(), bounds.height());
    cairo_clip(context);
    const Image& before = *transition.before;
    Size size = before.size();
    if (size.width > 0 && size.height > 0) {
        cairo_save(context);
        cairo_translate(context, bounds.x(), bounds.y() + offset);
        // Scales the old picture to fill the bounds, then divides by its scale so its pixels map
        // to points.
        cairo_scale(context, bounds.width() / size.width, bounds.height() / size.height);
        cairo_scale(context, 1 / before.scale(), 1 / before.scale());
        cairo_set_source_surface(context, before.surface(), 0, 0);
        cairo_paint(context);
        cairo_restore(context);
    }
    // What is drawn next starts offset minus height from the top: a full height above (clipped
    // away) at the start, in place at the end.
    cairo_translate(context, 0, offset - bounds.height());
}

// Draws with the values the view has now in its running animations; its own content (drawRect)
// draws in the model's bounds, as content is laid out for the final size.
void drawContents(View& view, const LayerPresentation& presented, cairo_t* context, int64_t now, Pass pass)
{
    if (pass == Pass::AboveNativeContent)
        return drawSubviewsAboveNativeContent(view, presented, context, now);
    const Layer& layer = view.layer();
    const Rect& bounds = presented.bounds;
    // The shadow fades with the view.
    bool faded = presented.alpha < 1.0;
    // Shadow, background, content and border are composited in one group and painted at the view's
    // alpha, so overlapping parts do not show through each other.
    if (faded)
        cairo_push_group(context);

    // The shadow goes first so the background covers it.
    LayerShadow::draw(context, layer, bounds);

    if (const auto& background = presented.backgroundColor; background && !background->isClear()) {
        cairo_new_path(context);
        addRoundedRectPath(context, bounds, layer.cornerRadius());
        setColor(context, *background);
        cairo_fill(context);
    }

    // The save limits the bounds clip and any transition translation to content and subviews; the
    // border, drawn after the restore, is neither clipped nor moved and lies over the content.
    cairo_save(context);
    if (layer.masksToBounds()) {
        cairo_new_path(context);
        addRoundedRectPath(context, bounds, layer.cornerRadius());
        cairo_clip(context);
    }
    if (const LayerTransition* transition = layer.transitionAt(now))
        beginPushTransition(context, *transition, bounds, now);
    {
        cairo_save(context);
        GraphicsContext graphics(context);
        // Own content gets the model's bounds, not the animated ones.
        view.drawRect(view.bounds(), graphics);
        cairo_restore(context);
    }
    for (View* subview : view.subviews())
        drawView(*subview, context, now, pass);
    cairo_restore(context);

    if (layer.borderWidth() > 0) {
        // A stroke straddles its path, so insetting by half the width keeps the border inside the
        // bounds; the radius shrinks by the same inset, never below zero. Example: width 4, radius
        // 15 gives a path inset 2 with radius 13.
        double inset = layer.borderWidth() / 2;
        cairo_new_path(context);
        addRoundedRectPath(context, bounds.insetBy(inset, inset),
                           std::max(0.0, layer.cornerRadius() - inset));
        cairo_set_line_width(context, layer.borderWidth());
        setColor(context, layer.borderColor());
        cairo_stroke(context);
    }

    if (faded) {
        cairo_pop_group_to_source(context);
        cairo_paint_with_alpha(context, presented.alpha);
    }
}

} // namespace

void Renderer::render(View& view, cairo_t* context)
{
    render(view, context, Pass::BelowNativeContent);
    render(view, context, Pass::AboveNativeContent);
}

void Renderer::render(View& view, cairo_t* context, Pass pass)
{
    MAIN_THREAD_ONLY();
    view.layoutIfNeeded();
    int64_t now = drawingTimeMilliseconds();
    LayerPresentation presented = view.layer().presentationAt(now);
    if (presented.alpha <= 0.0)
        return;
    cairo_save(context);
    // The root's own transform and frame are skipped; only its bounds origin is moved to the
    // context's current origin.
    cairo_translate(context, -presented.bounds.x(), -presented.bounds.y());
    drawContents(view, presented, context, now, pass);
    cairo_restore(context);
}

namespace {

void drawNativeContentPicture(View& root, const Renderer::NativeContentPicture& native, cairo_t* context)
{
    if (!native.view || !native.picture)
        return;
    // In the root's bounds coordinates, whose origin is the picture's top-left.
    Rect place = native.view->convertRectToView(native.view->bounds(), &root);
    place.origin.x -= root.bounds().x();
    place.origin.y -= root.bounds().y();
    Size size = native.picture->size();
    if (place.isEmpty() || size.width <= 0 || size.height <= 0)
        return;
    cairo_save(context);
    cairo_rectangle(context, place.x(), place.y(), place.width(), place.height());
    cairo_clip(context);
    cairo_translate(context, place.x(), place.y());
    cairo_scale(context, place.width() / size.width, place.height() / size.height);
    cairo_scale(context, 1 / native.picture->scale(), 1 / native.picture->scale());
    cairo_set_source_surface(context, native.picture->surface(), 0, 0);
    cairo_paint(context);
    cairo_restore(context);
}

} // namespace

std::shared_ptr<const Image> Renderer::renderToImage(View& view, double scale,
                                                     const std::vector<NativeContentPicture>& nativeContent)
{
    MAIN_THREAD_ONLY();
    // A scale that is not finite or not positive falls back to 1.
    if (!std::isfinite(scale) || scale <= 0)
        scale = 1.0;
    view.layoutIfNeeded();
    // Rounding up keeps a partial last pixel: width 100.2 at scale 2 gives 201. Sizes below 1 or
    // above 16384 return null.
    double width = std::ceil(view.bounds().width() * scale);
    double height = std::ceil(view.bounds().height() * scale);
    if (!(width >= 1 && height >= 1 && width <= MaximumSnapshotPixels && height <= MaximumSnapshotPixels))
        return nullptr;
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_t* context = cairo_create(surface);
    // Scaled once so every drawing step below works in points.
    cairo_scale(context, scale, scale);
    render(view, context, Pass::BelowNativeContent);
    for (const auto& native : nativeContent)
        drawNativeContentPicture(view, native, context);
    render(view, context, Pass::AboveNativeContent);
    cairo_destroy(context);
    // Flushing makes all Cairo drawing reach the surface's memory before the Image uses it.
    cairo_surface_flush(surface);
    return std::make_shared<Image>(surface, scale);
}

ErrorOr<void> Renderer::snapshot(View& view, const std::filesystem::path& path, double scale)
{
    auto image = renderToImage(view, scale);
    // renderToImage returns null only for a size out of range or a failed surface.
    if (!image)
        return Error("platform.Renderer", 1, "the view has no drawable size for a snapshot");
    cairo_status_t status = cairo_surface_write_to_png(image->surface(), path.c_str());
    if (status != CAIRO_STATUS_SUCCESS)
        return Error("platform.Renderer", 2,
                     "cannot write " + path.string() + ": " + cairo_status_to_string(status));
    return {};
}

} // namespace platform
