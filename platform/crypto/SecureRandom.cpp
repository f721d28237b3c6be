#include "platform/crypto/SecureRandom.h"

#include "platform/crypto/CryptoError.h"

#include <sys/random.h>

#include <cerrno>

namespace platform {

ErrorOr<Data> secureRandomBytes(std::size_t count)
{
    Data bytes(count);
    // The kernel's generator, asked directly: one system call, with no generator of our own to set up
    // and seed on each thread that first asks. It gives at most 32 MiB a call, and a signal may cut
    // a large call short.
    std::size_t filled = 0;
    while (filled < count) {
        auto got = ::getrandom(bytes.data() + filled, count - filled, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return makeCryptoError("The random generator could not be read.");
        filled += static_cast<std::size_t>(got);
    }
    return bytes;
}

} // namespace platform
