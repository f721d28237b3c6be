#include "platform/crypto/CryptoWarmUp.h"

#include "platform/crypto/Digest.h"
#include "platform/dispatch/WarmUp.h"

#include <mutex>

namespace platform {

void warmUpCryptoInBackground()
{
    static std::once_flag started;
    // The digest loads OpenSSL's module and sets it up first, off the main thread.
    std::call_once(started, [] { startWarmUp([] { (void)md5Digest({}); }); });
}

} // namespace platform
