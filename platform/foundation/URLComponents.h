#pragma once

// URLComponents: a URL taken apart for editing (scheme, host, port, path, query items, fragment)
// and put back together with url(), which checks the result as strictly as URL::parse. Setters take
// plain text and encode it; getters of decoded parts decode. Plain value; any thread.

#include "platform/foundation/URL.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct QueryItem {
    std::string name;
    std::optional<std::string> value; // Nothing for a bare "name" with no "=".

    bool operator==(const QueryItem&) const = default;
};

class URLComponents {
public:
    URLComponents() = default;
    explicit URLComponents(const URL& url) : m_parts(url.parts()) {}
    static ErrorOr<URLComponents> parse(std::string_view text);

    const std::string& scheme() const { return m_parts.scheme; }
    void setScheme(std::string scheme) { m_parts.scheme = std::move(scheme); }

    // Decoded; nothing when there is no authority.
    std::optional<std::string> host() const;
    void setHost(std::optional<std::string_view> host);

    std::optional<std::uint16_t> port() const { return m_parts.port; }
    void setPort(std::optional<std::uint16_t> port) { m_parts.port = port; }

    std::string path() const;
    void setPath(std::string_view path);

    // As written, still encoded.
    const std::optional<std::string>& query() const { return m_parts.query; }
    const std::optional<std::string>& fragment() const { return m_parts.fragment; }
    void setFragment(std::optional<std::string_view> fragment);

    // The query split on "&", each piece on its first "=", names and values decoded (a piece that
    // does not decode to text is kept as written). Empty pieces are skipped. Nothing without a query.
    std::optional<std::vector<QueryItem>> queryItems() const;
    // Encodes each name and value, escaping "&", "=", "+" and "#" so they cannot split an item;
    // nothing removes the query.
    void setQueryItems(const std::optional<std::vector<QueryItem>>& items);

    std::string string() const { return serializeURLParts(m_parts); }
    ErrorOr<URL> url() const { return URL::parse(string()); }

private:
    explicit URLComponents(URLParts parts) : m_parts(std::move(parts)) {}

    URLParts m_parts;
};

} // namespace platform
