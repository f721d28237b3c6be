#pragma once

// Cache lifetimes of HTTP responses, read from their headers. Stateless; any thread may call them.

#include "platform/foundation/Value.h"
#include "platform/net/URLResponse.h"

#include <optional>
#include <string_view>

namespace ads {

// When the response may be kept until, from "Pragma", "Cache-Control" (no-store, max-age) and
// "Expires" against its "Date"; nothing when it must not be cached. A "Date" header in no known
// format makes the response not cacheable: there is then nothing to count from.
std::optional<platform::Date> dva_expirationDate(const platform::HTTPURLResponse& response);

// An HTTP date in one of its three formats (RFC 1123, asctime, RFC 850), in GMT.
std::optional<platform::Date> dva_dateFromHttpDateString(std::string_view text);

} // namespace ads
