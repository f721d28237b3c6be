// The launch peer: the least a GTK 4 program does to show something, one window with one label,
// quitting once its first frame is painted, as the app does with --exit-after-first-frame.
// bench/launch.sh runs it turn about with the app. With --stay-open it stays until it is ended, the
// peer of the app at rest for bench/process_tree.sh.
#include <gtk/gtk.h>

namespace {

gboolean quit(gpointer loop)
{
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

// The frame is on screen once the paint is over; leave on the loop's next turn, as the app does.
void afterPaint(GdkFrameClock* clock, gpointer loop)
{
    g_signal_handlers_disconnect_by_func(clock, reinterpret_cast<gpointer>(afterPaint), loop);
    g_idle_add(quit, loop);
}

void mapped(GtkWidget* window, gpointer loop)
{
    g_signal_connect(gtk_widget_get_frame_clock(window), "after-paint", G_CALLBACK(afterPaint), loop);
}

} // namespace

int main(int argc, char** argv)
{
    bool stayOpen = argc > 1 && g_strcmp0(argv[1], "--stay-open") == 0;
    if (!gtk_init_check())
        return 1;
    GMainLoop* loop = g_main_loop_new(nullptr, false);
    GtkWidget* window = gtk_window_new();
    // The app's default screen size, so both paint the same area.
    gtk_window_set_default_size(GTK_WINDOW(window), 375, 667);
    gtk_window_set_child(GTK_WINDOW(window), gtk_label_new("你好 nǐ hǎo"));
    if (!stayOpen)
        g_signal_connect(window, "map", G_CALLBACK(mapped), loop);
    gtk_window_present(GTK_WINDOW(window));
    g_main_loop_run(loop);
    gtk_window_destroy(GTK_WINDOW(window));
    g_main_loop_unref(loop);
    return 0;
}
