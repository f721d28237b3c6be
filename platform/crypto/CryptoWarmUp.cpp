#include "platform/crypto/CryptoWarmUp.h"

#include "platform/crypto/Digest.h"
#include "platform/crypto/SecureRandom.h"

#include <mutex>
#include <thread>

namespace platform {

void warmUpCryptoInBackground()
{
    static std::once_flag started;
    std::call_once(started, [] {
        std::thread([] {
            (void)secureRandomBytes(1);
            (void)md5Digest({});
        }).detach();
    });
}

} // namespace platform
