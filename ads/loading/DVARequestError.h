#pragma once

#include "platform/foundation/Error.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ads {

// The SDK's one error domain and its request error codes.
inline constexpr const char* kDVAErrorDomain = "com.doruva.ads";

enum DVAErrorCode : std::int64_t {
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

// The fixed text of a code: "Request Error: " and the code's message.
std::string DVARequestErrorText(std::int64_t code);

// An error of the SDK's domain; without a description it carries the code's fixed text. The
// description is kept under the localized-description and failure-reason keys.
platform::Error DVARequestErrorWithDescription(std::int64_t code, std::optional<std::string> description);

} // namespace ads
