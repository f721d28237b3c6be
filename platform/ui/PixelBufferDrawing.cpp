#include "platform/ui/PixelBufferDrawing.h"

#include "platform/media/VideoOutput.h"
#include "platform/ui/GraphicsContext.h"

#include <cairo.h>

namespace platform {

void drawPixelBuffer(GraphicsContext& context, const PixelBuffer& picture, const Rect& target,
                     const Rect& clip)
{
    if (picture.format != PixelFormat::BGRA || picture.planes.empty() || target.isEmpty())
        return;
    Rect shown = target.intersection(clip);
    if (shown.isEmpty())
        return;
    const auto& plane = picture.planes[0];
    // Cairo reads the pixels where they lie; the surface lives only for this draw.
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(const_cast<unsigned char*>(plane.bytes.data()),
                                            CAIRO_FORMAT_RGB24, plane.width, plane.height, plane.stride);
    cairo_t* cairo = context.cairo();
    cairo_save(cairo);
    cairo_rectangle(cairo, shown.x(), shown.y(), shown.width(), shown.height());
    cairo_clip(cairo);
    cairo_translate(cairo, target.x(), target.y());
    cairo_scale(cairo, target.width() / plane.width, target.height() / plane.height);
    cairo_set_source_surface(cairo, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cairo), CAIRO_FILTER_GOOD);
    // Filtering at the picture's edges reads its own border pixels, not the transparent outside.
    cairo_pattern_set_extend(cairo_get_source(cairo), CAIRO_EXTEND_PAD);
    cairo_paint(cairo);
    cairo_restore(cairo);
    cairo_surface_destroy(surface);
}

} // namespace platform
