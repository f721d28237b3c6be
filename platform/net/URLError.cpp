#include "platform/net/URLError.h"

#include "platform/foundation/URL.h"
#include "platform/net/NetworkEngine.h"
#include "platform/net/URLErrorPrivate.h"

#include <gio/gio.h>

namespace platform {

namespace {

const char* standardDescription(URLErrorCode code)
{
    switch (code) {
    case URLErrorCode::Unknown:
        return "An unknown error occurred.";
    case URLErrorCode::Cancelled:
        return "cancelled";
    case URLErrorCode::BadURL:
        return "The request is not valid.";
    case URLErrorCode::TimedOut:
        return "The request timed out.";
    case URLErrorCode::UnsupportedURL:
        return "unsupported URL";
    case URLErrorCode::CannotFindHost:
        return "A server with the specified hostname could not be found.";
    case URLErrorCode::CannotConnectToHost:
        return "Could not connect to the server.";
    case URLErrorCode::NetworkConnectionLost:
        return "The network connection was lost.";
    case URLErrorCode::HTTPTooManyRedirects:
        return "too many HTTP redirects";
    case URLErrorCode::ResourceUnavailable:
        return "The resource is not available.";
    case URLErrorCode::NotConnectedToInternet:
        return "The Internet connection appears to be offline.";
    case URLErrorCode::BadServerResponse:
        return "The server's response could not be read.";
    case URLErrorCode::DataLengthExceedsMaximum:
        return "The resource exceeds the maximum size.";
    case URLErrorCode::SecureConnectionFailed:
        return "A secure connection to the server cannot be made.";
    case URLErrorCode::ServerCertificateUntrusted:
        return "The certificate for this server is invalid.";
    }
    return "An unknown error occurred.";
}

URLErrorCode codeForIOError(int code)
{
    switch (code) {
    case G_IO_ERROR_CANCELLED:
        return URLErrorCode::Cancelled;
    case G_IO_ERROR_TIMED_OUT:
        return URLErrorCode::TimedOut;
    case G_IO_ERROR_CONNECTION_REFUSED:
    case G_IO_ERROR_HOST_UNREACHABLE:
        return URLErrorCode::CannotConnectToHost;
    case G_IO_ERROR_NETWORK_UNREACHABLE:
        return URLErrorCode::NotConnectedToInternet;
    case G_IO_ERROR_CONNECTION_CLOSED: // Also G_IO_ERROR_BROKEN_PIPE, its alias.
    case G_IO_ERROR_PARTIAL_INPUT:
        return URLErrorCode::NetworkConnectionLost;
    case G_IO_ERROR_INVALID_DATA:
        return URLErrorCode::BadServerResponse;
    default:
        return URLErrorCode::Unknown;
    }
}

} // namespace

URLErrorCode urlErrorCodeForGError(const GError& error)
{
    if (error.domain == G_IO_ERROR)
        return codeForIOError(error.code);
    if (error.domain == G_RESOLVER_ERROR)
        return URLErrorCode::CannotFindHost;
    if (error.domain == G_TLS_ERROR)
        return error.code == G_TLS_ERROR_BAD_CERTIFICATE ? URLErrorCode::ServerCertificateUntrusted
                                                         : URLErrorCode::SecureConnectionFailed;
    // Only libsoup, once loaded, makes its session's errors.
    if (const auto* soup = loadedNetworkEngine(); soup && error.domain == soup->soup_session_error_quark())
        return error.code == SOUP_SESSION_ERROR_TOO_MANY_REDIRECTS ? URLErrorCode::HTTPTooManyRedirects
                                                                   : URLErrorCode::BadServerResponse;
    return URLErrorCode::Unknown;
}

Error makeURLError(URLErrorCode code, const URL* failingURL, std::string_view description)
{
    Dictionary userInfo;
    if (failingURL)
        userInfo.set(URLErrorFailingURLStringKey, failingURL->absoluteString());
    return Error(URLErrorDomain, static_cast<std::int64_t>(code),
                 description.empty() ? std::string(standardDescription(code)) : std::string(description),
                 std::move(userInfo));
}

bool isURLError(const Error& error, URLErrorCode code)
{
    return error.domain() == URLErrorDomain && error.code() == static_cast<std::int64_t>(code);
}

} // namespace platform
