#include "platform/services/Pasteboard.h"

namespace platform {

Pasteboard& Pasteboard::general()
{
    static auto* s_general = new Pasteboard;
    return *s_general;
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
    MutexLocker lock(m_mutex);
    m_string = std::move(text);
}

} // namespace platform
