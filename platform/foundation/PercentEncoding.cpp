/*
 * Builds URL character sets as 128-bit ASCII membership masks and converts text to and from
 * percent escapes. Every named set starts from unreserved() and extends it with adding(), which
 * like removing() copies the set and changes bits through withMembership(). percentEncode keeps
 * bytes in the set and writes every other byte as "%" and two upper-case hexadecimal digits;
 * percentDecode turns each such triple back into its byte and then rejects results that are not
 * valid UTF-8.
 */
#include "platform/foundation/PercentEncoding.h"

#include "platform/foundation/StringUtilities.h"

#include <glib.h>

namespace platform {

namespace {

// The sub-delimiters shared by the user, password, host, path and query sets.
constexpr std::string_view subDelimiters = "!$&'()*+,;=";

}

URLCharacterSet URLCharacterSet::unreserved()
{
    URLCharacterSet set;
    // Letters and digits are contiguous ranges in ASCII, so each range is filled by a plain loop.
    for (char character = 'a'; character <= 'z'; ++character)
        set.m_members.set(static_cast<unsigned char>(character));
    for (char character = 'A'; character <= 'Z'; ++character)
        set.m_members.set(static_cast<unsigned char>(character));
    for (char character = '0'; character <= '9'; ++character)
        set.m_members.set(static_cast<unsigned char>(character));
    return set.adding("-._~");
}

URLCharacterSet URLCharacterSet::userAllowed()
{
    return unreserved().adding(subDelimiters);
}

URLCharacterSet URLCharacterSet::passwordAllowed()
{
    // Same contents as userAllowed().
    return unreserved().adding(subDelimiters);
}

URLCharacterSet URLCharacterSet::hostAllowed()
{
    // The brackets and colon of an IPv6 literal pass through.
    return unreserved().adding(subDelimiters).adding("[]:");
}

URLCharacterSet URLCharacterSet::pathAllowed()
{
    return unreserved().adding(subDelimiters).adding(":@/");
}

URLCharacterSet URLCharacterSet::queryAllowed()
{
    return unreserved().adding(subDelimiters).adding(":@/?");
}

URLCharacterSet URLCharacterSet::fragmentAllowed()
{
    // The fragment set is identical to the query set.
    return queryAllowed();
}

URLCharacterSet URLCharacterSet::withMembership(std::string_view characters, bool isMember) const
{
    URLCharacterSet copy = *this;
    for (char character : characters) {
        // Bytes of 128 and above are skipped because the bitset has only 128 entries; non-ASCII
        // bytes therefore never become members, which is why every byte of a UTF-8 sequence is
        // escaped.
        if (static_cast<unsigned char>(character) < 128)
            copy.m_members.set(static_cast<unsigned char>(character), isMember);
    }
    return copy;
}

URLCharacterSet URLCharacterSet::removing(std::string_view characters) const
{
    return withMembership(characters, false);
}

URLCharacterSet URLCharacterSet::adding(std::string_view characters) const
{
    return withMembership(characters, true);
}

std::string percentEncode(std::string_view text, const URLCharacterSet& allowed)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string result;
    // The input size is only a lower bound: each escaped byte grows into three characters.
    result.reserve(text.size());
    for (char character : text) {
        if (allowed.contains(character)) {
            result += character;
            continue;
        }
        auto byte = static_cast<unsigned char>(character);
        result += '%';
        // The high nibble, then the low one: byte 0xC3 becomes "%C3".
        result += digits[byte >> 4];
        result += digits[byte & 0xf];
    }
    return result;
}

std::optional<std::string> percentDecode(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (size_t index = 0; index < text.size(); ++index) {
        if (text[index] != '%') {
            result += text[index];
            continue;
        }
        // Both digits must exist, that is index + 2 < size: for "a%4" the "%" is at index 1, 3 >=
        // 3, so decoding fails.
        if (index + 2 >= text.size())
            return std::nullopt;
        auto high = hexadecimalDigitValue(text[index + 1]);
        auto low = hexadecimalDigitValue(text[index + 2]);
        if (!high || !low)
            return std::nullopt;
        // "%41" gives 4 * 16 + 1 = 65, the byte 'A'; "%25" yields a literal '%' that is not
        // scanned again.
        result += static_cast<char>(*high * 16 + *low);
        // Skips the two digits; the loop's increment moves past the second.
        index += 2;
    }
    // A length-bounded validation refuses embedded NUL bytes as well as malformed sequences.
    if (!g_utf8_validate_len(result.data(), result.size(), nullptr))
        return std::nullopt;
    return result;
}

} // namespace platform
