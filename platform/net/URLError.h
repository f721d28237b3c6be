#pragma once

// URL loading errors: the domain and codes the phone OS uses for failed loads, so code written against it
// reads and compares them unchanged. Free functions and constants only; any thread may use them.

#include "platform/foundation/Error.h"

#include <cstdint>
#include <string_view>

namespace platform {

class URL;

inline constexpr const char* URLErrorDomain = "NSURLErrorDomain";
// User-info key holding the absolute string of the URL whose load failed.
inline constexpr const char* URLErrorFailingURLStringKey = "NSErrorFailingURLStringKey";

enum class URLErrorCode : std::int64_t {
    Unknown = -1,
    Cancelled = -999,
    BadURL = -1000,
    TimedOut = -1001,
    UnsupportedURL = -1002,
    CannotFindHost = -1003,
    CannotConnectToHost = -1004,
    NetworkConnectionLost = -1005,
    HTTPTooManyRedirects = -1007,
    ResourceUnavailable = -1008,
    NotConnectedToInternet = -1009,
    BadServerResponse = -1011,
    DataLengthExceedsMaximum = -1103,
    SecureConnectionFailed = -1200,
    ServerCertificateUntrusted = -1202,
};

// An error in URLErrorDomain. An empty description takes the code's standard one; the failing URL, when
// given, goes in the user info.
Error makeURLError(URLErrorCode, const URL* failingURL = nullptr, std::string_view description = {});

bool isURLError(const Error&, URLErrorCode);

} // namespace platform
