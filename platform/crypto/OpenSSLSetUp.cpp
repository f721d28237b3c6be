#include "platform/crypto/OpenSSLSetUp.h"

#include <openssl/crypto.h>

namespace platform {

void setUpOpenSSL()
{
    [[maybe_unused]] static const bool setUp = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;
}

} // namespace platform
