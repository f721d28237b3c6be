#pragma once

// The logging script's one way to the network in the script-only executor: it asks for an HTTP request
// with a dictionary ({"url", "body", "body_type", "request_headers", "request_type"}) and hears back
// through exactly one of its two callbacks. These functions turn the script's ask into a request and the
// answer into what the chosen callback gets. The script is downloaded code, so it reaches only http(s)
// URLs, and what it sends and reads back is capped. Stateless; any thread.

#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/Value.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLSessionDataTask.h"

#include <cstdint>

namespace ads {

inline constexpr std::uint64_t kDVALogbookMaximumRequestBodyBytes = 1024 * 1024;
inline constexpr std::uint64_t kDVALogbookMaximumResponseBytes = 1024 * 1024;

// Fails with code 11 when the parameters are not a dictionary, name no http(s) URL or carry too large a
// body.
platform::ErrorOr<platform::URLRequest> DVALogbookNetworkRequest(const platform::Value& parameters);

struct DVALogbookNetworkOutcome {
    bool succeeded{false};
    // {"status_code", "response"} for the success callback; with "error_code" and "error_message" for the
    // failure callback.
    platform::Dictionary result;
};

// A transport error, or an HTTP status of 400 or more (code 11, "Invalid response received."), fails.
DVALogbookNetworkOutcome
DVALogbookNetworkOutcomeFromResponse(const platform::ErrorOr<platform::URLResponseAndData>&);

// The failure callback's argument for an error before any response.
DVALogbookNetworkOutcome DVALogbookNetworkFailure(const platform::Error&);

} // namespace ads
