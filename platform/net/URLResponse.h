#pragma once

// URLResponse is what a load learns before its body: the final URL (after redirects), the MIME type, the
// text encoding name and the expected length. HTTPURLResponse adds the status code and the header fields
// (looked up case-insensitively) and reads the other values from them. Plain copyable values; the usual
// single-writer rules apply.

#include "platform/foundation/URL.h"
#include "platform/net/HTTPHeaderFields.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class URLResponse {
public:
    static constexpr std::int64_t unknownLength = -1;

    URLResponse(URL, std::optional<std::string> mimeType, std::int64_t expectedContentLength,
                std::optional<std::string> textEncodingName);

    const URL& url() const { return m_url; }
    // Lower-cased, without parameters ("text/html").
    const std::optional<std::string>& mimeType() const { return m_mimeType; }
    // The body length the server announced, or unknownLength.
    std::int64_t expectedContentLength() const { return m_expectedContentLength; }
    // The charset the server named ("utf-8"), unquoted.
    const std::optional<std::string>& textEncodingName() const { return m_textEncodingName; }

protected:
    static URLResponse fromHeaderFields(URL, const HTTPHeaderFields&);

private:
    URL m_url;
    std::optional<std::string> m_mimeType;
    std::int64_t m_expectedContentLength{unknownLength};
    std::optional<std::string> m_textEncodingName;
};

class HTTPURLResponse : public URLResponse {
public:
    // The MIME type and text encoding come from "Content-Type", the expected length from "Content-Length"
    // (unknown when absent or not a plain number).
    HTTPURLResponse(URL, int statusCode, HTTPHeaderFields);

    // The status's reason in lower case, as the phone OS words it ("service unavailable"); a code
    // with no reason of its own reads as its class ("server error").
    static std::string localizedStringForStatusCode(int statusCode);

    int statusCode() const { return m_statusCode; }
    const HTTPHeaderFields& allHeaderFields() const { return m_headerFields; }
    std::optional<std::string> valueForHTTPHeaderField(std::string_view name) const
    {
        return m_headerFields.get(name);
    }

private:
    int m_statusCode{0};
    HTTPHeaderFields m_headerFields;
};

} // namespace platform
