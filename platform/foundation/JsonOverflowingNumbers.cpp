#include "platform/foundation/JsonOverflowingNumbers.h"

#include <algorithm>
#include <charconv>

namespace platform {

namespace {

bool isDigit(char character)
{
    return character >= '0' && character <= '9';
}

bool isNumberCharacter(char character)
{
    return isDigit(character) || character == '-' || character == '+' || character == '.' ||
           character == 'e' || character == 'E';
}

// Whether a number token is beyond a double's range at the large end. A token out of range at the small
// end (1e-999) reads as 0 and is no overflow: its decimal exponent, as written, is negative.
bool overflows(std::string_view token)
{
    double value = 0;
    auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error != std::errc::result_out_of_range)
        return false;
    std::string_view digits = token.substr(token.starts_with('-') ? 1 : 0);
    std::size_t exponentAt = digits.find_first_of("eE");
    long exponent = 0;
    if (exponentAt != std::string_view::npos) {
        std::string_view written = digits.substr(exponentAt + 1);
        if (written.starts_with('+'))
            written.remove_prefix(1);
        // An exponent too long for a long is as large as the range of a double needs.
        if (std::from_chars(written.data(), written.data() + written.size(), exponent).ec != std::errc())
            return !written.starts_with('-');
        digits = digits.substr(0, exponentAt);
    }
    // The place of the first significant digit: its power of ten.
    std::size_t point = digits.find('.');
    std::string_view whole = digits.substr(0, point);
    std::size_t firstSignificant = whole.find_first_not_of('0');
    if (firstSignificant != std::string_view::npos)
        return exponent + static_cast<long>(whole.size() - firstSignificant) - 1 >= 0;
    std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
    std::size_t leadingZeros = fraction.find_first_not_of('0');
    return leadingZeros != std::string_view::npos && exponent - static_cast<long>(leadingZeros) - 1 >= 0;
}

} // namespace

JsonWithOverflowingNumbersAsZero jsonWithOverflowingNumbersAsZero(std::string_view text)
{
    JsonWithOverflowingNumbersAsZero result;
    result.text.reserve(text.size());
    std::size_t numbers = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == '"') {
            std::size_t end = at + 1;
            while (end < text.size() && text[end] != '"')
                end += text[end] == '\\' ? 2 : 1;
            end = std::min(end + 1, text.size());
            result.text.append(text.substr(at, end - at));
            at = end;
            continue;
        }
        if (text[at] == '-' || isDigit(text[at])) {
            std::size_t end = at;
            while (end < text.size() && isNumberCharacter(text[end]))
                ++end;
            std::string_view token = text.substr(at, end - at);
            if (overflows(token)) {
                result.overflowingNumbers.emplace(numbers, token.starts_with('-'));
                result.text += '0';
            } else {
                result.text.append(token);
            }
            ++numbers;
            at = end;
            continue;
        }
        result.text += text[at++];
    }
    return result;
}

} // namespace platform
