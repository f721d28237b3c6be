// Counts the pictures of the windows' views that a window host draws (its drawing below native
// content), drawing each as the host does: for tests that tell a frame that only places native widgets
// from one that draws. Lives while the host draws; main thread only, needs a display.
#pragma once

#include "platform/ui/Renderer.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/WindowHost.h"

#include <gtk/gtk.h>

namespace platform {

class DrawnWindowPictures {
public:
    explicit DrawnWindowPictures(WindowHost& host)
    {
        gtk_drawing_area_set_draw_func(
            GTK_DRAWING_AREA(host.drawingArea()),
            +[](GtkDrawingArea*, cairo_t* context, int, int, gpointer count) {
                ++*static_cast<int*>(count);
                ScreenRenderer::render(context, Renderer::Pass::BelowNativeContent);
            },
            &m_count, nullptr);
    }
    DrawnWindowPictures(const DrawnWindowPictures&) = delete;
    DrawnWindowPictures& operator=(const DrawnWindowPictures&) = delete;

    int count() const { return m_count; }

private:
    int m_count{0};
};

} // namespace platform
