#pragma once

// The SDK's one error domain and its request errors (codes 0 to 13). Every ads library builds its
// errors here, from the foundation up to the delegates that receive them. A request error is a
// platform::Error in kDVAErrorDomain; publisher callbacks receive copies made by
// DVARequestErrorFromError. Stateless apart from the once-made OS text of code 4; any thread.

#include "platform/foundation/Error.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ads {

inline constexpr const char* kDVAErrorDomain = "com.doruva.ads";

// User-info keys, under the names the phone OS gives them.
inline constexpr const char* kDVALocalizedFailureReasonErrorKey = "NSLocalizedFailureReason";
inline constexpr const char* kDVAUnderlyingErrorKey = "NSUnderlyingError";
inline constexpr const char* kDVAHTTPStatusErrorKey = "HttpStatus";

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

// The code's default description, "Request Error: " included; a code outside 0..13 reads as code 0.
std::string DVARequestErrorFixedText(int64_t code);

// The error of the code: the description (the code's default text when none is given) under the
// localized description and the failure reason, the underlying error when one is given, and, for an
// HTTP status of 1 or more, "HTTP status <status>: <reason>" under "HttpStatus".
platform::Error DVARequestErrorWithCode(int64_t code, int64_t httpStatus,
                                        std::optional<std::string> description,
                                        const platform::Error* underlyingError);
platform::Error DVARequestErrorWithHTTPStatus(int64_t code, int64_t httpStatus,
                                              std::optional<std::string> description);
platform::Error DVARequestErrorWithDescription(int64_t code,
                                               std::optional<std::string> description = std::nullopt);
// The underlying error's description, and the error itself kept as the underlying one.
platform::Error DVARequestErrorWithUnderlyingError(int64_t code, const platform::Error& underlyingError);
platform::Error DVARequestErrorWithDefaultDescription(int64_t code);
// The publisher-facing copy: the same domain, code and user info, whatever the domain.
platform::Error DVARequestErrorFromError(const platform::Error& error);
// An error of any domain; a description goes under the localized description and the failure reason.
platform::Error DVAErrorWithDomainCodeDescription(std::string domain, int64_t code,
                                                  std::optional<std::string> description);

// The error kept under kDVAUnderlyingErrorKey, or nothing.
std::optional<platform::Error> DVAUnderlyingError(const platform::Error& error);

} // namespace ads
