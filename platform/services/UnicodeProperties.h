#pragma once

// Unicode character properties the phone OS exposes through its character sets, answered from
// GLib's Unicode tables, and UTF-8 decoding into code points. Stateless; any thread may call them.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Letters, marks and numbers: the phone OS's alphanumeric character set.
bool isAlphanumericCharacter(char32_t character);

// The code points of valid UTF-8 text; each ill-formed byte becomes U+FFFD.
std::vector<char32_t> codePointsOfUTF8(std::string_view text);
std::string utf8OfCodePoint(char32_t character);
// The length in UTF-16 code units, as the phone OS counts string lengths.
std::size_t utf16Length(std::string_view text);
// The UTF-16 code units of the text, as the phone OS's strings hold them.
std::u16string utf16OfUTF8(std::string_view text);
// Back to UTF-8; a surrogate without its partner becomes U+FFFD.
std::string utf8OfUTF16(std::u16string_view units);

} // namespace platform
