#pragma once

#include "platform/foundation/Mutex.h"

// The general pasteboard: the text the user last copied. Kept in memory for the process: the
// headless build and the tests have no desktop clipboard, and the window host may mirror the
// desktop clipboard into it by calling setString(). Any thread may use it.

#include <optional>
#include <string>

namespace platform {

class Pasteboard {
public:
    static Pasteboard& general();

    bool hasStrings() const;
    std::optional<std::string> string() const;
    // Nothing clears it.
    void setString(std::optional<std::string> text);

private:
    mutable Mutex m_mutex;
    std::optional<std::string> m_string GUARDED_BY(m_mutex);
};

} // namespace platform
