/*
 * Builds keys from PEM text and checks signatures through the platform verifier, after size checks
 * made here first.
 */
#include "ads/foundation/DVAPublicKey.h"

namespace ads {

std::shared_ptr<DVAPublicKey> DVAPublicKey::initWithCertificateData(std::string_view pemCertificate)
{
    // A certificate that fails to parse becomes a null key rather than an error, so callers must
    // test the pointer.
    auto verifier = platform::SignatureVerifier::createWithPEM(pemCertificate);
    if (verifier.isError())
        return nullptr;
    return std::make_shared<DVAPublicKey>(verifier.releaseValue());
}

bool DVAPublicKey::isSignatureValidForMessage(const platform::Data& signature, std::string_view message) const
{
    if (signature.empty() || message.size() >= (uint64_t{1} << 32))
        return false;
    return m_verifier.verify(platform::DigestAlgorithm::SHA256, message, signature);
}

} // namespace ads
