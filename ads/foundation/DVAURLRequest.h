#pragma once

// Requests the SDK builds itself: given headers, the learned browser user agent, and a POST body
// when a body and its content type are both given. Any thread.

#include "platform/foundation/Value.h"
#include "platform/net/URLRequest.h"

#include <optional>
#include <string>

namespace ads {

platform::URLRequest DVAURLRequestWithURL(const platform::URL& url, const std::optional<platform::Data>& body,
                                          const platform::Dictionary& headers,
                                          const std::optional<std::string>& contentType);

} // namespace ads
