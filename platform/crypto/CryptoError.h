#pragma once

// The one error domain of platform/crypto, for failures that are not the caller's input being
// merely wrong (a signature that does not match is a plain `false`, not an error).

#include "platform/foundation/Error.h"

#include <string>

namespace platform {

inline constexpr const char* cryptoErrorDomain = "PlatformCryptoErrorDomain";

// Code 1: the input could not be read (PEM, key); code 2: the library failed.
Error makeCryptoError(std::string description, int64_t code = 1);

} // namespace platform
