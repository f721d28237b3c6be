/*
 * Decides whether a GTK widget's picture is ready to capture. widgetDrawsSomething snapshots the
 * child and walks its render nodes for anything visible. setWidgetAwaitsFirstPaint attaches state
 * to the widget that widgetPictureSettled reads: each call renders a small fingerprint of the
 * picture and reports settled once it has stayed unchanged for half a second after the paint, or
 * once five seconds have passed. A widget never marked is always settled.
 */
#include "platform/ui/WidgetPicture.h"

#include <algorithm>
#include <cstdint>
#include <gtk/gtk.h>
#include <optional>
#include <vector>

namespace platform {

namespace {

constexpr const char* firstPaintKey = "tpc-first-paint";
// A picture that has not changed for this long after its document painted is taken as that document's;
// one that keeps changing for longer than the limit is an animated page, taken as it stands.
constexpr gint64 settleMicroseconds = 500'000;
constexpr gint64 settleLimitMicroseconds = 5'000'000;

// awaited holds while a load waits for its first paint, and paintedAt is when that wait ended.
// lastPicture and changedAt are the last fingerprint and the time it last differed.
struct FirstPaint {
    bool awaited{false};
    gint64 paintedAt{0};
    std::optional<std::uint64_t> lastPicture;
    gint64 changedAt{0};
};

FirstPaint* firstPaintOf(GtkWidget* widget)
{
    return static_cast<FirstPaint*>(g_object_get_data(G_OBJECT(widget), firstPaintKey));
}

// Whether a picture draws anything: a cairo drawing only when something was recorded in it.
bool drawsSomething(GskRenderNode* node)
{
    switch (gsk_render_node_get_node_type(node)) {
    case GSK_CONTAINER_NODE:
        for (guint index = 0; index < gsk_container_node_get_n_children(node); ++index) {
            if (drawsSomething(gsk_container_node_get_child(node, index)))
                return true;
        }
        return false;
    case GSK_CLIP_NODE:
        return drawsSomething(gsk_clip_node_get_child(node));
    case GSK_ROUNDED_CLIP_NODE:
        return drawsSomething(gsk_rounded_clip_node_get_child(node));
    case GSK_TRANSFORM_NODE:
        return drawsSomething(gsk_transform_node_get_child(node));
    case GSK_OPACITY_NODE:
        return drawsSomething(gsk_opacity_node_get_child(node));
    case GSK_CAIRO_NODE: {
        cairo_surface_t* surface = gsk_cairo_node_get_surface(node);
        // A cairo node with no surface draws nothing. A surface that is not a recording is taken
        // as drawing.
        if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_RECORDING)
            return surface != nullptr;
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
        // Ink extents cover only what was recorded, so an empty recording reports zero width and
        // height.
        cairo_recording_surface_ink_extents(surface, &x, &y, &width, &height);
        return width > 0 && height > 0;
    }
    default:
        // Any other node type counts as drawing.
        return true;
    }
}

// A fingerprint of what `child` draws now, from a small rendering of its picture; none while it draws
// nothing. The renderer is the picture's own, so the window's frames and snapshots keep theirs.
std::optional<std::uint64_t> pictureFingerprint(GtkWidget* parent, GtkWidget* child)
{
    constexpr int side = 96;
    // One renderer is created on first use and kept for the life of the process. It is realized
    // with no surface because it only renders textures here.
    static GskRenderer* renderer = [] {
        GskRenderer* made = gsk_cairo_renderer_new();
        gsk_renderer_realize(made, nullptr, nullptr);
        return made;
    }();
    graphene_rect_t place;
    if (!gtk_widget_compute_bounds(child, parent, &place) || place.size.width <= 0 || place.size.height <= 0)
        return std::nullopt;
    GtkSnapshot* snapshot = gtk_snapshot_new();
    // The child's bounds are mapped onto a 96 by 96 square, so the cost does not grow with widget
    // size. For example, a 960 by 480 child scales by 0.1 and 0.2.
    gtk_snapshot_scale(snapshot, side / place.size.width, side / place.size.height);
    graphene_point_t origin{-place.origin.x, -place.origin.y};
    gtk_snapshot_translate(snapshot, &origin);
    gtk_widget_snapshot_child(parent, child, snapshot);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    if (!node)
        return std::nullopt;
    graphene_rect_t bounds{{0, 0}, {side, side}};
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &bounds);
    gsk_render_node_unref(node);
    if (!texture)
        return std::nullopt;
    std::vector<guchar> pixels(std::size_t(side) * side * 4);
    gdk_texture_download(texture, pixels.data(), side * 4);
    g_object_unref(texture);
    // Each pixel byte is folded into a 64-bit hash by xor then multiply. Only whether two hashes
    // are equal matters to the caller.
    std::uint64_t hash = 14695981039346656037ull;
    for (guchar byte : pixels)
        hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

} // namespace

bool widgetDrawsSomething(GtkWidget* parent, GtkWidget* child)
{
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gtk_widget_snapshot_child(parent, child, snapshot);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    if (!node)
        return false;
    bool draws = drawsSomething(node);
    gsk_render_node_unref(node);
    return draws;
}

// The state is created on first use and freed by the widget's data destructor when the widget is
// finalized.
void setWidgetAwaitsFirstPaint(GtkWidget* widget, bool awaits)
{
    auto* paint = firstPaintOf(widget);
    if (!paint) {
        paint = new FirstPaint;
        g_object_set_data_full(G_OBJECT(widget), firstPaintKey, paint,
                               [](gpointer data) { delete static_cast<FirstPaint*>(data); });
    }
    paint->awaited = awaits;
    // Clearing the mark stamps the paint time that both settle windows are measured from.
    if (!awaits)
        paint->paintedAt = g_get_monotonic_time();
}

bool widgetPictureSettled(GtkWidget* parent, GtkWidget* child)
{
    auto* paint = firstPaintOf(child);
    if (!paint)
        return true;
    if (paint->awaited)
        return false;
    gint64 now = g_get_monotonic_time();
    // Past the limit the picture is accepted without rendering it. Example: paint at 0 s and one
    // change seen at 0.3 s settles from 0.8 s when polled, and at 5 s regardless.
    if (now - paint->paintedAt >= settleLimitMicroseconds)
        return true;
    auto picture = pictureFingerprint(parent, child);
    // A missing fingerprint compares like any other, so a widget drawing nothing can settle too.
    if (picture != paint->lastPicture) {
        paint->lastPicture = picture;
        paint->changedAt = now;
    }
    // Changes are only seen when polled, so a change between two polls is timed from the poll that
    // noticed it.
    return now - std::max(paint->paintedAt, paint->changedAt) >= settleMicroseconds;
}

} // namespace platform
