#pragma once

// URL: a parsed, valid URL (or relative reference), made only through parse() or fileURL(), so holding
// one means the text was well formed. Keeps the text it was made from as its absolute string. Plain
// value; any thread may use it.
//
// As on the phone OS, path() and host() are percent-decoded while query() and fragment() stay as
// written, still encoded, for callers that split them further.

#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/URLParts.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class URL {
public:
    // Strict: malformed text is an error (domain "NSURLErrorDomain", code -1000), never a guess.
    static ErrorOr<URL> parse(std::string_view text);
    // A "file://" URL for the path, made absolute against the current folder.
    static URL fileURL(const std::filesystem::path&);

    const std::string& absoluteString() const { return m_string; }
    const std::string& scheme() const { return m_parts.scheme; }
    // Without the brackets of an IPv6 literal; empty when the URL has no authority.
    std::string host() const;
    std::optional<std::uint16_t> port() const { return m_parts.port; }
    std::string path() const;
    const std::optional<std::string>& query() const { return m_parts.query; }
    const std::optional<std::string>& fragment() const { return m_parts.fragment; }
    const URLParts& parts() const { return m_parts; }

    bool isFileURL() const;
    // The local path of a file URL; nothing for other URLs or when the path does not decode to
    // valid text.
    std::optional<std::filesystem::path> filePath() const;

    bool operator==(const URL& other) const { return m_string == other.m_string; }

private:
    URL(std::string text, URLParts parts) : m_string(std::move(text)), m_parts(std::move(parts)) {}

    std::string m_string;
    URLParts m_parts;
};

} // namespace platform
