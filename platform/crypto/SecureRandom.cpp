#include "platform/crypto/SecureRandom.h"

#include "platform/crypto/CryptoError.h"
#include "platform/crypto/OpenSSLSetUp.h"

#include <climits>
#include <openssl/rand.h>

namespace platform {

ErrorOr<Data> secureRandomBytes(std::size_t count)
{
    if (count > static_cast<std::size_t>(INT_MAX))
        return makeCryptoError("Too many random bytes asked for.");
    setUpOpenSSL();
    Data bytes(count);
    if (count > 0 && RAND_bytes(bytes.data(), static_cast<int>(count)) != 1)
        return makeCryptoError("The random generator could not be seeded.");
    return bytes;
}

} // namespace platform
