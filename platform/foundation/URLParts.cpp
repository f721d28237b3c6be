/*
 * Parses URL text into URLParts and serializes parts back into text. parseURLParts takes pieces
 * off the text in a fixed order: the fragment after the first "#", then the query after the first
 * "?", then a scheme, an authority after "//", and finally the path. Each piece is checked against
 * its own character set and stored still encoded. Any failure becomes a malformedURLError carrying
 * the whole text. serializeURLParts writes the pieces back with their delimiters.
 */
#include "platform/foundation/URLParts.h"

#include "platform/foundation/PercentEncoding.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <strings.h>

namespace platform {

namespace {

// The phone OS's error for a URL it cannot read: NSURLErrorDomain, NSURLErrorBadURL.
constexpr const char* urlErrorDomain = "NSURLErrorDomain";
constexpr std::int64_t badURLCode = -1000;

bool isAsciiLetter(char character)
{
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
}

bool isDigit(char character)
{
    return character >= '0' && character <= '9';
}

bool isHexadecimalDigit(char character)
{
    return isDigit(character) || (character >= 'a' && character <= 'f') ||
           (character >= 'A' && character <= 'F');
}

bool isValidScheme(std::string_view scheme)
{
    if (scheme.empty() || !isAsciiLetter(scheme.front()))
        return false;
    return std::all_of(scheme.begin(), scheme.end(), [](char character) {
        return isAsciiLetter(character) || isDigit(character) || character == '+' || character == '-' ||
               character == '.';
    });
}

// Every character is in the set or starts a "%XX" escape.
bool isValidEncodedText(std::string_view text, const URLCharacterSet& allowed)
{
    // For example "a%2Fb" passes, while "%zz" or a "%4" at the end fails. A valid escape skips
    // over its two digits.
    for (size_t index = 0; index < text.size(); ++index) {
        if (allowed.contains(text[index]))
            continue;
        if (text[index] != '%' || index + 2 >= text.size() || !isHexadecimalDigit(text[index + 1]) ||
            !isHexadecimalDigit(text[index + 2]))
            return false;
        index += 2;
    }
    return true;
}

bool isValidIPLiteral(std::string_view literal)
{
    // IPvFuture: "v" hex+ "." (unreserved / sub-delims / ":")+
    if (!literal.empty() && (literal.front() == 'v' || literal.front() == 'V')) {
        // "v1.x" passes. "v.x" fails because a dot before index 2 leaves no version digits, and
        // "v1." fails because nothing follows the dot.
        auto dot = literal.find('.');
        if (dot == std::string_view::npos || dot < 2 || dot + 1 == literal.size())
            return false;
        auto version = literal.substr(1, dot - 1);
        if (!std::all_of(version.begin(), version.end(), isHexadecimalDigit))
            return false;
        auto rest = literal.substr(dot + 1);
        auto allowed = URLCharacterSet::userAllowed().adding(":");
        return std::all_of(rest.begin(), rest.end(),
                           [&](char character) { return allowed.contains(character); });
    }
    // The literal is copied so inet_pton gets a NUL-terminated address. Anything inet_pton does
    // not accept as IPv6 fails.
    std::string address(literal);
    std::array<unsigned char, 16> buffer{};
    return inet_pton(AF_INET6, address.c_str(), buffer.data()) == 1;
}

bool requiresHost(const std::string& scheme)
{
    // Schemes are compared without regard to case, so "HTTP:" also requires a host.
    for (const char* special : {"http", "https", "ws", "wss", "ftp"}) {
        if (strcasecmp(scheme.c_str(), special) == 0)
            return true;
    }
    return false;
}

std::optional<Error> parseAuthority(std::string_view fullText, std::string_view authority, URLParts& parts)
{
    // The last "@" splits the authority, so everything before it, colons included, must pass as
    // user information.
    auto at = authority.rfind('@');
    if (at != std::string_view::npos) {
        auto userInfo = authority.substr(0, at);
        if (!isValidEncodedText(userInfo, URLCharacterSet::userAllowed().adding(":")))
            return malformedURLError(fullText, "invalid user information");
        parts.userInfo = std::string(userInfo);
        authority.remove_prefix(at + 1);
    }

    std::string_view portText;
    bool hasPort = false;
    if (authority.starts_with('[')) {
        // The host keeps its brackets, and only a colon may follow the closing one.
        auto close = authority.find(']');
        if (close == std::string_view::npos)
            return malformedURLError(fullText, "unterminated IPv6 address");
        if (!isValidIPLiteral(authority.substr(1, close - 1)))
            return malformedURLError(fullText, "invalid IPv6 address");
        parts.host = std::string(authority.substr(0, close + 1));
        auto rest = authority.substr(close + 1);
        if (!rest.empty() && rest.front() != ':')
            return malformedURLError(fullText, "text after the IPv6 address");
        hasPort = !rest.empty();
        portText = hasPort ? rest.substr(1) : rest;
    } else {
        // The last colon starts the port: "example.com:8080" gives host "example.com" and port
        // 8080.
        auto colon = authority.rfind(':');
        hasPort = colon != std::string_view::npos;
        auto host = authority.substr(0, colon);
        // A host name takes the same characters as a user name: unreserved ones and sub-delimiters.
        if (!isValidEncodedText(host, URLCharacterSet::userAllowed()))
            return malformedURLError(fullText, "invalid host");
        parts.host = std::string(host);
        if (hasPort)
            portText = authority.substr(colon + 1);
    }

    // "host:" with no digits is allowed and means the default port.
    if (!portText.empty()) {
        // Five digits at most, so stoi cannot overflow. "65536" passes this length check and then
        // fails the range check.
        if (portText.size() > 5 || !std::all_of(portText.begin(), portText.end(), isDigit))
            return malformedURLError(fullText, "invalid port");
        int port = std::stoi(std::string(portText));
        if (port > 65535)
            return malformedURLError(fullText, "port out of range");
        parts.port = static_cast<std::uint16_t>(port);
    }
    return std::nullopt;
}

} // namespace

std::string decodedURLPart(std::string_view part)
{
    // Text that does not decode is returned still encoded.
    return percentDecode(part).value_or(std::string(part));
}

Error malformedURLError(std::string_view text, std::string_view reason)
{
    Dictionary userInfo;
    userInfo.set("NSErrorFailingURLStringKey", std::string(text));
    return Error(urlErrorDomain, badURLCode, "Malformed URL: " + std::string(reason), std::move(userInfo));
}

ErrorOr<URLParts> parseURLParts(std::string_view text)
{
    // Empty text is refused here, although an empty path alone would pass the checks below.
    if (text.empty())
        return malformedURLError(text, "empty text");

    URLParts parts;
    std::string_view rest = text;

    // The first "#" ends the URL proper, so a "?" inside the fragment does not start a query.
    auto fragmentStart = rest.find('#');
    if (fragmentStart != std::string_view::npos) {
        auto fragment = rest.substr(fragmentStart + 1);
        if (!isValidEncodedText(fragment, URLCharacterSet::fragmentAllowed()))
            return malformedURLError(text, "invalid fragment");
        parts.fragment = std::string(fragment);
        rest = rest.substr(0, fragmentStart);
    }

    auto queryStart = rest.find('?');
    if (queryStart != std::string_view::npos) {
        auto query = rest.substr(queryStart + 1);
        if (!isValidEncodedText(query, URLCharacterSet::queryAllowed()))
            return malformedURLError(text, "invalid query");
        parts.query = std::string(query);
        rest = rest.substr(0, queryStart);
    }

    // "mailto:a" gives scheme "mailto" and path "a". In "a/b:c" the slash comes first, so the
    // whole text is a path.
    auto schemeEnd = rest.find_first_of(":/");
    if (schemeEnd != std::string_view::npos && rest[schemeEnd] == ':') {
        // A colon before any slash ends a scheme; a relative reference may not have one there.
        auto scheme = rest.substr(0, schemeEnd);
        if (!isValidScheme(scheme))
            return malformedURLError(text, "invalid scheme");
        parts.scheme = std::string(scheme);
        rest.remove_prefix(schemeEnd + 1);
    }

    // This also applies to a reference that starts with "//" and has no scheme.
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        auto authorityEnd = rest.find('/');
        auto authority = rest.substr(0, authorityEnd);
        if (auto error = parseAuthority(text, authority, parts))
            return *error;
        // Without a further slash, the whole remainder was the authority and the path is empty.
        // Otherwise the path keeps its leading slash.
        rest = authorityEnd == std::string_view::npos ? std::string_view{} : rest.substr(authorityEnd);
    }

    if (!isValidEncodedText(rest, URLCharacterSet::pathAllowed()))
        return malformedURLError(text, "invalid path");
    parts.path = std::string(rest);

    if (requiresHost(parts.scheme) && (!parts.host || parts.host->empty()))
        return malformedURLError(text, "missing host");
    return parts;
}

std::string serializeURLParts(const URLParts& parts)
{
    std::string text;
    // The scheme is written only when it is non-empty, so a relative reference stays relative.
    if (!parts.scheme.empty())
        text += parts.scheme + ":";
    if (parts.host) {
        text += "//";
        if (parts.userInfo)
            text += *parts.userInfo + "@";
        text += *parts.host;
        if (parts.port)
            text += ":" + std::to_string(*parts.port);
    }
    text += parts.path;
    if (parts.query)
        text += "?" + *parts.query;
    if (parts.fragment)
        text += "#" + *parts.fragment;
    return text;
}

} // namespace platform
