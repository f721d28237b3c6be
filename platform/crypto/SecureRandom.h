#pragma once

// Cryptographically strong random bytes (the kernel's generator), for identifiers that must not be
// guessable. Any thread may call it.

#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/Value.h"

#include <cstddef>

namespace platform {

// Fails (domain "PlatformCryptoErrorDomain") only when the generator cannot be read.
ErrorOr<Data> secureRandomBytes(std::size_t count);

} // namespace platform
