#pragma once

// A private signing key made in memory, with a self-signed certificate of its public half. For
// tests and the developer tool that signs debug-settings URLs: the app itself only verifies, and no
// private key is ever stored in the repository. Immutable after creation; any thread may use it.

#include "platform/crypto/Digest.h"
#include "platform/foundation/ErrorOr.h"

#include <memory>
#include <string>
#include <string_view>

typedef struct evp_pkey_st EVP_PKEY;

namespace platform {

enum class SigningKeyType { RSA2048, ECDSAP256 };

class SigningKey {
public:
    static ErrorOr<SigningKey> generate(SigningKeyType type);

    // A PEM "CERTIFICATE" block valid for a day, subject and issuer "CN=test".
    ErrorOr<std::string> certificatePEM() const;
    // RSA keys sign with PKCS #1 v1.5 padding.
    ErrorOr<Data> sign(DigestAlgorithm algorithm, std::string_view message) const;

private:
    explicit SigningKey(std::shared_ptr<EVP_PKEY> key) : m_key(std::move(key)) {}

    std::shared_ptr<EVP_PKEY> m_key;
};

} // namespace platform
