/*
 * Turns HTTP header fields into the values a response reports. Content-Type is split at semicolons
 * into a lower-cased MIME type and an unquoted charset parameter. Content-Length is read strictly
 * as a non-negative decimal number, with unknownLength for anything else. HTTPURLResponse builds
 * its URLResponse base from those parsed values and keeps the full header fields beside it. Status
 * text comes from the network engine's phrase table when the engine loads and knows the code, else
 * from the code's hundreds digit.
 */
#include "platform/net/URLResponse.h"

#include "platform/net/NetworkEngine.h"

#include <algorithm>
#include <charconv>

namespace platform {

namespace {

// Strips only spaces and tabs from both ends; an empty or all-blank input gives an empty view.
std::string_view trimmed(std::string_view text)
{
    auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Lowers ASCII A–Z only; every other byte, including non-ASCII ones, passes through unchanged.
std::string asciiLowercased(std::string_view text)
{
    std::string result(text);
    std::ranges::transform(result, result.begin(), [](char character) {
        return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
    });
    return result;
}

struct ContentType {
    std::optional<std::string> mimeType;
    std::optional<std::string> charset;
};

// "text/html; charset=\"UTF-8\"" → ("text/html", "UTF-8"). A value without a "/" names no MIME type.
ContentType parseContentType(std::optional<std::string> header)
{
    ContentType result;
    if (!header)
        return result;
    std::string_view rest(*header);
    // npos when there are no parameters: substr(0, npos) then takes the whole value and the loop
    // below never runs.
    auto separator = rest.find(';');
    auto type = trimmed(rest.substr(0, separator));
    if (type.find('/') != std::string_view::npos)
        result.mimeType = asciiLowercased(type);
    while (separator != std::string_view::npos) {
        rest.remove_prefix(separator + 1);
        separator = rest.find(';');
        auto parameter = trimmed(rest.substr(0, separator));
        auto equals = parameter.find('=');
        // Parameters without '=' or with another name, such as format=flowed, are skipped; the
        // name compares case-insensitively.
        if (equals == std::string_view::npos ||
            asciiLowercased(trimmed(parameter.substr(0, equals))) != "charset")
            continue;
        auto value = trimmed(parameter.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // An empty value, bare (charset=) or quoted (charset=""), leaves charset unset; a later
        // charset parameter overrides an earlier one.
        if (!value.empty())
            result.charset = std::string(value);
    }
    return result;
}

std::int64_t parseContentLength(std::optional<std::string> header)
{
    if (!header)
        return URLResponse::unknownLength;
    auto text = trimmed(*header);
    std::int64_t length = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
    // Rejects parse errors (an empty string, a number past the int64 range), trailing characters
    // ("12abc") and negatives ("-5"); from_chars does not skip leading spaces, which trimmed() has
    // already removed.
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || length < 0)
        return URLResponse::unknownLength;
    return length;
}

} // namespace

// Any negative length, not just -1, is stored as unknownLength.
URLResponse::URLResponse(URL url, std::optional<std::string> mimeType, std::int64_t expectedContentLength,
                         std::optional<std::string> textEncodingName)
    : m_url(std::move(url)), m_mimeType(std::move(mimeType)),
      m_expectedContentLength(expectedContentLength < 0 ? unknownLength : expectedContentLength),
      m_textEncodingName(std::move(textEncodingName))
{
}

URLResponse URLResponse::fromHeaderFields(URL url, const HTTPHeaderFields& headerFields)
{
    auto contentType = parseContentType(headerFields.get("Content-Type"));
    return URLResponse(std::move(url), std::move(contentType.mimeType),
                       parseContentLength(headerFields.get("Content-Length")),
                       std::move(contentType.charset));
}

std::string HTTPURLResponse::localizedStringForStatusCode(int statusCode)
{
    // The engine is asked only for positive codes and only when it loaded; its "Unknown Error"
    // phrase counts as no reason, so 599 falls through to "server error".
    if (auto soup = loadNetworkEngine(); statusCode > 0 && !soup.isError()) {
        const char* phrase = soup.value()->soup_status_get_phrase(static_cast<guint>(statusCode));
        if (phrase && std::string_view(phrase) != "Unknown Error")
            return asciiLowercased(phrase);
    }
    // Integer division picks the class: 503 / 100 is 5; 0 and negative codes give 0 or less and
    // read as "unknown".
    switch (statusCode / 100) {
    case 1:
        return "informational";
    case 2:
        return "success";
    case 3:
        return "redirected";
    case 4:
        return "client error";
    case 5:
        return "server error";
    default:
        return "unknown";
    }
}

// fromHeaderFields reads headerFields before the member is move-initialized from it; the base
// class is initialized first, so this order holds.
HTTPURLResponse::HTTPURLResponse(URL url, int statusCode, HTTPHeaderFields headerFields)
    : URLResponse(fromHeaderFields(std::move(url), headerFields)), m_statusCode(statusCode),
      m_headerFields(std::move(headerFields))
{
}

} // namespace platform
