#pragma once

// Shared inside platform/crypto: the OpenSSL digest that stands for each of our algorithms.

#include "platform/crypto/Digest.h"

#include <openssl/evp.h>

namespace platform {

const EVP_MD* messageDigestFor(DigestAlgorithm);

} // namespace platform
