#pragma once

// Checks a signature against the public key of a PEM certificate (RSA PKCS #1 v1.5 or ECDSA), over
// OpenSSL 3. The certificate is trusted as given: it comes from the app's own settings, never from
// the signed message. Immutable after creation; any thread may use it.

#include "platform/crypto/Digest.h"
#include "platform/foundation/ErrorOr.h"

#include <memory>
#include <string_view>

typedef struct evp_pkey_st EVP_PKEY;

namespace platform {

class SignatureVerifier {
public:
    // Reads an "X509 CERTIFICATE" block (or a bare "PUBLIC KEY" block). Fails for anything else.
    static ErrorOr<SignatureVerifier> createWithPEM(std::string_view pem);

    // True only when `signature` is a valid signature of `message` with `algorithm`; malformed
    // signatures are simply not valid.
    bool verify(DigestAlgorithm algorithm, std::string_view message, const Data& signature) const;

    // The DER bytes of the certificate (or of the bare public key) it was made from.
    const Data& derBytes() const { return m_derBytes; }

private:
    SignatureVerifier(std::shared_ptr<EVP_PKEY> key, Data derBytes)
        : m_key(std::move(key)), m_derBytes(std::move(derBytes))
    {
    }

    std::shared_ptr<EVP_PKEY> m_key;
    Data m_derBytes;
};

} // namespace platform
