#pragma once

// Requests the SDK builds itself: given headers, the learned browser user agent, a POST body when a
// body and its content type are both given, and the SDK's cap on what an answer may hold. Any thread.

#include "platform/foundation/Value.h"
#include "platform/net/URLRequest.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ads {

// The most bytes the SDK reads into memory of any one answer (a page and its scripts, a fetch the page
// asks for, app settings, a ping's reply): the setting "dvas:max_response_size", else this. Larger
// answers are refused, so nothing a server sends can grow the settings or the heap without bound.
inline constexpr int64_t kDVADefaultMaximumResponseSize = 2 * 1024 * 1024;
std::uint64_t DVAMaximumResponseSize();

platform::URLRequest DVAURLRequestWithURL(const platform::URL& url, const std::optional<platform::Data>& body,
                                          const platform::Dictionary& headers,
                                          const std::optional<std::string>& contentType);

} // namespace ads
