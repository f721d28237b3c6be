/*
 * Builds URL values from parsed parts. parse keeps the exact input as the absolute string, while
 * fileURL serializes the parts it builds itself.
 */
#include "platform/foundation/URL.h"

#include <strings.h>

namespace platform {

ErrorOr<URL> URL::parse(std::string_view text)
{
    auto parts = TRY(parseURLParts(text));
    return URL(std::string(text), std::move(parts));
}

URL URL::fileURL(const std::filesystem::path& path)
{
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error);
    URLParts parts;
    parts.scheme = "file";
    parts.host = "";
    parts.path = percentEncode((error ? path : absolute).generic_string(), URLCharacterSet::pathAllowed());
    if (!parts.path.starts_with('/'))
        parts.path.insert(0, "/");
    auto text = serializeURLParts(parts);
    return URL(std::move(text), std::move(parts));
}

std::string URL::host() const
{
    if (!m_parts.host)
        return {};
    const std::string& host = *m_parts.host;
    // A bracketed host is returned without its brackets and without decoding.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        return host.substr(1, host.size() - 2);
    return decodedURLPart(host);
}

std::string URL::path() const
{
    return decodedURLPart(m_parts.path);
}

bool URL::isFileURL() const
{
    return strcasecmp(m_parts.scheme.c_str(), "file") == 0;
}

std::optional<std::filesystem::path> URL::filePath() const
{
    if (!isFileURL())
        return std::nullopt;
    auto decoded = percentDecode(m_parts.path);
    if (!decoded)
        return std::nullopt;
    return std::filesystem::path(*decoded);
}

} // namespace platform
