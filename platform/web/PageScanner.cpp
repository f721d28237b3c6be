/*
 * Pulls the title, the body's text and the JavaScript script elements out of HTML by plain
 * case-insensitive substring search, without building any tree. scanPage makes three independent
 * passes over the same text: the first title element, the first body element run through
 * textContent, and every script start tag in order, whose attribute text goes through attribute
 * and isScriptType. The helpers hold no state and return owned strings. Entities are decoded in
 * the title and body text only; script sources and src values are kept as written.
 */
#include "platform/web/PageScanner.h"

#include "platform/foundation/StringUtilities.h"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

// Tag and attribute names are ASCII, and so is their case; the C library's tolower would ask the
// locale about every character of the page.
char asciiLowercase(char character)
{
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

// Returns the needle's offset in the whole text, not from `from`; a `from` past the end is clamped
// to the end, so nothing is found rather than anything read out of range.
std::size_t findCaseInsensitive(std::string_view text, std::string_view needle, std::size_t from)
{
    auto found = std::search(text.begin() + static_cast<std::ptrdiff_t>(std::min(from, text.size())),
                             text.end(), needle.begin(), needle.end(),
                             [](char a, char b) { return asciiLowercase(a) == asciiLowercase(b); });
    return found == text.end() ? std::string_view::npos : static_cast<std::size_t>(found - text.begin());
}

// The value of attribute `name` in a start tag's attribute text, quoted or not.
std::optional<std::string> attribute(std::string_view tag, std::string_view name)
{
    // Each match of the name is only a candidate: it must begin the text or follow white space,
    // and be followed, after optional spaces, by '='; otherwise the scan resumes after it. For "
    // data-type=x type='text/javascript'" and "type", the match inside "data-type" follows '-' and
    // is passed over, and the second gives text/javascript.
    std::size_t position = 0;
    while (position < tag.size()) {
        auto found = findCaseInsensitive(tag, name, position);
        if (found == std::string_view::npos)
            return std::nullopt;
        position = found + name.size();
        bool startsWord = found == 0 || std::isspace(static_cast<unsigned char>(tag[found - 1]));
        auto cursor = position;
        while (cursor < tag.size() && std::isspace(static_cast<unsigned char>(tag[cursor])))
            ++cursor;
        if (!startsWord || cursor >= tag.size() || tag[cursor] != '=')
            continue;
        ++cursor;
        while (cursor < tag.size() && std::isspace(static_cast<unsigned char>(tag[cursor])))
            ++cursor;
        if (cursor >= tag.size())
            return std::string();
        // An '=' with nothing after it gives an empty but present value; an unclosed quote takes
        // the rest of the tag; an unquoted value ends at white space or '>'.
        char quote = tag[cursor];
        if (quote == '"' || quote == '\'') {
            auto end = tag.find(quote, cursor + 1);
            return std::string(tag.substr(cursor + 1, end == std::string_view::npos ? std::string_view::npos
                                                                                    : end - cursor - 1));
        }
        auto end = cursor;
        while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end])) && tag[end] != '>')
            ++end;
        return std::string(tag.substr(cursor, end - cursor));
    }
    return std::nullopt;
}

bool isScriptType(const std::optional<std::string>& type)
{
    // A missing or empty type counts as JavaScript; any other value, trimmed and lowercased, must
    // be one of four JavaScript MIME types, so "module" or "application/json" scripts are left
    // out.
    if (!type || type->empty())
        return true;
    auto lowered = lowercased(trim(*type));
    return lowered == "text/javascript" || lowered == "application/javascript" ||
           lowered == "text/ecmascript" || lowered == "application/ecmascript";
}

std::string decodeBasicEntities(std::string text)
{
    // "&amp;" comes last so an escaped entity is decoded only once: "&amp;lt;" becomes "&lt;", not
    // "<".
    static constexpr std::pair<std::string_view, std::string_view> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", " "}, {"&amp;", "&"},
    };
    for (auto& [entity, replacement] : entities) {
        // The next search starts after the inserted replacement, so that pass never rescans what
        // it just wrote.
        for (auto position = text.find(entity); position != std::string::npos;
             position = text.find(entity, position + replacement.size()))
            text.replace(position, entity.size(), replacement);
    }
    return text;
}

// Text between tags, with the contents of script and style elements left out and white space runs
// folded to one space.
std::string textContent(std::string_view html)
{
    std::string text;
    std::size_t position = 0;
    // Each tag becomes one space so words on either side do not run together: "<p>a</p><p>b</p>"
    // gathers " a  b ", which folds to "a b". A '<' with no '>' after it ends the text there.
    while (position < html.size()) {
        auto open = html.find('<', position);
        text.append(
            html.substr(position, open == std::string_view::npos ? std::string_view::npos : open - position));
        if (open == std::string_view::npos)
            break;
        auto close = html.find('>', open);
        if (close == std::string_view::npos)
            break;
        auto tag = html.substr(open, close - open);
        position = close + 1;
        // On a script or style start tag, scanning jumps to the '<' of the matching end tag, which
        // the next turn then treats as an ordinary tag; with no end tag the rest of the input is
        // skipped.
        for (std::string_view skipped : {"<script", "<style"}) {
            if (findCaseInsensitive(tag, skipped, 0) == 0) {
                auto end =
                    findCaseInsensitive(html, std::string("</") + std::string(skipped.substr(1)), position);
                position = end == std::string_view::npos ? html.size() : end;
            }
        }
        text.push_back(' ');
    }
    std::string folded;
    // Entities are decoded before folding, so "&nbsp;" becomes a space and folds with its
    // neighbours; leading spaces are dropped here and a trailing one below.
    for (char character : decodeBasicEntities(text)) {
        bool space = std::isspace(static_cast<unsigned char>(character));
        if (space && (folded.empty() || folded.back() == ' '))
            continue;
        folded.push_back(space ? ' ' : character);
    }
    if (!folded.empty() && folded.back() == ' ')
        folded.pop_back();
    return folded;
}

} // namespace

ScannedPage scanPage(std::string_view html)
{
    ScannedPage page;
    // The title runs from the '>' after the first "<title" to the next "</title"; with either
    // missing, it stays empty.
    if (auto open = findCaseInsensitive(html, "<title", 0); open != std::string_view::npos) {
        auto start = html.find('>', open);
        auto end = start == std::string_view::npos ? start : findCaseInsensitive(html, "</title", start);
        if (end != std::string_view::npos)
            page.title = trim(decodeBasicEntities(std::string(html.substr(start + 1, end - start - 1))));
    }
    auto body = findCaseInsensitive(html, "<body", 0);
    if (body != std::string_view::npos) {
        auto start = html.find('>', body);
        auto end = findCaseInsensitive(html, "</body", start);
        if (start != std::string_view::npos)
            page.bodyText = textContent(html.substr(
                start + 1, end == std::string_view::npos ? std::string_view::npos : end - start - 1));
    }

    std::size_t position = 0;
    while (true) {
        auto open = findCaseInsensitive(html, "<script", position);
        if (open == std::string_view::npos)
            break;
        auto tagEnd = html.find('>', open);
        if (tagEnd == std::string_view::npos)
            break;
        // Skipping the seven characters of "<script" leaves just the attribute text before '>'.
        auto tag = html.substr(open + 7, tagEnd - open - 7);
        auto close = findCaseInsensitive(html, "</script", tagEnd);
        auto contents = html.substr(tagEnd + 1, close == std::string_view::npos ? std::string_view::npos
                                                                                : close - tagEnd - 1);
        // Resuming after the eight characters of "</script" keeps the next search past this
        // element's contents; with no end tag the contents run to the end and the loop stops.
        position = close == std::string_view::npos ? html.size() : close + 8;
        if (!isScriptType(attribute(tag, "type")))
            continue;
        // A src attribute wins, even an empty one: its trimmed value is kept and any inline text
        // is dropped.
        if (auto src = attribute(tag, "src"))
            page.scripts.push_back({std::nullopt, trim(*src)});
        else
            page.scripts.push_back({std::string(contents), std::nullopt});
    }
    return page;
}

} // namespace platform
