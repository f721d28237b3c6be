/*
 * Keeps text and an ordered list of attribute runs; runs are only appended, never merged or split,
 * so their order decides which wins where they overlap.
 */
#include "platform/ui/AttributedString.h"

#include <algorithm>

namespace platform {

AttributedString::AttributedString(std::string text, TextAttributes attributes) : m_text(std::move(text))
{
    // No run for default attributes or empty text, so such a string equals a plain one with the
    // same text.
    if (attributes != TextAttributes{} && !m_text.empty())
        m_runs.push_back({0, m_text.size(), std::move(attributes)});
}

void AttributedString::addAttributes(size_t location, size_t length, const TextAttributes& attributes)
{
    if (location >= m_text.size() || length == 0)
        return;
    // Clamps to the text: in 10 bytes, location 7 with length 5 becomes length 3.
    length = std::min(length, m_text.size() - location);
    m_runs.push_back({location, length, attributes});
}

void AttributedString::append(const AttributedString& other)
{
    size_t offset = m_text.size();
    m_text += other.m_text;
    // The other string's runs move by the original length, keeping their order after the existing
    // runs.
    for (const Run& run : other.m_runs)
        m_runs.push_back({run.location + offset, run.length, run.attributes});
}

} // namespace platform
