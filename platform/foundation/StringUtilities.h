#pragma once

// Unicode-aware text helpers over UTF-8 std::strings: case folding and case mapping, capitalisation,
// case-insensitive search, validation, trimming, joining and hexadecimal digits. Free functions with no
// state; any thread may call them. Text that is not valid UTF-8 is first repaired (bad bytes become U+FFFD),
// so no input can make them fail.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

bool isValidUtf8(std::string_view text);
// The text itself when valid, else a copy with every ill-formed sequence replaced by U+FFFD.
std::string makeValidUtf8(std::string_view text);

// Full Unicode case folding ("Straße" folds to "strasse"), for comparing text without regard to case.
std::string caseFold(std::string_view text);
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);
// The first letter of every word in title case and the rest lower case: "hello wORLD-wide" becomes
// "Hello World-Wide". A word is a run of letters, digits and apostrophes.
std::string capitalized(std::string_view text);
// Only the first character changes; the rest is kept as it is.
std::string capitalizeFirst(std::string_view text);
// Whether needle occurs in haystack ignoring case; composed and decomposed accents match each other,
// but accented and plain letters do not. An empty needle is never found, as on the phone OS.
bool containsCaseInsensitive(std::string_view haystack, std::string_view needle);
// The form containsCaseInsensitive compares: case folded, accents composed. A text searched many
// times is folded once, and a folded needle is found in it with a plain substring search.
std::string foldedForSearch(std::string_view text);
// Without leading and trailing Unicode white space and line breaks.
std::string trim(std::string_view text);
// The items with the separator between each two.
std::string joined(const std::vector<std::string>& items, std::string_view separator);
// 0 to 15 for '0'–'9', 'a'–'f' and 'A'–'F'; nothing for any other character.
std::optional<int> hexadecimalDigitValue(char character);

} // namespace platform
