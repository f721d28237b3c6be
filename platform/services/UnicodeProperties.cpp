/*
 * Answers Unicode questions through GLib: whether a code point counts as a letter, mark or number,
 * and conversions between UTF-8, decoded code points and UTF-16 code units. All UTF-8 decoding
 * goes through codePointsOfUTF8. The UTF-16 length and conversion build on it, so they replace
 * ill-formed input with U+FFFD in the same way.
 */
#include "platform/services/UnicodeProperties.h"

#include <glib.h>

namespace platform {

bool isAlphanumericCharacter(char32_t character)
{
    // Any general category outside these letter, mark and number cases answers false, such as
    // punctuation, spaces, symbols and controls.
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
        // Returns (gunichar)-1 for an invalid sequence and -2 for one cut short by the end of the
        // text, reading no further than end.
        gunichar character = g_utf8_get_char_validated(position, end - position);
        if (character == static_cast<gunichar>(-1) || character == static_cast<gunichar>(-2)) {
            codePoints.push_back(0xFFFD);
            // Skips only one byte, so each bad byte yields its own U+FFFD and decoding resumes at
            // the next byte; "a\xff" gives a, U+FFFD.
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

// Code points above U+FFFF count twice, as each takes a surrogate pair; each ill-formed byte
// counts once, as its U+FFFD.
std::size_t utf16Length(std::string_view text)
{
    std::size_t length = 0;
    for (char32_t character : codePointsOfUTF8(text))
        length += character > 0xFFFF ? 2 : 1;
    return length;
}

std::u16string utf16OfUTF8(std::string_view text)
{
    std::u16string units;
    for (char32_t character : codePointsOfUTF8(text)) {
        if (character <= 0xFFFF) {
            units.push_back(static_cast<char16_t>(character));
            continue;
        }
        // A supplementary code point splits into a pair: U+20000 minus 0x10000 is 0x10000. Its top
        // ten bits give 0xD800 + 0x40 = 0xD840, and its low ten bits give 0xDC00 + 0 = 0xDC00.
        character -= 0x10000;
        units.push_back(static_cast<char16_t>(0xD800 + (character >> 10)));
        units.push_back(static_cast<char16_t>(0xDC00 + (character & 0x3FF)));
    }
    return units;
}

std::string utf8OfUTF16(std::u16string_view units)
{
    auto isHigh = [](char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
    auto isLow = [](char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
    std::string text;
    for (std::size_t index = 0; index < units.size(); ++index) {
        char16_t unit = units[index];
        // Only a high surrogate directly followed by a low one combines; a lone or reversed half
        // falls through to U+FFFD below.
        if (isHigh(unit) && index + 1 < units.size() && isLow(units[index + 1])) {
            text += utf8OfCodePoint(0x10000 + ((char32_t(unit) - 0xD800) << 10) +
                                    (char32_t(units[index + 1]) - 0xDC00));
            ++index;
            continue;
        }
        text += utf8OfCodePoint(isHigh(unit) || isLow(unit) ? 0xFFFD : unit);
    }
    return text;
}

} // namespace platform
