#pragma once

// The public key that checks debug-settings URLs, made from the certificate the app is configured
// with. Immutable; any thread may use it.

#include "platform/crypto/SignatureVerifier.h"
#include "platform/foundation/Value.h"

#include <memory>
#include <string_view>

namespace ads {

class DVAPublicKey {
public:
    // Null when the text holds no certificate.
    static std::shared_ptr<DVAPublicKey> initWithCertificateData(std::string_view pemCertificate);

    explicit DVAPublicKey(platform::SignatureVerifier verifier) : m_verifier(std::move(verifier)) {}

    // RSA (PKCS #1 v1.5) over SHA-256 of the message; an empty signature or a message of 2^32 bytes
    // or more is never valid.
    bool isSignatureValidForMessage(const platform::Data& signature, std::string_view message) const;

    // The certificate's DER bytes, the seed of the payload key stream.
    const platform::Data& certificateData() const { return m_verifier.derBytes(); }

private:
    platform::SignatureVerifier m_verifier;
};

} // namespace ads
