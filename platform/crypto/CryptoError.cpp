/*
 * Builds Error values in the crypto domain from a description and code.
 */
#include "platform/crypto/CryptoError.h"

namespace platform {

Error makeCryptoError(std::string description, int64_t code)
{
    return Error(cryptoErrorDomain, code, std::move(description));
}

} // namespace platform
