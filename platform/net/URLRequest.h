#pragma once

// URLRequest describes one load: the URL, the HTTP method, header fields and body, the timeout, the cache
// policy, whether cookies take part, the main document it belongs to, and properties that URL protocols
// attach to mark requests they have seen. A plain copyable value; the usual single-writer rules apply.

#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/net/HTTPHeaderFields.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class URLRequestCachePolicy {
    UseProtocolCachePolicy = 0,
    ReloadIgnoringLocalCacheData = 1,
    ReturnCacheDataElseLoad = 2,
    ReturnCacheDataDontLoad = 3,
};

class URLRequest {
public:
    static constexpr double defaultTimeoutInterval = 60;

    explicit URLRequest(URL, URLRequestCachePolicy = URLRequestCachePolicy::UseProtocolCachePolicy,
                        double timeoutInterval = defaultTimeoutInterval);

    const URL& url() const { return m_url; }
    void setURL(URL url) { m_url = std::move(url); }

    const std::string& httpMethod() const { return m_httpMethod; }
    void setHTTPMethod(std::string method) { m_httpMethod = std::move(method); }

    const HTTPHeaderFields& allHTTPHeaderFields() const { return m_headerFields; }
    void setAllHTTPHeaderFields(HTTPHeaderFields fields) { m_headerFields = std::move(fields); }
    std::optional<std::string> valueForHTTPHeaderField(std::string_view name) const
    {
        return m_headerFields.get(name);
    }
    void setValueForHTTPHeaderField(std::string_view value, std::string_view name)
    {
        m_headerFields.set(name, value);
    }
    void addValueForHTTPHeaderField(std::string_view value, std::string_view name)
    {
        m_headerFields.add(name, value);
    }
    void removeHTTPHeaderField(std::string_view name) { m_headerFields.remove(name); }

    const Data& httpBody() const { return m_httpBody; }
    void setHTTPBody(Data body) { m_httpBody = std::move(body); }

    // Seconds the load may stay idle (no response, no data) before it fails as timed out. Values that are not
    // positive and finite read back as the default, so no load ever runs without a timeout.
    double timeoutInterval() const { return m_timeoutInterval; }
    void setTimeoutInterval(double seconds);

    URLRequestCachePolicy cachePolicy() const { return m_cachePolicy; }
    void setCachePolicy(URLRequestCachePolicy policy) { m_cachePolicy = policy; }

    // Off by default here: cookies are stored and sent only for requests that ask for them.
    bool httpShouldHandleCookies() const { return m_httpShouldHandleCookies; }
    void setHTTPShouldHandleCookies(bool handle) { m_httpShouldHandleCookies = handle; }

    // The most body bytes a load keeps in memory; a larger body fails the load with
    // DataLengthExceedsMaximum. None by default.
    std::optional<std::uint64_t> maximumResponseSize() const { return m_maximumResponseSize; }
    void setMaximumResponseSize(std::optional<std::uint64_t> bytes) { m_maximumResponseSize = bytes; }

    const std::optional<URL>& mainDocumentURL() const { return m_mainDocumentURL; }
    void setMainDocumentURL(std::optional<URL> url) { m_mainDocumentURL = std::move(url); }

    // Properties that travel with the request but never reach the wire: URL protocols use them to mark the
    // requests they have already handled.
    const Value* protocolProperty(std::string_view key) const { return m_protocolProperties.get(key); }
    void setProtocolProperty(std::string key, Value value)
    {
        m_protocolProperties.set(std::move(key), std::move(value));
    }
    void removeProtocolProperty(std::string_view key) { m_protocolProperties.remove(key); }

private:
    URL m_url;
    std::string m_httpMethod{"GET"};
    HTTPHeaderFields m_headerFields;
    Data m_httpBody;
    double m_timeoutInterval{defaultTimeoutInterval};
    URLRequestCachePolicy m_cachePolicy{URLRequestCachePolicy::UseProtocolCachePolicy};
    bool m_httpShouldHandleCookies{false};
    std::optional<std::uint64_t> m_maximumResponseSize;
    std::optional<URL> m_mainDocumentURL;
    Dictionary m_protocolProperties;
};

} // namespace platform
