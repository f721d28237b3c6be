// The desktop window that shows the application: a GTK 4 window holding an overlay whose child is a
// drawing area painting the screen (ScreenRenderer) at the screen's size; other widgets (web views)
// may be laid over it in the overlay's fixed layer, and views drawn above native content are drawn
// over those in a layer of their own. Pointer presses, drags and releases become touches of the
// application's front-most window under the pointer, wherever they land; where the application's hit
// test finds a page (NativeInputContent.h), the page's own widget then gets the real events
// too (presses, moves, releases, the wheel, and the keys once tapped), and elsewhere nothing of them
// reaches a page. A finger dragged over a page pans it. Wheel scrolls over the application's views
// scroll them, and keys go to its key window. Focus, minimising
// and closing become the application's life-cycle changes; while it is open the general pasteboard
// is the desktop clipboard, and the application's disabled idle timer keeps the desktop awake. While views
// animate, the window draws a frame about sixty times a second, and stops when they are done. Each frame
// lays the windows out first; a change only to views that draw nothing (those that hold web views) brings
// a frame that places the widgets without drawing the views again. Two seconds after the last frame the
// allocator gives the system back what it keeps of freed memory (FreedMemory.h). Made by
// applicationMain when a display exists; main thread only.
#pragma once

#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/Geometry.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/runloop/FreedMemory.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkApplication GtkApplication;
typedef struct _GskRenderer GskRenderer;
typedef struct _GdkEvent GdkEvent;

namespace platform {

class View;
class Window;
class XTestInput;

class WindowHost {
public:
    // Null when GTK cannot open a display.
    static std::unique_ptr<WindowHost> create(const std::string& title);
    // The live host, or null: views that own native widgets (web views) place them in its overlay.
    static WindowHost* current();
    ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    void present();
    bool isMapped() const;
    void setNeedsDisplay();
    // Runs once the window is closed (after the application heard it).
    void setCloseHandler(std::function<void()> handler) { m_closed = std::move(handler); }

    // The pointer, in screen points, as touches of the application's windows; the pointer's events
    // come through here, and so does the script driver where it cannot make real input.
    void pointerPressed(const Point&);
    void pointerMoved(const Point&);
    void pointerReleased(const Point&);
    void scroll(const Point&, double dx, double dy);

    // The whole window, web content included, as a PNG.
    ErrorOr<void> snapshot(const std::filesystem::path&);
    // Whether a snapshot now would show the window as it stands: laid out since it last changed, and
    // every page shown in it drawn since it came and its document painted since its load began (a page's
    // web process draws on its own time, and a snapshot taken before would show what lies beneath the
    // page, or the blank page the load replaces, instead).
    bool isReadyForSnapshot() const;

    // Keeps the desktop from going idle (blanking the screen, starting its screen saver) while set,
    // through the session's idle inhibitor. Without a session bus, or in a session that offers no
    // inhibitor, there is nobody to ask and the request is only kept.
    void setIdleInhibited(bool inhibited);
    // Whether the desktop took the request.
    bool isIdleInhibitedByDesktop() const { return m_idleInhibitCookie != 0; }

    // Calls back at every frame of the window's frame clock, with the frame's time and the time to the
    // next one in seconds, until removed by the answered id. The clock ticks only while the window is
    // on screen. (FrameClock is the way in for everyone else.)
    unsigned addTickCallback(std::function<void(double timestamp, double duration)>);
    void removeTickCallback(unsigned identifier);

    // Real input for this window through the X server (XTestInput.h), made on first need; null where
    // there is none to be had.
    XTestInput* realInput();
    // The points a wheel notch scrolls the application's views.
    static constexpr double wheelStep = 40;

    // Whether the pointer at this point of the screen goes to a page's own widget: where the
    // application's hit test finds a view that takes native input.
    bool pageTakesPointerAt(const Point&);
    // Whether a pointer event at this point reaches what the application shows there: the page's own
    // widget where its hit test finds a page (the widget placed, shown and taking the pointer), the
    // application's views elsewhere. Not yet for a page still being placed, which a real tap would miss.
    bool pointerReachesWhatIsShownAt(const Point&);
    // Whether a page's widget has the keyboard focus (the page last tapped).
    bool pageHasKeyboardFocus() const;

    // For widgets laid over the drawing (web views): a GtkFixed covering the screen.
    GtkWidget* overlayLayer() const { return m_fixed; }
    GtkWidget* drawingArea() const { return m_drawingArea; }
    // Whether the layer of the views drawn above native content is in the window: only while one of the
    // application's windows has such a view.
    bool isShowingLayerAboveNativeContent() const;

private:
    WindowHost() = default;
    // The steps of create: the window and its layers; the pointer, wheel and keys; the window's focus,
    // closing and minimising.
    void makeLayers(const std::string& title);
    void observeInput();
    bool keyPressed(unsigned keyval, unsigned modifiers);
    void followWindowState();
    Window* windowAt(const Point&) const;
    // The view with native input content (NativeInputContent.h) that takes the pointer where the
    // application's hit test finds it at the point, if any.
    View* pageAt(const Point&);
    // Hands the pointer's presses, moves and releases to the application as touches; true for an event
    // the page under the pointer must not get.
    bool observePointerEvent(GdkEvent*);
    bool pointInOverlay(GdkEvent*, Point&) const;
    void giveKeyboardFocusForPressAt(const Point&);
    // The application the session knows this window by, made on first need; null where there is no
    // session bus to register it on.
    GtkApplication* sessionApplication();
    void closed();
    // Has every window ask this host for its frames: a redraw, or only a frame that lays out and
    // places native widgets.
    void followWindows();
    void queueDraw();
    void queueFrame();
    // At the start of each frame, before GTK lays out its widgets.
    void beginFrame();
    void drawFrontLayerIfNeeded();

    GtkWidget* m_window{nullptr};
    GtkApplication* m_application{nullptr};
    bool m_triedSessionApplication{false};
    unsigned m_idleInhibitCookie{0};
    GtkWidget* m_overlay{nullptr};
    GtkWidget* m_drawingArea{nullptr};
    GtkWidget* m_fixed{nullptr};
    GtkWidget* m_frontArea{nullptr};
    GtkWidget* m_inputShield{nullptr};
    // Draws snapshots, realized at the first.
    GskRenderer* m_snapshotRenderer{nullptr};
    bool m_frontLayerNeedsDraw{false};
    Point m_pointer;
    bool m_pointerDown{false};
    // The page the finger came down on, while it is down.
    WeakPtr<View> m_pageTouched;
    bool m_closedOnce{false};
    Window* m_touchWindow{nullptr};
    std::function<void()> m_closed;
    std::unique_ptr<XTestInput> m_realInput;
    bool m_triedRealInput{false};
    // What screens, pages and players freed while the window changed goes back to the system once it
    // has stood still a moment.
    FreedMemoryRelease m_freedMemoryRelease{std::chrono::seconds(2)};
};

} // namespace platform
