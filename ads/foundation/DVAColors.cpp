/*
 * Converts between colours and packed numbers, and parses hexadecimal colour text by skipping
 * leading blanks and hashes and then reading digits with a saturating scanner.
 */
#include "ads/foundation/DVAColors.h"

#include "platform/foundation/StringUtilities.h"

#include <limits>
#include <string_view>

namespace ads {

namespace {

// '#' is in the set, so "##00ff00" and "# 1" are read as well.
constexpr std::string_view skippedCharacters = " \t\n\r\v\f#";

// The platform scanner's hexadecimal reading: an optional "0x" before the digits, saturating on
// overflow.
std::optional<uint64_t> scanHexadecimal(std::string_view text)
{
    // "0x" is dropped only when a digit follows; for "0x" alone the 0 is read and the x ends the
    // number, giving 0.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
        platform::hexadecimalDigitValue(text[2]))
        text.remove_prefix(2);
    if (text.empty() || !platform::hexadecimalDigitValue(text.front()))
        return std::nullopt;
    uint64_t value = 0;
    for (char character : text) {
        auto digit = platform::hexadecimalDigitValue(character);
        if (!digit)
            break;
        // Past this bound a four-bit shift would lose high bits, so the result saturates at the
        // maximum.
        if (value > (std::numeric_limits<uint64_t>::max() >> 4))
            return std::numeric_limits<uint64_t>::max();
        value = (value << 4) | static_cast<uint64_t>(*digit);
    }
    return value;
}

uint32_t componentByte(double component)
{
    // Truncated, not rounded: 0.5 gives 127.5 and so 0x7F; the mask keeps only the low byte.
    return static_cast<uint32_t>(component * 255.0) & 0xFF;
}

} // namespace

platform::Color DVAColorFromRGBValue(uint32_t rgb)
{
    return platform::Color(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0,
                           1.0);
}

std::optional<platform::Color> DVAColorFromHexString(std::string_view text)
{
    size_t start = text.find_first_not_of(skippedCharacters);
    if (start == std::string_view::npos)
        return std::nullopt;
    auto value = scanHexadecimal(text.substr(start));
    if (!value)
        return std::nullopt;
    return DVAColorFromRGBValue(static_cast<uint32_t>(*value & 0xFFFFFF));
}

uint32_t DVARGBAValueFromColor(const std::optional<platform::Color>& color)
{
    if (!color)
        return 0;
    return componentByte(color->red()) << 24 | componentByte(color->green()) << 16 |
           componentByte(color->blue()) << 8 | componentByte(color->alpha());
}

} // namespace ads
