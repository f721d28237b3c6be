#pragma once

// The GTK window the display tests put the full engine's web views in, for as long as it lives: it
// initialises GTK (aborting when there is no display to run on), shows a window of the given size
// and hosts web views in it, and tells whether the app still draws. Test support of the display
// programs; main thread only.

#include "platform/runloop/TestSupport.h"
#include "platform/web/WebKitGtkWebView.h"

#include <chrono>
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

    // Asks for a frame of the window and answers whether GTK's frame clock ticked for it while the main
    // loop ran for at most `patience`: whether the app can still draw.
    bool drawsAFrame(std::chrono::milliseconds patience)
    {
        bool ticked = false;
        guint callback = gtk_widget_add_tick_callback(
            m_window,
            [](GtkWidget*, GdkFrameClock*, gpointer flag) {
                *static_cast<bool*>(flag) = true;
                return G_SOURCE_REMOVE;
            },
            &ticked, nullptr);
        gtk_widget_queue_draw(m_window);
        bool drawn = platform::spinUntil([&] { return ticked; }, patience);
        if (!drawn)
            gtk_widget_remove_tick_callback(m_window, callback);
        return drawn;
    }

private:
    GtkWidget* m_window;
};

} // namespace ads
