#include "platform/ui/WidgetPicture.h"

#include <gtk/gtk.h>

namespace platform {

namespace {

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
        if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_RECORDING)
            return surface != nullptr;
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
        cairo_recording_surface_ink_extents(surface, &x, &y, &width, &height);
        return width > 0 && height > 0;
    }
    default:
        return true;
    }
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

} // namespace platform
