#include "platform/ui/WindowHost.h"

#include "platform/foundation/Bundle.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/MainThread.h"
#include "platform/services/Pasteboard.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/DrawingTime.h"
#include "platform/ui/FrameClock.h"
#include "platform/ui/NativeInputContent.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/WidgetPicture.h"
#include "platform/ui/Window.h"
#include "platform/ui/XTestInput.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <utility>

namespace platform {

namespace {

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

} // namespace platform

// The layer of the pages' own widgets: never itself the pointer's target, only the pages in it, where
// they lie.
struct TpcPageLayer {
    GtkFixed parent;
};
struct TpcPageLayerClass {
    GtkFixedClass parent;
};
G_DEFINE_TYPE(TpcPageLayer, tpc_page_layer, GTK_TYPE_FIXED)
static void tpc_page_layer_init(TpcPageLayer*) {}
static void tpc_page_layer_class_init(TpcPageLayerClass* layerClass)
{
    GTK_WIDGET_CLASS(layerClass)->contains = [](GtkWidget*, double, double) -> gboolean { return FALSE; };
}

// Laid over everything and drawing nothing, it is the pointer's target wherever the application's
// views take the pointer, so that a page beneath (under a close button, a panel, a dimmed screen) gets
// nothing there; elsewhere the pointer passes through it to the page under it.
struct TpcInputShield {
    GtkWidget parent;
};
struct TpcInputShieldClass {
    GtkWidgetClass parent;
};
G_DEFINE_TYPE(TpcInputShield, tpc_input_shield, GTK_TYPE_WIDGET)
static void tpc_input_shield_init(TpcInputShield*) {}
static void tpc_input_shield_class_init(TpcInputShieldClass* shieldClass)
{
    GTK_WIDGET_CLASS(shieldClass)->contains = [](GtkWidget*, double x, double y) -> gboolean {
        auto* host = platform::WindowHost::current();
        return host && !host->pageTakesPointerAt(platform::Point{x, y});
    };
}

namespace platform {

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
    host->makeLayers(title);
    host->observeInput();
    host->followWindowState();

    WindowHost* self = host.get();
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

// Bottom to top: the application's views, the pages' widgets, the views drawn above the pages, and the
// input shield that takes those views' touches.
void WindowHost::makeLayers(const std::string& title)
{
    Rect screen = Screen::main().bounds();
    m_window = gtk_window_new();
    g_object_ref_sink(m_window);
    gtk_window_set_title(GTK_WINDOW(m_window), title.c_str());
    gtk_window_set_resizable(GTK_WINDOW(m_window), false);
    m_overlay = gtk_overlay_new();
    m_drawingArea = gtk_drawing_area_new();
    gtk_drawing_area_set_content_width(GTK_DRAWING_AREA(m_drawingArea), static_cast<int>(screen.width()));
    gtk_drawing_area_set_content_height(GTK_DRAWING_AREA(m_drawingArea), static_cast<int>(screen.height()));
    gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(m_drawingArea), draw, nullptr, nullptr);
    auto realized = +[](GtkWidget* area, gpointer data) {
        auto beforePaint =
            +[](GdkFrameClock*, gpointer owner) { static_cast<WindowHost*>(owner)->beginFrame(); };
        GdkFrameClock* clock = gtk_widget_get_frame_clock(area);
        g_signal_connect(clock, "before-paint", G_CALLBACK(beforePaint), data);
        g_signal_connect(clock, "after-paint",
                         G_CALLBACK(+[](GdkFrameClock*, gpointer) { endDrawingFrame(); }), nullptr);
    };
    g_signal_connect(m_drawingArea, "realize", G_CALLBACK(realized), this);
    gtk_overlay_set_child(GTK_OVERLAY(m_overlay), m_drawingArea);
    m_fixed = GTK_WIDGET(g_object_new(tpc_page_layer_get_type(), nullptr));
    gtk_overlay_add_overlay(GTK_OVERLAY(m_overlay), m_fixed);
    m_frontArea = gtk_drawing_area_new();
    gtk_widget_set_can_target(m_frontArea, false);
    gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(m_frontArea), drawAboveNativeContent, nullptr, nullptr);
    gtk_overlay_add_overlay(GTK_OVERLAY(m_overlay), m_frontArea);
    gtk_widget_set_visible(m_frontArea, false);
    m_inputShield = GTK_WIDGET(g_object_new(tpc_input_shield_get_type(), nullptr));
    gtk_overlay_add_overlay(GTK_OVERLAY(m_overlay), m_inputShield);
    gtk_window_set_child(GTK_WINDOW(m_window), m_overlay);
}

void WindowHost::observeInput()
{
    // The application sees every press, move and release first, as touches, pages or not, and takes
    // none of them from a page (but the moves of a finger that pans it).
    auto pointerEvent = +[](GtkEventControllerLegacy*, GdkEvent* event, gpointer data) -> gboolean {
        return static_cast<WindowHost*>(data)->observePointerEvent(event);
    };
    GtkEventController* pointer = gtk_event_controller_legacy_new();
    gtk_event_controller_set_propagation_phase(pointer, GTK_PHASE_CAPTURE);
    g_signal_connect(pointer, "event", G_CALLBACK(pointerEvent), this);
    gtk_widget_add_controller(m_overlay, pointer);

    // The wheel scrolls the application's views where they take the pointer; a page scrolls itself.
    auto wheelScrolled = +[](GtkEventControllerScroll*, double dx, double dy, gpointer data) -> gboolean {
        auto* target = static_cast<WindowHost*>(data);
        target->scroll(target->m_pointer, dx * wheelStep, dy * wheelStep);
        return true;
    };
    GtkEventController* wheel = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_BOTH_AXES);
    g_signal_connect(wheel, "scroll", G_CALLBACK(wheelScrolled), this);
    gtk_widget_add_controller(m_inputShield, wheel);

    auto keyPressed =
        +[](GtkEventControllerKey*, guint keyval, guint, GdkModifierType state, gpointer data) -> gboolean {
        return static_cast<WindowHost*>(data)->keyPressed(keyval, state);
    };
    GtkEventController* keys = gtk_event_controller_key_new();
    g_signal_connect(keys, "key-pressed", G_CALLBACK(keyPressed), this);
    gtk_widget_add_controller(m_window, keys);
}

// Keys go to the page that has the keyboard focus (the last one tapped), else to the key window's first
// responder as text, backspace and return.
bool WindowHost::keyPressed(unsigned keyval, unsigned modifiers)
{
    if (pageHasKeyboardFocus())
        return false;
    Window* window = Application::shared().keyWindow();
    if (!window || (modifiers & (GDK_CONTROL_MASK | GDK_ALT_MASK)))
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
}

// Focus, closing and minimising, which the application hears of.
void WindowHost::followWindowState()
{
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
    g_signal_connect(m_window, "notify::is-active", G_CALLBACK(focusChanged), nullptr);
    g_signal_connect(m_window, "close-request", G_CALLBACK(closeRequested), this);
    g_signal_connect(m_window, "realize", G_CALLBACK(windowRealized),
                     reinterpret_cast<gpointer>(surfaceStateChanged));
}

WindowHost::~WindowHost()
{
    m_realInput.reset();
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
    // Connected before any page's widget is: this frame's pages are placed, and its views drawn, at the
    // moment it began.
    beginDrawingFrame();
    m_freedMemoryRelease.noteActivity();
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

XTestInput* WindowHost::realInput()
{
    MAIN_THREAD_ONLY();
    if (!std::exchange(m_triedRealInput, true))
        m_realInput = XTestInput::create(m_overlay);
    return m_realInput.get();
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

View* WindowHost::pageAt(const Point& point)
{
    Window* window = windowAt(point);
    View* hit =
        window ? window->hitTest({point.x - window->frame().x(), point.y - window->frame().y()}) : nullptr;
    auto* content = dynamic_cast<NativeInputContent*>(hit);
    return content && content->takesNativeInput() ? hit : nullptr;
}

bool WindowHost::pageTakesPointerAt(const Point& point)
{
    return pageAt(point) != nullptr;
}

bool WindowHost::pointerReachesWhatIsShownAt(const Point& point)
{
    GtkWidget* picked = gtk_widget_pick(m_overlay, point.x, point.y, GTK_PICK_DEFAULT);
    bool reachesPage = picked && gtk_widget_is_ancestor(picked, m_fixed);
    return reachesPage == pageTakesPointerAt(point);
}

bool WindowHost::pageHasKeyboardFocus() const
{
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(m_window));
    return focus && gtk_widget_is_ancestor(focus, m_fixed);
}

bool WindowHost::pointInOverlay(GdkEvent* event, Point& point) const
{
    double x = 0;
    double y = 0;
    GtkNative* native = gtk_widget_get_native(m_overlay);
    if (!native || !gdk_event_get_position(event, &x, &y))
        return false;
    double surfaceX = 0;
    double surfaceY = 0;
    gtk_native_get_surface_transform(native, &surfaceX, &surfaceY);
    double overlayX = 0;
    double overlayY = 0;
    if (!gtk_widget_translate_coordinates(GTK_WIDGET(native), m_overlay, x - surfaceX, y - surfaceY,
                                          &overlayX, &overlayY))
        return false;
    point = Point{overlayX, overlayY};
    return true;
}

bool WindowHost::observePointerEvent(GdkEvent* event)
{
    auto type = gdk_event_get_event_type(event);
    Point point;
    if ((type != GDK_BUTTON_PRESS && type != GDK_BUTTON_RELEASE && type != GDK_MOTION_NOTIFY) ||
        !pointInOverlay(event, point))
        return false;
    if (type == GDK_MOTION_NOTIFY) {
        m_pointer = point;
        if (!m_pointerDown)
            return false;
        pointerMoved(point);
        // A finger dragged over a page pans it, as on the phone: the page hears no move of the button
        // held down, which would select its text or drag its pictures away.
        auto* page = dynamic_cast<NativeInputContent*>(m_pageTouched.get());
        return page && page->isPanningNativeContent();
    }
    if (gdk_button_event_get_button(event) != GDK_BUTTON_PRIMARY)
        return false;
    if (type == GDK_BUTTON_PRESS) {
        m_pointerDown = true;
        pointerPressed(point);
        giveKeyboardFocusForPressAt(point);
        return false;
    }
    m_pointerDown = false;
    pointerReleased(point);
    return false;
}

void WindowHost::giveKeyboardFocusForPressAt(const Point& point)
{
    // The page under the finger takes the keys; a press on the application's views takes them back
    // from any page.
    GtkWidget* picked = gtk_widget_pick(m_overlay, point.x, point.y, GTK_PICK_DEFAULT);
    if (picked && gtk_widget_is_ancestor(picked, m_fixed)) {
        while (gtk_widget_get_parent(picked) != m_fixed)
            picked = gtk_widget_get_parent(picked);
        gtk_widget_grab_focus(picked);
        return;
    }
    if (pageHasKeyboardFocus())
        gtk_window_set_focus(GTK_WINDOW(m_window), nullptr);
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
    m_pointer = point;
    m_touchWindow = windowAt(point);
    m_pageTouched = pageAt(point);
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
            (!widgetDrawsSomething(m_fixed, child) || !widgetPictureSettled(m_fixed, child)))
            return false;
    }
    return true;
}

} // namespace platform
