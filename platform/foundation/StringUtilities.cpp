/*
 * Implements the text helpers on GLib's UTF-8 and Unicode functions. Input is split at NUL bytes,
 * and each piece is repaired by makeValidUtf8 and handed to a GLib routine. The results are joined
 * with the NULs put back, so embedded NULs survive every case mapping. Strings that GLib allocates
 * are taken over by takeCString, which frees them with g_free once copied. Capitalisation walks
 * the repaired text one character at a time and uses isWordCharacter to decide where words start.
 */
#include "platform/foundation/StringUtilities.h"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace platform {

namespace {

struct GFreeDeleter {
    void operator()(char* text) const { g_free(text); }
};
using OwnedCString = std::unique_ptr<char, GFreeDeleter>;

// Copies a GLib result into a std::string and frees it with g_free. A null result gives an empty
// string, and the copy ends at the first NUL.
std::string takeCString(char* text)
{
    OwnedCString owned(text);
    return owned ? std::string(owned.get()) : std::string();
}

// GLib's functions stop at a NUL byte although NUL is valid UTF-8, so text is handled in the pieces
// between NULs and joined again.
std::vector<std::string_view> splitAtNuls(std::string_view text)
{
    // There is always at least one piece. Empty text gives one empty piece, and "a\0" gives "a"
    // and an empty piece, so joining the pieces with NULs restores the input exactly.
    std::vector<std::string_view> pieces;
    while (true) {
        std::size_t nul = text.find('\0');
        pieces.push_back(text.substr(0, nul));
        if (nul == std::string_view::npos)
            return pieces;
        text.remove_prefix(nul + 1);
    }
}

template<typename Mapping> std::string mapBetweenNuls(std::string_view text, Mapping mapping)
{
    std::vector<std::string_view> pieces = splitAtNuls(text);
    // front() cannot fail here because splitAtNuls never returns an empty vector.
    std::string result = mapping(pieces.front());
    for (std::size_t index = 1; index < pieces.size(); ++index) {
        result += '\0';
        result += mapping(pieces[index]);
    }
    return result;
}

// The mapping of one valid piece by a GLib function that returns a new string.
template<typename GLibMapping> std::string mapValidText(std::string_view text, GLibMapping mapping)
{
    return mapBetweenNuls(text, [&](std::string_view piece) {
        // Each piece is repaired on its own, and GLib gets an explicit length, so it reads no
        // further than the piece.
        std::string valid = makeValidUtf8(piece);
        return takeCString(mapping(valid.data(), static_cast<gssize>(valid.size())));
    });
}

void appendCharacter(gunichar character, std::string& output)
{
    // Six bytes hold the longest sequence g_unichar_to_utf8 writes. It returns the byte count, so
    // no terminator is needed.
    char buffer[6];
    int length = g_unichar_to_utf8(character, buffer);
    output.append(buffer, static_cast<std::size_t>(length));
}

// Title case of one character; a few characters (such as "ß") title-case to more than one, which
// g_unichar_totitle cannot express, so those go through the full upper-case mapping instead.
void appendTitleCase(gunichar character, std::string& output)
{
    gunichar title = g_unichar_totitle(character);
    // Characters with a distinct title form take the single-character result, and so do characters
    // that are not lower case, such as digits, capitals and caseless script. Only a lower-case
    // character whose title form is itself falls through. For "ß" that means the upper-case string
    // is used, so "ß" becomes "SS".
    if (title != character || !g_unichar_islower(character)) {
        appendCharacter(title, output);
        return;
    }
    char buffer[6];
    int length = g_unichar_to_utf8(character, buffer);
    output += takeCString(g_utf8_strup(buffer, length));
}

bool isWordCharacter(gunichar character)
{
    // U+2019 is the right single quotation mark, so "it’s" stays one word just like "it's".
    // Combining marks stay in the word of the letter they follow.
    return g_unichar_isalnum(character) || character == '\'' || character == 0x2019 ||
           g_unichar_ismark(character);
}

} // namespace

bool isValidUtf8(std::string_view text)
{
    std::vector<std::string_view> pieces = splitAtNuls(text);
    return std::all_of(pieces.begin(), pieces.end(), [](std::string_view piece) {
        return g_utf8_validate_len(piece.data(), piece.size(), nullptr);
    });
}

// GLib's UTF-8 functions require valid input, so every function below repairs its input first.
std::string makeValidUtf8(std::string_view text)
{
    if (isValidUtf8(text))
        return std::string(text);
    return mapBetweenNuls(text, [](std::string_view piece) {
        return takeCString(g_utf8_make_valid(piece.data(), static_cast<gssize>(piece.size())));
    });
}

std::string caseFold(std::string_view text)
{
    return mapValidText(text, g_utf8_casefold);
}

std::string lowercased(std::string_view text)
{
    return mapValidText(text, g_utf8_strdown);
}

std::string joined(const std::vector<std::string>& items, std::string_view separator)
{
    std::string text;
    for (const auto& item : items) {
        if (&item != &items.front())
            text += separator;
        text += item;
    }
    return text;
}

std::string uppercased(std::string_view text)
{
    return mapValidText(text, g_utf8_strup);
}

std::string capitalized(std::string_view text)
{
    std::string valid = makeValidUtf8(text);
    std::string result;
    result.reserve(valid.size());
    // Any character outside isWordCharacter is copied as it is and starts a new word, so in
    // "good-bye" the "b" after the hyphen is title-cased. A digit counts as a word character: in
    // "2nd", "2" is title-cased (unchanged) and "nd" is lowercased.
    bool atWordStart = true;
    const char* end = valid.data() + valid.size();
    for (const char* position = valid.data(); position < end; position = g_utf8_next_char(position)) {
        gunichar character = g_utf8_get_char(position);
        const char* next = g_utf8_next_char(position);
        if (!isWordCharacter(character)) {
            result.append(position, static_cast<std::size_t>(next - position));
            atWordStart = true;
            continue;
        }
        if (atWordStart)
            appendTitleCase(character, result);
        else
            result += takeCString(g_utf8_strdown(position, next - position));
        atWordStart = false;
    }
    return result;
}

std::string capitalizeFirst(std::string_view text)
{
    std::string valid = makeValidUtf8(text);
    if (valid.empty())
        return valid;
    const char* next = g_utf8_next_char(valid.data());
    std::string result;
    // Only the first character is mapped, and every following byte is appended unchanged. So "ßa"
    // gives "SSa", and "hello wORLD" gives "Hello wORLD".
    appendTitleCase(g_utf8_get_char(valid.data()), result);
    result.append(next, static_cast<std::size_t>(valid.data() + valid.size() - next));
    return result;
}

// Composed form, so "e" + combining acute matches a precomposed "é", yet never plain "e".
std::string foldedForSearch(std::string_view text)
{
    return mapValidText(text, [](const char* segment, gssize length) {
        // The folded copy is freed here. The normalized string is returned for mapValidText to
        // take over.
        OwnedCString folded(g_utf8_casefold(segment, length));
        return g_utf8_normalize(folded.get(), -1, G_NORMALIZE_DEFAULT_COMPOSE);
    });
}

bool containsCaseInsensitive(std::string_view haystack, std::string_view needle)
{
    // This check comes first because finding an empty string would match at position 0.
    if (needle.empty())
        return false;
    return foldedForSearch(haystack).find(foldedForSearch(needle)) != std::string::npos;
}

std::string trim(std::string_view text)
{
    std::string valid = makeValidUtf8(text);
    const char* begin = valid.data();
    const char* end = valid.data() + valid.size();
    // Both ends move by whole characters. When the text is all white space, the two loops meet and
    // the result is empty.
    while (begin < end && g_unichar_isspace(g_utf8_get_char(begin)))
        begin = g_utf8_next_char(begin);
    while (end > begin) {
        const char* previous = g_utf8_prev_char(end);
        if (!g_unichar_isspace(g_utf8_get_char(previous)))
            break;
        end = previous;
    }
    return std::string(begin, end);
}

std::optional<int> hexadecimalDigitValue(char character)
{
    if (character >= '0' && character <= '9')
        return character - '0';
    if (character >= 'a' && character <= 'f')
        return character - 'a' + 10;
    if (character >= 'A' && character <= 'F')
        return character - 'A' + 10;
    return std::nullopt;
}

} // namespace platform
