// What the benchmarks that time an ad to its pixels share: the ads' peer, a bare WebKitGTK view put in
// the window's overlay where the app puts its web views, and the first frame of the window that shows a
// web view's page painted, which ends the timing of both sides alike. WebKitGTK is reached through the
// engine module's table, as platform_web does, so no program links it. Main thread only; needs a display.
#pragma once

#include "bench/MainLoopSlices.h"
#include "platform/ui/View.h"
#include "platform/ui/WidgetPicture.h"
#include "platform/web/EngineModules.h"
#include "platform/web/WebKitGtkWebView.h"

#include <gtk/gtk.h>

#include <string>

namespace bench {

// How a bare view's page reaches the screen: composited on the GPU, the engine's default, or painted
// on the CPU, as the app's ad pages are.
enum class PagePainting { Gpu, Cpu };

class BareWebKitView {
public:
    // In the web process of `related` when there is one (the best the engine offers a new view), else
    // in an in-memory session of its own. Hidden until shown.
    BareWebKitView(GtkWidget* layer, int width, int height, const BareWebKitView* related,
                   PagePainting painting = PagePainting::Gpu)
        : m_layer(layer)
    {
        auto& engine = platform::webKitEngine();
        GType type = engine.webkit_web_view_get_type();
        WebKitSettings* settings = engine.webkit_settings_new();
        if (painting == PagePainting::Cpu)
            engine.webkit_settings_set_hardware_acceleration_policy(
                settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        if (related) {
            m_widget = GTK_WIDGET(
                g_object_new(type, "related-view", related->m_widget, "settings", settings, nullptr));
        } else {
            WebKitNetworkSession* session = engine.webkit_network_session_new_ephemeral();
            m_widget =
                GTK_WIDGET(g_object_new(type, "network-session", session, "settings", settings, nullptr));
            g_object_unref(session);
        }
        g_object_unref(settings);
        g_object_ref_sink(m_widget);
        gtk_widget_set_size_request(m_widget, width, height);
        gtk_widget_set_visible(m_widget, false);
        gtk_fixed_put(GTK_FIXED(m_layer), m_widget, 0, 0);
        g_signal_connect(m_widget, "load-changed",
                         G_CALLBACK(+[](GtkWidget*, WebKitLoadEvent event, gpointer self) {
                             if (event == WEBKIT_LOAD_FINISHED)
                                 static_cast<BareWebKitView*>(self)->m_finished = true;
                         }),
                         this);
        g_signal_connect(
            m_widget, "load-failed",
            G_CALLBACK(+[](GtkWidget*, WebKitLoadEvent, char*, GError*, gpointer self) -> gboolean {
                static_cast<BareWebKitView*>(self)->m_failed = true;
                return FALSE;
            }),
            this);
    }
    ~BareWebKitView()
    {
        g_signal_handlers_disconnect_by_data(m_widget, this);
        gtk_fixed_remove(GTK_FIXED(m_layer), m_widget);
        g_object_unref(m_widget);
    }
    BareWebKitView(const BareWebKitView&) = delete;
    BareWebKitView& operator=(const BareWebKitView&) = delete;

    void load(const std::string& url)
    {
        auto& engine = platform::webKitEngine();
        WebKitURIRequest* request = engine.webkit_uri_request_new(url.c_str());
        // Cast, not checked: the checking macro would call WebKitGTK directly.
        engine.webkit_web_view_load_request(reinterpret_cast<WebKitWebView*>(m_widget), request);
        g_object_unref(request);
    }
    void show() { gtk_widget_set_visible(m_widget, true); }
    void hide() { gtk_widget_set_visible(m_widget, false); }
    bool finished() const { return m_finished; }
    bool failed() const { return m_failed; }
    GtkWidget* widget() const { return m_widget; }

private:
    GtkWidget* m_layer;
    GtkWidget* m_widget{nullptr};
    bool m_finished{false};
    bool m_failed{false};
};

// The widget of the first WebKitGTK view in the tree under `view`, or null.
inline GtkWidget* webWidgetIn(platform::View& view)
{
    if (auto* webView = dynamic_cast<platform::WebKitGtkWebView*>(&view))
        return GTK_WIDGET(webView->widget());
    for (auto* subview : view.subviews()) {
        if (GtkWidget* widget = webWidgetIn(*subview))
            return widget;
    }
    return nullptr;
}

// Whether the widget is on screen with its page painted in it.
inline bool hasPagePixels(GtkWidget* widget)
{
    return gtk_widget_get_mapped(widget) &&
           platform::widgetDrawsSomething(gtk_widget_get_parent(widget), widget);
}

// Runs the main loop until a frame of the window of `layer` is drawn with the widget's page in it (the
// widget on screen, and its picture no longer empty: the web process has painted), or until `giveUp`
// says so; the slices are the main thread's work meanwhile, and `finished` tells whether the frame came.
inline MainLoopSlices waitUntilPainted(
    GtkWidget* widget, GtkWidget* layer, const std::function<bool()>& giveUp = [] { return false; })
{
    struct Watch {
        GtkWidget* widget;
        bool painted{false};
    } watch{widget};
    GdkFrameClock* clock = gtk_widget_get_frame_clock(layer);
    if (!clock)
        return {};
    gulong afterPaint = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](gpointer data) {
                                                     auto* watched = static_cast<Watch*>(data);
                                                     watched->painted =
                                                         watched->painted || hasPagePixels(watched->widget);
                                                 }),
                                                 &watch);
    gtk_widget_queue_draw(layer);
    auto slices = measureMainLoopSlices([&] { return watch.painted || giveUp(); });
    g_signal_handler_disconnect(clock, afterPaint);
    slices.finished = watch.painted;
    return slices;
}

} // namespace bench
