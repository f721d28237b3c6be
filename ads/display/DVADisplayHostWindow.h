#pragma once

// The GTK window the display tests put the full engine's web views in, for as long as it lives: it
// initialises GTK (aborting when there is no display to run on), shows a window of the given size
// and hosts web views in it. Test support of the display programs; main thread only.

#include "platform/runloop/TestSupport.h"
#include "platform/web/WebKitGtkWebView.h"

#include <cstdio>
#include <cstdlib>
#include <gtk/gtk.h>

namespace ads {

class DVADisplayHostWindow {
public:
    DVADisplayHostWindow(int width, int height)
    {
        if (!gtk_init_check()) {
            std::fprintf(stderr, "the display tests need DISPLAY\n");
            std::abort();
        }
        m_window = gtk_window_new();
        gtk_window_set_default_size(GTK_WINDOW(m_window), width, height);
        GtkWidget* layer = gtk_fixed_new();
        gtk_window_set_child(GTK_WINDOW(m_window), layer);
        gtk_window_present(GTK_WINDOW(m_window));
        platform::WebKitGtkWebView::setHostLayer(layer);
    }
    ~DVADisplayHostWindow()
    {
        platform::WebKitGtkWebView::setHostLayer(nullptr);
        gtk_window_destroy(GTK_WINDOW(m_window));
        platform::drainMainLoop();
    }
    DVADisplayHostWindow(const DVADisplayHostWindow&) = delete;
    DVADisplayHostWindow& operator=(const DVADisplayHostWindow&) = delete;

private:
    GtkWidget* m_window;
};

} // namespace ads
