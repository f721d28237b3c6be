/*
 * Edits a URL's parts in place. Setters percent-encode plain text into URLParts and getters decode
 * it again, so string() can serialize the stored parts directly.
 */
#include "platform/foundation/URLComponents.h"

namespace platform {

ErrorOr<URLComponents> URLComponents::parse(std::string_view text)
{
    return URLComponents(TRY(parseURLParts(text)));
}

std::optional<std::string> URLComponents::host() const
{
    if (!m_parts.host)
        return std::nullopt;
    return decodedURLPart(*m_parts.host);
}

void URLComponents::setHost(std::optional<std::string_view> host)
{
    if (!host) {
        m_parts.host.reset();
        return;
    }
    // A bracketed address stays one: brackets anywhere else would let the text end the host early and
    // add a port ("[::1]:99") to the URL.
    bool isBracketed = host->size() >= 2 && host->front() == '[' && host->back() == ']' &&
                       host->find_first_of("[]", 1) == host->size() - 1;
    // For example "[::1]" passes. "[::1]:99]" fails, because the first bracket after the opening
    // one is not the last character.
    if (isBracketed) {
        m_parts.host = percentEncode(*host, URLCharacterSet::hostAllowed());
        return;
    }
    // An IPv6 address goes in brackets; its colons must not read as a port.
    if (host->find(':') != std::string_view::npos) {
        // For example "::1" is stored as "[::1]".
        m_parts.host = "[" + std::string(*host) + "]";
        return;
    }
    // Brackets are escaped here, so a plain host cannot open or close an address literal.
    m_parts.host = percentEncode(*host, URLCharacterSet::hostAllowed().removing("[]"));
}

std::string URLComponents::path() const
{
    return decodedURLPart(m_parts.path);
}

// The path is stored encoded, and path() decodes it again.
void URLComponents::setPath(std::string_view path)
{
    m_parts.path = percentEncode(path, URLCharacterSet::pathAllowed());
}

void URLComponents::setFragment(std::optional<std::string_view> fragment)
{
    if (!fragment) {
        m_parts.fragment.reset();
        return;
    }
    m_parts.fragment = percentEncode(*fragment, URLCharacterSet::fragmentAllowed());
}

std::optional<std::vector<QueryItem>> URLComponents::queryItems() const
{
    if (!m_parts.query)
        return std::nullopt;
    std::vector<QueryItem> items;
    std::string_view query = *m_parts.query;
    while (true) {
        auto separator = query.find('&');
        // For "a=1&&b&x=y=z" the pieces give a="1", then b with no value, then x="y=z". The empty
        // piece between the two "&" is dropped.
        auto piece = query.substr(0, separator);
        if (!piece.empty()) {
            auto equals = piece.find('=');
            QueryItem item{decodedURLPart(piece.substr(0, equals)), std::nullopt};
            if (equals != std::string_view::npos)
                item.value = decodedURLPart(piece.substr(equals + 1));
            items.push_back(std::move(item));
        }
        if (separator == std::string_view::npos)
            break;
        query.remove_prefix(separator + 1);
    }
    return items;
}

void URLComponents::setQueryItems(const std::optional<std::vector<QueryItem>>& items)
{
    if (!items) {
        m_parts.query.reset();
        return;
    }
    // An empty list still leaves a query, so the URL ends in "?". Only passing nothing removes the
    // query.
    auto allowed = URLCharacterSet::queryAllowed().removing("&=+#");
    std::string query;
    for (const auto& item : *items) {
        if (!query.empty())
            query += '&';
        query += percentEncode(item.name, allowed);
        if (item.value)
            query += "=" + percentEncode(*item.value, allowed);
    }
    m_parts.query = std::move(query);
}

} // namespace platform
