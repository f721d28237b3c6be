#include "platform/crypto/CryptoWarmUp.h"

#include "platform/crypto/Digest.h"
#include "platform/crypto/OpenSSLSetUp.h"
#include "platform/dispatch/WarmUp.h"

#include <mutex>

namespace platform {

void warmUpCryptoInBackground()
{
    static std::once_flag started;
    std::call_once(started, [] {
        // Set up before the exit could wait for the warm-up.
        setUpOpenSSL();
        startWarmUp([] { (void)md5Digest({}); });
    });
}

} // namespace platform
