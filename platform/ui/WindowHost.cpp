#include "platform/ui/WindowHost.h"

#include "platform/foundation/Bundle.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/MainThread.h"
#include "platform/services/Pasteboard.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/FrameClock.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/WidgetPicture.h"
#include "platform/ui/Window.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace platform {

namespace {

// Lines of text a wheel notch scrolls, in points.
constexpr double wheelStep = 40;

double now()
{
    return Clock::current().monotonicMilliseconds() / 1000.0;
}

// Whether a view of the application's windows is drawn above native content (hidden ones included:
// their layer comes and goes with the view, not with each change of its visibility).
bool drawsAboveNativeContent(View& view)
{
    if (view.drawsAboveNativeContent())
        return true;
    return std::ranges::any_of(view.subviews(),
                               [](View* subview) { return drawsAboveNativeContent(*subview); });
}

bool anyViewDrawsAboveNativeContent()
{
    return std::ranges::any_of(Application::shared().windows(),
                               [](Window* window) { return drawsAboveNativeContent(*window); });
}

void draw(GtkDrawingArea*, cairo_t* context, int, int, gpointer)
{
    ScreenRenderer::render(context, Renderer::Pass::BelowNativeContent);
}

void drawAboveNativeContent(GtkDrawingArea*, cairo_t* context, int, int, gpointer)
{
    ScreenRenderer::render(context, Renderer::Pass::AboveNativeContent);
}

} // namespace

namespace {
WindowHost* s_currentHost = nullptr;
}

WindowHost* WindowHost::current()
{
    MAIN_THREAD_ONLY();
    return s_currentHost;
}

std::unique_ptr<WindowHost> WindowHost::create(const std::string& title)
{
    MAIN_THREAD_ONLY();
    if (!gtk_init_check())
        return nullptr;
    std::unique_ptr<WindowHost> host(new WindowHost);
    WindowHost* self = host.get();
    Rect screen = Screen::main().bounds();

    host->m_window = gtk_window_new();
    g_object_ref_sink(host->m_window);
    gtk_window_set_title(GTK_WINDOW(host->m_window), title.c_str());
    gtk_window_set_resizable(GTK_WINDOW(host->m_window), false);
    host->m_overlay = gtk_overlay_new();
    host->m_drawingArea = gtk_drawing_area_new();
    gtk_drawing_area_set_content_width(GTK_DRAWING_AREA(host->m_drawingArea),
                                       static_cast<int>(screen.width()));
    gtk_drawing_area_set_content_height(GTK_DRAWING_AREA(host->m_drawingArea),
                                        static_cast<int>(screen.height()));
    gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(host->m_drawingArea), draw, nullptr, nullptr);
    auto realized = +[](GtkWidget* area, gpointer data) {
        auto beforePaint =
            +[](GdkFrameClock*, gpointer owner) { static_cast<WindowHost*>(owner)->beginFrame(); };
        g_signal_connect(gtk_widget_get_frame_clock(area), "before-paint", G_CALLBACK(beforePaint), data);
    };
    g_signal_connect(host->m_drawingArea, "realize", G_CALLBACK(realized), self);
    gtk_overlay_set_child(GTK_OVERLAY(host->m_overlay), host->m_drawingArea);
    host->m_fixed = gtk_fixed_new();
    gtk_widget_set_can_target(host->m_fixed, false);
    gtk_overlay_add_overlay(GTK_OVERLAY(host->m_overlay), host->m_fixed);
    // Views drawn above the web views; touches reach them through the drawing below.
    host->m_frontArea = gtk_drawing_area_new();
    gtk_widget_set_can_target(host->m_frontArea, false);
    gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(host->m_frontArea), drawAboveNativeContent, nullptr,
                                   nullptr);
    gtk_overlay_add_overlay(GTK_OVERLAY(host->m_overlay), host->m_frontArea);
    gtk_widget_set_visible(host->m_frontArea, false);
    gtk_window_set_child(GTK_WINDOW(host->m_window), host->m_overlay);

    auto dragBegan = +[](GtkGestureDrag*, double x, double y, gpointer data) {
        static_cast<WindowHost*>(data)->pointerPressed(Point{x, y});
    };
    auto dragMoved = +[](GtkGestureDrag*, double dx, double dy, gpointer data) {
        auto* target = static_cast<WindowHost*>(data);
        target->pointerMoved(Point{target->m_dragStart.x + dx, target->m_dragStart.y + dy});
    };
    auto dragEnded = +[](GtkGestureDrag*, double dx, double dy, gpointer data) {
        auto* target = static_cast<WindowHost*>(data);
        target->pointerReleased(Point{target->m_dragStart.x + dx, target->m_dragStart.y + dy});
    };
    GtkGesture* drag = gtk_gesture_drag_new();
    g_signal_connect(drag, "drag-begin", G_CALLBACK(dragBegan), self);
    g_signal_connect(drag, "drag-update", G_CALLBACK(dragMoved), self);
    g_signal_connect(drag, "drag-end", G_CALLBACK(dragEnded), self);
    gtk_widget_add_controller(host->m_drawingArea, GTK_EVENT_CONTROLLER(drag));

    auto pointerMotion = +[](GtkEventControllerMotion*, double x, double y, gpointer data) {
        static_cast<WindowHost*>(data)->m_pointer = Point{x, y};
    };
    GtkEventController* motion = gtk_event_controller_motion_new();
    g_signal_connect(motion, "motion", G_CALLBACK(pointerMotion), self);
    gtk_widget_add_controller(host->m_drawingArea, motion);

    auto wheelScrolled = +[](GtkEventControllerScroll*, double dx, double dy, gpointer data) -> gboolean {
        auto* target = static_cast<WindowHost*>(data);
        target->scroll(target->m_pointer, dx * wheelStep, dy * wheelStep);
        return true;
    };
    GtkEventController* wheel = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_BOTH_AXES);
    g_signal_connect(wheel, "scroll", G_CALLBACK(wheelScrolled), self);
    gtk_widget_add_controller(host->m_drawingArea, wheel);

    // Keys go to the key window's first responder as text, backspace and return.
    auto keyPressed =
        +[](GtkEventControllerKey*, guint keyval, guint, GdkModifierType state, gpointer) -> gboolean {
        Window* window = Application::shared().keyWindow();
        if (!window || (state & (GDK_CONTROL_MASK | GDK_ALT_MASK)))
            return false;
        if (keyval == GDK_KEY_BackSpace) {
            window->deleteBackward();
            return true;
        }
        if (keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter) {
            window->insertNewline();
            return true;
        }
        gunichar character = gdk_keyval_to_unicode(keyval);
        if (!character || g_unichar_iscntrl(character))
            return false;
        char text[8] = {};
        g_unichar_to_utf8(character, text);
        window->insertText(text);
        return true;
    };
    GtkEventController* keys = gtk_event_controller_key_new();
    g_signal_connect(keys, "key-pressed", G_CALLBACK(keyPressed), nullptr);
    gtk_widget_add_controller(host->m_window, keys);

    auto focusChanged = +[](GObject* window, GParamSpec*, gpointer) {
        Application::shared().hostWindowDidChangeFocus(gtk_window_is_active(GTK_WINDOW(window)));
    };
    auto closeRequested = +[](GtkWindow*, gpointer data) -> gboolean {
        static_cast<WindowHost*>(data)->closed();
        return false;
    };
    // Minimising is a state of the window's surface, known once it is realised.
    auto surfaceStateChanged = +[](GObject* toplevel, GParamSpec*, gpointer) {
        bool minimized = (gdk_toplevel_get_state(GDK_TOPLEVEL(toplevel)) & GDK_TOPLEVEL_STATE_MINIMIZED) != 0;
        Application::shared().hostWindowDidChangeMinimized(minimized);
    };
    auto windowRealized = +[](GtkWidget* window, gpointer stateHandler) {
        GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
        g_signal_connect(surface, "notify::state", G_CALLBACK(stateHandler), nullptr);
    };
    g_signal_connect(host->m_window, "notify::is-active", G_CALLBACK(focusChanged), nullptr);
    g_signal_connect(host->m_window, "close-request", G_CALLBACK(closeRequested), self);
    g_signal_connect(host->m_window, "realize", G_CALLBACK(windowRealized),
                     reinterpret_cast<gpointer>(surfaceStateChanged));

    Application::shared().setNeedsDisplayHandler([self] { self->setNeedsDisplay(); });
    // Animations draw between their start and end values: a frame each tick while they run.
    Animation::setFrameHandler([self] { self->queueDraw(); });
    Pasteboard::general().connectToDesktopClipboard();
    s_currentHost = self;
    FrameClock::windowHostDidChange();
    if (Application::shared().isIdleTimerDisabled())
        host->setIdleInhibited(true);
    return host;
}

WindowHost::~WindowHost()
{
    if (s_currentHost == this) {
        s_currentHost = nullptr;
        FrameClock::windowHostDidChange();
    }
    Pasteboard::general().disconnectFromDesktopClipboard();
    Application::shared().setNeedsDisplayHandler({});
    Animation::setFrameHandler({});
    // No frame will come for what waits on one; it runs all the same.
    ScreenRenderer::releaseWorkAfterFrame();
    ScreenRenderer::forgetDrawnFrames();
    for (Window* window : Application::shared().windows())
        window->setInvalidationHandler({});
    setIdleInhibited(false);
    if (GdkFrameClock* clock = gtk_widget_get_frame_clock(m_drawingArea))
        g_signal_handlers_disconnect_by_data(clock, this);
    if (m_snapshotRenderer) {
        gsk_renderer_unrealize(m_snapshotRenderer);
        g_object_unref(m_snapshotRenderer);
    }
    if (m_window) {
        gtk_window_destroy(GTK_WINDOW(m_window));
        g_object_unref(m_window);
    }
    if (m_application)
        g_object_unref(m_application);
}

unsigned WindowHost::addTickCallback(std::function<void(double timestamp, double duration)> callback)
{
    MAIN_THREAD_ONLY();
    using Callback = std::function<void(double, double)>;
    auto tick = +[](GtkWidget*, GdkFrameClock* clock, gpointer data) -> gboolean {
        double duration = 1.0 / 60;
        gint64 refreshInterval = 0;
        gdk_frame_clock_get_refresh_info(clock, gdk_frame_clock_get_frame_time(clock), &refreshInterval,
                                         nullptr);
        if (refreshInterval > 0)
            duration = static_cast<double>(refreshInterval) / G_USEC_PER_SEC;
        double timestamp = static_cast<double>(gdk_frame_clock_get_frame_time(clock)) / G_USEC_PER_SEC;
        (*static_cast<Callback*>(data))(timestamp, duration);
        return G_SOURCE_CONTINUE;
    };
    return gtk_widget_add_tick_callback(m_drawingArea, tick, new Callback(std::move(callback)),
                                        [](gpointer data) { delete static_cast<Callback*>(data); });
}

void WindowHost::removeTickCallback(unsigned identifier)
{
    MAIN_THREAD_ONLY();
    if (identifier)
        gtk_widget_remove_tick_callback(m_drawingArea, identifier);
}

void WindowHost::setIdleInhibited(bool inhibited)
{
    MAIN_THREAD_ONLY();
    if (!inhibited) {
        if (m_idleInhibitCookie)
            gtk_application_uninhibit(m_application, m_idleInhibitCookie);
        m_idleInhibitCookie = 0;
        return;
    }
    if (m_idleInhibitCookie || !sessionApplication())
        return;
    m_idleInhibitCookie =
        gtk_application_inhibit(m_application, GTK_WINDOW(m_window), GTK_APPLICATION_INHIBIT_IDLE,
                                "The application keeps the screen on.");
}

GtkApplication* WindowHost::sessionApplication()
{
    if (m_triedSessionApplication)
        return m_application;
    m_triedSessionApplication = true;
    // GTK registers the application on the session bus; where there is none it only complains.
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    g_clear_error(&error);
    if (!bus)
        return nullptr;
    g_object_unref(bus);
    std::string identifier = Bundle::main().bundleIdentifier();
    if (!g_application_id_is_valid(identifier.c_str()))
        return nullptr;
    // Other instances of the app run on their own; nothing is handed between them.
    GtkApplication* application = gtk_application_new(identifier.c_str(), G_APPLICATION_NON_UNIQUE);
    if (!g_application_register(G_APPLICATION(application), nullptr, &error)) {
        g_clear_error(&error);
        g_object_unref(application);
        return nullptr;
    }
    gtk_window_set_application(GTK_WINDOW(m_window), application);
    m_application = application;
    return m_application;
}

void WindowHost::present()
{
    followWindows();
    gtk_window_present(GTK_WINDOW(m_window));
}

bool WindowHost::isMapped() const
{
    return gtk_widget_get_mapped(m_drawingArea) && gtk_widget_get_width(m_drawingArea) > 0;
}

void WindowHost::setNeedsDisplay()
{
    // Windows shown after start-up ask for frames too.
    followWindows();
    queueDraw();
}

void WindowHost::followWindows()
{
    for (Window* window : Application::shared().windows())
        window->setInvalidationHandler([this](Invalidation invalidation) {
            if (invalidation == Invalidation::Redraw)
                queueDraw();
            else
                queueFrame();
        });
}

void WindowHost::queueFrame()
{
    // A frame that begins (lays out, places native widgets) and paints only what GTK itself has to.
    if (GdkFrameClock* clock = gtk_widget_get_frame_clock(m_drawingArea))
        gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_BEFORE_PAINT);
}

void WindowHost::queueDraw()
{
    gtk_widget_queue_draw(m_drawingArea);
    // Which views draw above native content is looked at once in the frame, however many redraws
    // were asked for before it.
    m_frontLayerNeedsDraw = true;
}

void WindowHost::beginFrame()
{
    // Each frame lays the windows out before anything is placed or drawn, so a frame asked for only to
    // place native widgets still moves what the layout moves (and redraws where that is a drawn view).
    for (Window* window : Application::shared().windows())
        window->layoutIfNeeded();
    drawFrontLayerIfNeeded();
}

void WindowHost::drawFrontLayerIfNeeded()
{
    if (!m_frontLayerNeedsDraw)
        return;
    m_frontLayerNeedsDraw = false;
    // The layer above native content is a window-sized picture of its own, drawn, uploaded and blended
    // at every frame it shows in; it shows only while a view is there to draw in it.
    bool front = anyViewDrawsAboveNativeContent();
    if (gtk_widget_get_visible(m_frontArea) != front)
        gtk_widget_set_visible(m_frontArea, front);
    if (front)
        gtk_widget_queue_draw(m_frontArea);
}

bool WindowHost::isShowingLayerAboveNativeContent() const
{
    return gtk_widget_get_visible(m_frontArea);
}

void WindowHost::closed()
{
    if (m_closedOnce)
        return;
    m_closedOnce = true;
    Application::shared().hostWindowWillClose();
    if (m_closed)
        m_closed();
}

Window* WindowHost::windowAt(const Point& point) const
{
    auto windows = Application::shared().windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if ((*it)->frame().contains(point) && (*it)->isUserInteractionEnabled())
            return *it;
    }
    return nullptr;
}

void WindowHost::pointerPressed(const Point& point)
{
    m_dragStart = point;
    m_pointer = point;
    m_touchWindow = windowAt(point);
    if (Window* window = m_touchWindow) {
        Point local{point.x - window->frame().x(), point.y - window->frame().y()};
        window->sendTouch(TouchPhase::Began, local, now());
    }
}

void WindowHost::pointerMoved(const Point& point)
{
    m_pointer = point;
    if (Window* window = m_touchWindow; window && windowAt(point) == window)
        window->sendTouch(TouchPhase::Moved, {point.x - window->frame().x(), point.y - window->frame().y()},
                          now());
}

void WindowHost::pointerReleased(const Point& point)
{
    Window* window = m_touchWindow;
    m_touchWindow = nullptr;
    // The window may have gone while the finger was down.
    auto windows = Application::shared().windows();
    if (window && std::find(windows.begin(), windows.end(), window) != windows.end())
        window->sendTouch(TouchPhase::Ended, {point.x - window->frame().x(), point.y - window->frame().y()},
                          now());
}

void WindowHost::scroll(const Point& point, double dx, double dy)
{
    if (Window* window = windowAt(point))
        window->sendScroll({point.x - window->frame().x(), point.y - window->frame().y()}, dx, dy);
}

ErrorOr<void> WindowHost::snapshot(const std::filesystem::path& path)
{
    drawFrontLayerIfNeeded();
    int width = gtk_widget_get_width(m_overlay);
    int height = gtk_widget_get_height(m_overlay);
    GtkNative* native = gtk_widget_get_native(m_overlay);
    graphene_rect_t bounds;
    if (width <= 0 || height <= 0 || !native || !gtk_widget_compute_bounds(m_overlay, m_window, &bounds))
        return Error("platform.ui.snapshot", 1, "The window is not on screen yet");
    // Drawn now rather than taken from the last frame: between a request to redraw and the frame
    // that answers it, GTK keeps no picture of the widget, and while views animate there is such a
    // request every frame.
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gtk_widget_snapshot_child(m_window, m_overlay, snapshot);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    if (!node)
        return Error("platform.ui.snapshot", 2, "Nothing was drawn");
    // Rendered by a renderer of its own, never the window's: the window's GL renderer keeps what it
    // rasterizes into the next frame, found by the node's address, and a snapshot's nodes are freed at
    // once, so a node of that frame made at the same address (a page's new picture) was drawn, on
    // screen and in later snapshots, with this window's picture squashed into its place.
    if (!m_snapshotRenderer) {
        m_snapshotRenderer = gsk_cairo_renderer_new();
        // Cairo's needs no surface and cannot fail.
        gsk_renderer_realize(m_snapshotRenderer, nullptr, nullptr);
    }
    GdkTexture* texture = gsk_renderer_render_texture(m_snapshotRenderer, node, &bounds);
    gsk_render_node_unref(node);
    bool saved = texture && gdk_texture_save_to_png(texture, path.c_str());
    if (texture)
        g_object_unref(texture);
    if (!saved)
        return Error("platform.ui.snapshot", 3, "Could not write " + path.string());
    return {};
}

bool WindowHost::isReadyForSnapshot() const
{
    if (!isMapped() || !widgetDrawsSomething(m_window, m_overlay))
        return false;
    for (GtkWidget* child = gtk_widget_get_first_child(m_fixed); child;
         child = gtk_widget_get_next_sibling(child)) {
        // Hidden pages are kept in place at no opacity; they show nothing either way.
        if (gtk_widget_get_mapped(child) && gtk_widget_get_opacity(child) > 0 &&
            !widgetDrawsSomething(m_fixed, child))
            return false;
    }
    return true;
}

} // namespace platform
