#pragma once

// URLParts: the parts of a URL exactly as written, still percent-encoded, and the strict parser
// that produces them. URL and URLComponents both keep their parts in this form; use those types
// rather than this one. Plain value; any thread.

#include "platform/foundation/ErrorOr.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct URLParts {
    std::string scheme; // Empty for a relative reference.
    std::optional<std::string> userInfo;
    std::optional<std::string> host; // Present exactly when the URL has an authority ("//").
    std::optional<std::uint16_t> port;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    bool operator==(const URLParts&) const = default;
};

// Parses an absolute URL or a relative reference by the generic URL syntax. Fails on anything that
// syntax does not allow: spaces, control and non-ASCII characters, a "%" without two hexadecimal
// digits, a bad scheme, port or IPv6 literal, a second "@" or "#", and http(s), ws(s) and ftp URLs
// without a host.
ErrorOr<URLParts> parseURLParts(std::string_view text);

// Writes the parts back as URL text; parsing the result gives the same parts.
std::string serializeURLParts(const URLParts&);

// A part as text with its escapes decoded; a part whose bytes are not valid text stays as written
// rather than being dropped.
std::string decodedURLPart(std::string_view part);

// The error every malformed URL produces.
Error malformedURLError(std::string_view text, std::string_view reason);

} // namespace platform
