#pragma once

// Message digests the system needs: MD5 (cache names, fingerprints), SHA-256 and SHA-512 (signed
// settings). Stateless free functions over OpenSSL 3; any thread may call them.

#include "platform/foundation/Value.h"

#include <string>
#include <string_view>

namespace platform {

enum class DigestAlgorithm { MD5, SHA256, SHA512 };

// The raw digest bytes of `bytes` (16, 32 or 64 of them).
Data digest(DigestAlgorithm, std::string_view bytes);

Data md5Digest(std::string_view bytes);
Data sha256Digest(std::string_view bytes);
Data sha512Digest(std::string_view bytes);

// Two lower-case hexadecimal digits per byte, in byte order.
std::string hexString(const Data& bytes);

} // namespace platform
