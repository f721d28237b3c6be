#pragma once

// Percent encoding of URL text: URLCharacterSet names the ASCII characters a URL part may carry as
// they are, percentEncode escapes everything else, percentDecode undoes it. Pure functions; any
// thread may use them.

#include <bitset>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class URLCharacterSet {
public:
    // The sets the phone OS offers for each part of a URL; "%" belongs to none of them.
    static URLCharacterSet unreserved(); // A-Z a-z 0-9 - . _ ~
    static URLCharacterSet userAllowed();
    static URLCharacterSet passwordAllowed();
    static URLCharacterSet hostAllowed();
    static URLCharacterSet pathAllowed();
    static URLCharacterSet queryAllowed();
    static URLCharacterSet fragmentAllowed();

    // A copy that also escapes the given characters: queryAllowed().removing("&=+").
    URLCharacterSet removing(std::string_view characters) const;
    URLCharacterSet adding(std::string_view characters) const;

    bool contains(char character) const
    {
        auto byte = static_cast<unsigned char>(character);
        return byte < 128 && m_members.test(byte);
    }

private:
    URLCharacterSet withMembership(std::string_view characters, bool isMember) const;

    std::bitset<128> m_members;
};

// Escapes each byte outside the set, and every byte of a multi-byte UTF-8 sequence, as "%XX" with
// upper-case hexadecimal digits.
std::string percentEncode(std::string_view text, const URLCharacterSet& allowed);

// Replaces each "%XX" by its byte. Nothing when a "%" is not followed by two hexadecimal digits, or
// when the result is not valid UTF-8 or holds a NUL byte, which no caller can use safely as text.
std::optional<std::string> percentDecode(std::string_view text);

} // namespace platform
