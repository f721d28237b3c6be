#include "platform/ui/XTestInput.h"

#include "platform/runloop/MainThread.h"

#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cmath>
#include <map>

namespace platform {

struct XTestInput::Display {
    ::Display* display{nullptr};
    // Spare keys lent to characters, kept for the object's life: GTK reads the keyboard map as it
    // takes the key events, later, so a key taken back or lent again at once would type the wrong thing.
    std::map<unsigned long, KeyCode> lentKeys;
};

namespace {

// The keysym of a character: Latin-1 ones are their own, the rest in the Unicode keysym range.
unsigned long keysymForCharacter(gunichar character)
{
    if (character == '\n')
        return XK_Return;
    if (character == '\b')
        return XK_BackSpace;
    if (character == '\t')
        return XK_Tab;
    if (character < 0x100)
        return character;
    return 0x01000000 | character;
}

// A key the keyboard map leaves empty, to lend to a character no key types; none when all are taken.
KeyCode spareKeycode(::Display* display)
{
    int minimum = 0;
    int maximum = 0;
    XDisplayKeycodes(display, &minimum, &maximum);
    int perKeycode = 0;
    KeySym* map =
        XGetKeyboardMapping(display, static_cast<KeyCode>(minimum), maximum - minimum + 1, &perKeycode);
    if (!map)
        return 0;
    KeyCode spare = 0;
    for (int keycode = maximum; keycode >= minimum && !spare; --keycode) {
        bool empty = true;
        for (int level = 0; level < perKeycode && empty; ++level)
            empty = map[(keycode - minimum) * perKeycode + level] == NoSymbol;
        if (empty)
            spare = static_cast<KeyCode>(keycode);
    }
    XFree(map);
    return spare;
}

} // namespace

std::unique_ptr<XTestInput> XTestInput::create(GtkWidget* widget)
{
    MAIN_THREAD_ONLY();
    GdkDisplay* gdkDisplay = widget ? gtk_widget_get_display(widget) : nullptr;
    if (!gdkDisplay || !GDK_IS_X11_DISPLAY(gdkDisplay))
        return nullptr;
    auto display = std::make_unique<Display>();
    display->display = gdk_x11_display_get_xdisplay(gdkDisplay);
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (!display->display || !XTestQueryExtension(display->display, &event, &error, &major, &minor))
        return nullptr;
    return std::unique_ptr<XTestInput>(new XTestInput(widget, std::move(display)));
}

XTestInput::XTestInput(GtkWidget* widget, std::unique_ptr<Display> display)
    : m_widget(GTK_WIDGET(g_object_ref(widget))), m_display(std::move(display))
{
}

XTestInput::~XTestInput()
{
    KeySym none[2] = {NoSymbol, NoSymbol};
    for (auto& [keysym, keycode] : m_display->lentKeys)
        XChangeKeyboardMapping(m_display->display, keycode, 2, none, 1);
    XFlush(m_display->display);
    g_object_unref(m_widget);
}

void XTestInput::moveTo(const Point& point)
{
    GtkNative* native = gtk_widget_get_native(m_widget);
    GdkSurface* surface = native ? gtk_native_get_surface(native) : nullptr;
    if (!surface || !GDK_IS_X11_SURFACE(surface))
        return;
    double x = 0;
    double y = 0;
    if (!gtk_widget_translate_coordinates(m_widget, GTK_WIDGET(native), point.x, point.y, &x, &y))
        return;
    double surfaceX = 0;
    double surfaceY = 0;
    gtk_native_get_surface_transform(native, &surfaceX, &surfaceY);
    int scale = gdk_surface_get_scale_factor(surface);
    ::Display* display = m_display->display;
    ::Window root = DefaultRootWindow(display);
    int rootX = 0;
    int rootY = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, gdk_x11_surface_get_xid(surface), root,
                          static_cast<int>(std::lround((x + surfaceX) * scale)),
                          static_cast<int>(std::lround((y + surfaceY) * scale)), &rootX, &rootY, &child);
    XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
}

void XTestInput::move(const Point& point)
{
    MAIN_THREAD_ONLY();
    moveTo(point);
    XFlush(m_display->display);
}

void XTestInput::press(const Point& point)
{
    MAIN_THREAD_ONLY();
    moveTo(point);
    XTestFakeButtonEvent(m_display->display, 1, True, CurrentTime);
    XFlush(m_display->display);
}

void XTestInput::release(const Point& point)
{
    MAIN_THREAD_ONLY();
    moveTo(point);
    XTestFakeButtonEvent(m_display->display, 1, False, CurrentTime);
    XFlush(m_display->display);
}

void XTestInput::tap(const Point& point)
{
    press(point);
    release(point);
}

void XTestInput::scroll(const Point& point, int notches)
{
    MAIN_THREAD_ONLY();
    moveTo(point);
    // Buttons 4 and 5 are the wheel's notches up and down.
    unsigned button = notches < 0 ? 4 : 5;
    for (int notch = 0; notch < std::abs(notches); ++notch) {
        XTestFakeButtonEvent(m_display->display, button, True, CurrentTime);
        XTestFakeButtonEvent(m_display->display, button, False, CurrentTime);
    }
    XFlush(m_display->display);
}

void XTestInput::type(std::string_view utf8)
{
    MAIN_THREAD_ONLY();
    for (const char* next = utf8.data(); next < utf8.data() + utf8.size(); next = g_utf8_next_char(next)) {
        gunichar character =
            g_utf8_get_char_validated(next, static_cast<gssize>(utf8.data() + utf8.size() - next));
        if (character == static_cast<gunichar>(-1) || character == static_cast<gunichar>(-2))
            return;
        strokeKeysym(keysymForCharacter(character));
    }
    XFlush(m_display->display);
}

void XTestInput::strokeKeysym(unsigned long keysym)
{
    ::Display* display = m_display->display;
    KeyCode keycode = XKeysymToKeycode(display, keysym);
    // A key that types the character without a modifier is used as it is; any other character (a
    // capital, a Chinese one) gets a spare key of its own, so no modifier state is involved.
    if (!keycode || XkbKeycodeToKeysym(display, keycode, 0, 0) != keysym) {
        auto lent = m_display->lentKeys.find(keysym);
        if (lent == m_display->lentKeys.end()) {
            KeyCode spare = spareKeycode(display);
            if (!spare)
                return;
            KeySym both[2] = {keysym, keysym};
            XChangeKeyboardMapping(display, spare, 2, both, 1);
            XSync(display, False);
            lent = m_display->lentKeys.emplace(keysym, spare).first;
        }
        keycode = lent->second;
    }
    XTestFakeKeyEvent(display, keycode, True, CurrentTime);
    XTestFakeKeyEvent(display, keycode, False, CurrentTime);
}

} // namespace platform
