/*
 * Holds the pasteboard's string under a mutex and, once connected, keeps it in step with the GTK
 * display clipboard through a shared DesktopLink. Setting a string bumps a generation counter and
 * offers the text to the desktop on the main thread. A clipboard "changed" signal starts an
 * asynchronous text read that carries the generation seen at its start. The finished read stores
 * its text only if no string was set here in the meantime. Disconnecting clears the link's
 * back-pointer, so offers and reads that still hold the link drop their text.
 */
#include "platform/services/Pasteboard.h"

#include "platform/runloop/RunLoop.h"

#include <gtk/gtk.h>

namespace platform {

// The connection to the desktop clipboard, shared with the reads in flight: a read that completes
// after the pasteboard disconnected finds no pasteboard and drops its text. Main thread only.
struct Pasteboard::DesktopLink {
    Pasteboard* pasteboard{nullptr};
    GdkClipboard* clipboard{nullptr};
    gulong changedHandler{0};
};

Pasteboard& Pasteboard::general()
{
    // Created once and never destroyed, so it stays valid for the whole process.
    static auto* s_general = new Pasteboard;
    return *s_general;
}

Pasteboard::Pasteboard() = default;

Pasteboard::~Pasteboard()
{
    disconnectFromDesktopClipboard();
}

bool Pasteboard::hasStrings() const
{
    MutexLocker lock(m_mutex);
    return m_string.has_value();
}

std::optional<std::string> Pasteboard::string() const
{
    MutexLocker lock(m_mutex);
    return m_string;
}

void Pasteboard::setString(std::optional<std::string> text)
{
    std::shared_ptr<DesktopLink> link;
    {
        MutexLocker lock(m_mutex);
        m_string = text;
        // A desktop read started before this point now carries an older generation, and
        // desktopDidCopy drops its text.
        ++m_generation;
        link = m_link;
    }
    // Without a connection, or when the new value is nothing, only the in-memory string changes.
    if (!link || !text)
        return;
    // The lambda holds the link rather than the pasteboard, so after a disconnect it still runs
    // and simply skips the offer.
    auto offer = [link, text = std::move(*text)] {
        if (link->pasteboard)
            gdk_clipboard_set_text(link->clipboard, text.c_str());
    };
    // GTK belongs to the main thread.
    if (RunLoop::isMainThread())
        offer();
    else
        RunLoop::main().performAfterDelay(std::chrono::milliseconds(0), std::move(offer));
}

void Pasteboard::connectToDesktopClipboard()
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return;
    {
        MutexLocker lock(m_mutex);
        // A second connect keeps the existing link.
        if (m_link)
            return;
    }
    auto link = std::make_shared<DesktopLink>();
    link->pasteboard = this;
    // The extra reference keeps the clipboard alive until disconnect releases it.
    link->clipboard = GDK_CLIPBOARD(g_object_ref(gdk_display_get_clipboard(display)));
    // The unary plus turns the capture-less lambda into a plain function pointer for G_CALLBACK;
    // the pasteboard arrives as user data.
    auto changed = +[](GdkClipboard*, gpointer pasteboard) {
        static_cast<Pasteboard*>(pasteboard)->readDesktopClipboard();
    };
    link->changedHandler = g_signal_connect(link->clipboard, "changed", G_CALLBACK(changed), this);
    {
        MutexLocker lock(m_mutex);
        m_link = std::move(link);
    }
    // The desktop may hold text copied before the app started.
    readDesktopClipboard();
}

void Pasteboard::disconnectFromDesktopClipboard()
{
    std::shared_ptr<DesktopLink> link;
    {
        MutexLocker lock(m_mutex);
        link = std::move(m_link);
    }
    if (!link)
        return;
    // The handler is removed before the reference is dropped, so no further change reaches a link
    // being torn down.
    g_signal_handler_disconnect(link->clipboard, link->changedHandler);
    g_object_unref(link->clipboard);
    link->pasteboard = nullptr;
}

void Pasteboard::readDesktopClipboard()
{
    struct Read {
        std::shared_ptr<DesktopLink> link;
        std::uint64_t generation;
    };
    // Heap-allocated because it must outlive this call until GTK finishes the read; the callback
    // takes ownership through unique_ptr.
    auto* read = new Read;
    {
        MutexLocker lock(m_mutex);
        read->link = m_link;
        read->generation = m_generation;
    }
    if (!read->link) {
        delete read;
        return;
    }
    auto finished = +[](GObject* clipboard, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Read> request(static_cast<Read*>(data));
        // Anything but text (an image, nothing at all) leaves the pasteboard as it was.
        char* text = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(clipboard), result, nullptr);
        if (!text)
            return;
        std::string copied(text);
        g_free(text);
        if (auto* pasteboard = request->link->pasteboard)
            pasteboard->desktopDidCopy(std::move(copied), request->generation);
    };
    gdk_clipboard_read_text_async(read->link->clipboard, nullptr, finished, read);
}

void Pasteboard::desktopDidCopy(std::string text, std::uint64_t generation)
{
    MutexLocker lock(m_mutex);
    if (generation != m_generation)
        return;
    m_string = std::move(text);
}

} // namespace platform
