#pragma once

// The SDK's one error domain and its request errors (codes 0 to 13). Every ads library builds its
// errors here, from the foundation up to the delegates that receive them. Stateless; any thread.

#include "platform/foundation/Error.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ads {

inline constexpr const char* kDVAErrorDomain = "com.doruva.ads";

enum DVAErrorCode : int64_t {
    kDVAErrorInvalidRequest = 0,
    kDVAErrorNoFill = 1,
    kDVAErrorNetworkError = 2,
    kDVAErrorServerError = 3,
    kDVAErrorOSVersionTooLow = 4,
    kDVAErrorTimeout = 5,
    kDVAErrorInterstitialAlreadyUsed = 6,
    kDVAErrorMediationDataError = 7,
    kDVAErrorMediationAdapterError = 8,
    kDVAErrorMediationNoFill = 9,
    kDVAErrorMediationInvalidAdSize = 10,
    kDVAErrorInternalError = 11,
    kDVAErrorInvalidArgument = 12,
    kDVAErrorReceivedInvalidResponse = 13,
};

// "Request Error: " and the code's message; an unknown code reads as an internal error.
std::string DVARequestErrorFixedText(int64_t code);

// An error in the SDK's domain; the description (the code's fixed text when none is given) is kept
// as the localized description and under "NSLocalizedFailureReason".
platform::Error DVARequestErrorWithDescription(int64_t code,
                                               std::optional<std::string> description = std::nullopt);

} // namespace ads
