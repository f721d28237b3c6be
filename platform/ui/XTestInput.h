// Real input for a GTK widget's window, made by the X server's test extension: the pointer's moves,
// presses and releases, wheel notches and key strokes come back from the server as a person's would,
// so GTK hands them to whichever widget is under the pointer or has the focus (web pages among them)
// and a page sees trusted events. For the `--script` driver and the windowed tests. Points are in the
// widget's coordinates. Made only on an X display that has the extension; main thread only.
#pragma once

#include "platform/foundation/Geometry.h"

#include <memory>
#include <string_view>

typedef struct _GtkWidget GtkWidget;

namespace platform {

class XTestInput {
public:
    // Null where the display is not an X server, or the server has no test extension.
    static std::unique_ptr<XTestInput> create(GtkWidget* widget);
    ~XTestInput();
    XTestInput(const XTestInput&) = delete;
    XTestInput& operator=(const XTestInput&) = delete;

    void move(const Point&);
    // The first button, with the pointer moved there first.
    void press(const Point&);
    void release(const Point&);
    // A press and a release at the point.
    void tap(const Point&);
    // Wheel notches over the point: positive scrolls down the content (shows what lies below).
    void scroll(const Point&, int notches);
    // Each character as a key stroke ("\n" is Return, "\b" BackSpace). A character no key of the
    // keyboard map types is given a spare key for its stroke.
    void type(std::string_view utf8);

private:
    struct Display;
    explicit XTestInput(GtkWidget*, std::unique_ptr<Display>);
    // Moves the pointer to the widget's point, in the root window's pixels.
    void moveTo(const Point&);
    void strokeKeysym(unsigned long keysym);

    GtkWidget* m_widget;
    std::unique_ptr<Display> m_display;
};

} // namespace platform
