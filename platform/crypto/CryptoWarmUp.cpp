#include "platform/crypto/CryptoWarmUp.h"

#include "platform/crypto/Digest.h"
#include "platform/crypto/SecureRandom.h"
#include "platform/dispatch/WarmUp.h"

#include <openssl/crypto.h>

#include <mutex>

namespace platform {

void warmUpCryptoInBackground()
{
    static std::once_flag started;
    std::call_once(started, [] {
        // OpenSSL would otherwise tear itself down at exit, before the exit waits for the warm-up; the
        // process's end frees its memory all the same.
        OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
        startWarmUp([] {
            (void)secureRandomBytes(1);
            (void)md5Digest({});
        });
    });
}

} // namespace platform
