#pragma once

#include "platform/foundation/Mutex.h"

// The general pasteboard: the text the user last copied. Without a display (the headless build and
// the tests) it is kept in memory for the process. In a window it is the desktop clipboard: the
// window host connects it when it opens, and from then on what the desktop copies becomes this
// pasteboard's string (read as soon as the clipboard changes, since GTK reads the clipboard only
// asynchronously) and what the app sets here is offered to the desktop. Any thread may read and set
// it; connecting and disconnecting belong to the main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class Pasteboard {
public:
    static Pasteboard& general();

    Pasteboard();
    ~Pasteboard();
    Pasteboard(const Pasteboard&) = delete;
    Pasteboard& operator=(const Pasteboard&) = delete;

    bool hasStrings() const;
    std::optional<std::string> string() const;
    // Nothing clears it; a string set here is also offered to the desktop while connected.
    void setString(std::optional<std::string> text);

    // Follows the clipboard of the display GTK has open (nothing without one). Main thread.
    void connectToDesktopClipboard();
    void disconnectFromDesktopClipboard();

private:
    struct DesktopLink;

    // A string the desktop copied, read after `generation`: a string set here since then wins.
    void desktopDidCopy(std::string text, std::uint64_t generation);
    void readDesktopClipboard();

    mutable Mutex m_mutex;
    std::optional<std::string> m_string GUARDED_BY(m_mutex);
    // Counts the strings set here, so a slow read of the desktop never overwrites a newer one.
    std::uint64_t m_generation GUARDED_BY(m_mutex){0};
    std::shared_ptr<DesktopLink> m_link GUARDED_BY(m_mutex);
};

} // namespace platform
