/*
 * Keeps header fields in a vector of name/value pairs that is searched linearly, and every lookup
 * goes through find, which compares names with ASCII-only case folding. set and add both append a
 * new pair when no name matches, so a name keeps its first spelling and position; when one
 * matches, set overwrites the value and add appends ", " and the new value. Because no path
 * creates a second pair under an equal name, names stay unique, which equality relies on.
 */
#include "platform/net/HTTPHeaderFields.h"

#include <algorithm>

namespace platform {

namespace {

// Only A to Z change; other bytes, including non-ASCII ones, are left alone, so no locale affects
// name matching.
char asciiLower(char character)
{
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

bool isTokenCharacter(char character)
{
    if ((character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
        (character >= '0' && character <= '9'))
        return true;
    // The punctuation an HTTP token allows; space and colon are not in it, so "Bad Name" and
    // "Bad:Name" fail.
    return std::string_view("!#$%&'*+-.^_`|~").find(character) != std::string_view::npos;
}

} // namespace

HTTPHeaderFields::HTTPHeaderFields(std::initializer_list<Field> fields)
{
    for (const auto& [name, value] : fields)
        set(name, value);
}

HTTPHeaderFields::const_iterator HTTPHeaderFields::find(std::string_view name) const
{
    // The first match wins, and since names are kept unique at most one pair can match.
    return std::ranges::find_if(m_fields, [&](const Field& field) { return namesEqual(field.first, name); });
}

std::optional<std::string> HTTPHeaderFields::get(std::string_view name) const
{
    auto found = find(name);
    if (found == m_fields.end())
        return std::nullopt;
    return found->second;
}

void HTTPHeaderFields::set(std::string_view name, std::string_view value)
{
    auto found = find(name);
    if (found == m_fields.end()) {
        m_fields.emplace_back(std::string(name), std::string(value));
        return;
    }
    // Turning the const_iterator into an index gives write access without a second search; the
    // stored name keeps its first spelling.
    m_fields[found - m_fields.begin()].second = value;
}

void HTTPHeaderFields::add(std::string_view name, std::string_view value)
{
    auto found = find(name);
    if (found == m_fields.end()) {
        m_fields.emplace_back(std::string(name), std::string(value));
        return;
    }
    auto& existing = m_fields[found - m_fields.begin()].second;
    // "text/html" then "application/json" gives "text/html, application/json"; an empty value
    // still appends ", ".
    existing.append(", ").append(value);
}

void HTTPHeaderFields::remove(std::string_view name)
{
    auto found = find(name);
    if (found != m_fields.end())
        m_fields.erase(found);
}

bool HTTPHeaderFields::operator==(const HTTPHeaderFields& other) const
{
    // Names are unique in each block, so equal sizes plus every field found in `other` with the
    // same value means a one-to-one match; values compare case-sensitively.
    if (size() != other.size())
        return false;
    return std::ranges::all_of(m_fields,
                               [&](const Field& field) { return other.get(field.first) == field.second; });
}

bool HTTPHeaderFields::namesEqual(std::string_view first, std::string_view second)
{
    return std::ranges::equal(first, second, [](char a, char b) { return asciiLower(a) == asciiLower(b); });
}

bool HTTPHeaderFields::isValidName(std::string_view name)
{
    return !name.empty() && std::ranges::all_of(name, isTokenCharacter);
}

bool HTTPHeaderFields::isValidValue(std::string_view value)
{
    // The explicit length 3 keeps the NUL in the set searched; the literal alone would stop at it
    // and search only CR and LF.
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

} // namespace platform
