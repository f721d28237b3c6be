#include "platform/services/UnicodeProperties.h"

#include <glib.h>

namespace platform {

bool isAlphanumericCharacter(char32_t character)
{
    switch (g_unichar_type(character)) {
    case G_UNICODE_LOWERCASE_LETTER:
    case G_UNICODE_MODIFIER_LETTER:
    case G_UNICODE_OTHER_LETTER:
    case G_UNICODE_TITLECASE_LETTER:
    case G_UNICODE_UPPERCASE_LETTER:
    case G_UNICODE_SPACING_MARK:
    case G_UNICODE_ENCLOSING_MARK:
    case G_UNICODE_NON_SPACING_MARK:
    case G_UNICODE_DECIMAL_NUMBER:
    case G_UNICODE_LETTER_NUMBER:
    case G_UNICODE_OTHER_NUMBER:
        return true;
    default:
        return false;
    }
}

std::vector<char32_t> codePointsOfUTF8(std::string_view text)
{
    std::vector<char32_t> codePoints;
    const char* position = text.data();
    const char* end = text.data() + text.size();
    while (position < end) {
        gunichar character = g_utf8_get_char_validated(position, end - position);
        if (character == static_cast<gunichar>(-1) || character == static_cast<gunichar>(-2)) {
            codePoints.push_back(0xFFFD);
            ++position;
            continue;
        }
        codePoints.push_back(character);
        position = g_utf8_next_char(position);
    }
    return codePoints;
}

std::string utf8OfCodePoint(char32_t character)
{
    char buffer[6];
    int length = g_unichar_to_utf8(character, buffer);
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::size_t utf16Length(std::string_view text)
{
    std::size_t length = 0;
    for (char32_t character : codePointsOfUTF8(text))
        length += character > 0xFFFF ? 2 : 1;
    return length;
}

} // namespace platform
