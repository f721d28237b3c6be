/*
 * Takes a picture of a WebKitGTK view's visible region. takePageSnapshot keeps the completion and
 * the view's point width in a heap PendingSnapshot. finishSnapshot takes it back, copies the
 * texture's pixels into a Cairo image surface, and gives the completion an Image scaled to that
 * width, or null.
 */
#include "platform/web/WebKitPageSnapshot.h"

#include "platform/ui/Image.h"

#include <memory>

namespace platform {

namespace {

struct PendingSnapshot {
    WebView::SnapshotCompletion completion;
    // The view's width in points when the picture was asked for, to give the picture its scale.
    double pointWidth{0};
};

// GDK hands the pixels over premultiplied in the byte order of Cairo's ARGB32.
std::shared_ptr<const Image> imageFromTexture(GdkTexture* texture, double pointWidth)
{
    int width = gdk_texture_get_width(texture);
    int height = gdk_texture_get_height(texture);
    // An empty texture or a point width that is not positive gives no picture, and this also keeps
    // the scale division below from dividing by zero.
    if (width < 1 || height < 1 || pointWidth <= 0)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // The surface is flushed before its pixels are written directly and marked dirty after, so
    // Cairo keeps no pending or stale data.
    cairo_surface_flush(surface);
    gdk_texture_download(texture, cairo_image_surface_get_data(surface),
                         static_cast<gsize>(cairo_image_surface_get_stride(surface)));
    cairo_surface_mark_dirty(surface);
    // The scale is pixels per point: a 750-pixel texture for a 375-point view gives 2.
    return std::make_shared<Image>(surface, width / pointWidth);
}

void finishSnapshot(GObject* source, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<PendingSnapshot> pending(static_cast<PendingSnapshot*>(data));
    GError* error = nullptr;
    GdkTexture* texture = webKitEngine().webkit_web_view_get_snapshot_finish(
        reinterpret_cast<WebKitWebView*>(source), result, &error);
    // The error is not passed on, so a null picture is the only failure the completion sees.
    g_clear_error(&error);
    std::shared_ptr<const Image> picture = texture ? imageFromTexture(texture, pending->pointWidth) : nullptr;
    if (texture)
        g_object_unref(texture);
    pending->completion(std::move(picture));
}

} // namespace

void takePageSnapshot(WebKitWebView* widget, double pointWidth, WebView::SnapshotCompletion completion)
{
    webKitEngine().webkit_web_view_get_snapshot(
        widget, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_TRANSPARENT_BACKGROUND, nullptr,
        finishSnapshot, new PendingSnapshot{std::move(completion), pointWidth});
}

} // namespace platform
