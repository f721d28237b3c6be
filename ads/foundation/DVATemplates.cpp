/*
 * Expands "@name@" placeholders with regular expressions whose delimiters require an even run of
 * "@" before each "@". Replacement goes through a callback, so inserted values are copied
 * literally. DVASubstituteTemplatePlaceholders chains the steps in order: each value, with its "@"
 * doubled, replaces its name; every leftover placeholder is then removed; only after that are "@@"
 * pairs unescaped, so an inserted "@" is not taken for a delimiter.
 */
#include "ads/foundation/DVATemplates.h"

#include "platform/services/RegularExpression.h"

namespace ads {

namespace {

// Replaces non-overlapping matches from left to right: replacing "@@" with "@" in "@@@" gives
// "@@".
std::string replacingAll(std::string_view text, std::string_view from, std::string_view to)
{
    std::string result;
    std::size_t position = 0;
    while (true) {
        std::size_t found = text.find(from, position);
        if (found == std::string_view::npos)
            break;
        result.append(text.substr(position, found - position));
        result.append(to);
        position = found + from.size();
    }
    result.append(text.substr(position));
    return result;
}

} // namespace

void DVAReplaceTemplatePlaceholder(std::string& text, std::string_view namePattern, std::string_view value)
{
    // Group 1 is the run of escaped pairs before the opening "@" and is kept in the output; the
    // look-behind makes that run start where no "@" precedes it. Example: "@@@a@" gives group 1
    // "@@" followed by "@a@", so the result is "@@" plus the value.
    std::string pattern = "(?<!@)((?:@@)*)@";
    pattern += namePattern;
    pattern += "(?<!@)((?:@@)*)@";
    auto expression = platform::RegularExpression::create(pattern);
    if (expression.isError())
        return;
    // The value goes in literally: no "$1"-style text inside it is ever read as a group reference.
    text = expression->replacingMatches(text, [&](const platform::RegularExpression::Match& match) {
        std::string replacement(match.group(text, 1));
        replacement += value;
        replacement += match.group(text, 2);
        return replacement;
    });
}

void DVAReplaceTemplatePlaceholders(std::string& text,
                                    const std::map<std::string, std::string, std::less<>>& values)
{
    if (values.empty())
        return;
    std::string names;
    for (const auto& [name, value] : values) {
        if (!names.empty())
            names += '|';
        // \Q…\E quotes each name, so characters such as "." match literally. With names "a" and
        // "ab", backtracking matches "@ab@" as "ab", because "a" must be followed by the closing
        // "@".
        names += "\\Q" + name + "\\E";
    }
    auto expression = platform::RegularExpression::create("(?<!@)((?:@@)*)@(" + names + ")(?<!@)((?:@@)*)@");
    if (expression.isError())
        return;
    text = expression->replacingMatches(text, [&](const platform::RegularExpression::Match& match) {
        std::string replacement(match.group(text, 1));
        replacement += values.find(match.group(text, 2))->second;
        replacement += match.group(text, 3);
        return replacement;
    });
}

void DVARemoveTemplatePlaceholders(std::string& text)
{
    DVAReplaceTemplatePlaceholder(text, "[^@]+", "");
}

void DVAUnescapeTemplateAtSigns(std::string& text)
{
    text = replacingAll(text, "@@", "@");
}

void DVASubstituteTemplatePlaceholders(std::string& text, const platform::Dictionary& values)
{
    // Doubling each value's "@" leaves only even runs inside it, so the removal step below does
    // not read an inserted value as a placeholder. For example, "v@w" goes in as "v@@w" and ends
    // as "v@w".
    for (const auto& [name, value] : values) {
        std::string escaped =
            replacingAll(value.isString() ? *value.asString() : value.description(), "@", "@@");
        DVAReplaceTemplatePlaceholder(text, name, escaped);
    }
    DVARemoveTemplatePlaceholders(text);
    DVAUnescapeTemplateAtSigns(text);
}

} // namespace ads
