#pragma once

// Shared inside platform/crypto: the OpenSSL digest that stands for each of our algorithms.

#include "platform/crypto/Digest.h"
#include "platform/crypto/OpenSSLSetUp.h"

namespace platform {

const EVP_MD* messageDigestFor(const CryptoEngineFunctions&, DigestAlgorithm);

} // namespace platform
