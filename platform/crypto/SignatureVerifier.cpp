/*
 * Builds a signature verifier from PEM text, taking a certificate or else a bare public key, and
 * checks signatures through the engine table. createWithPEM loads OpenSSL, reads the key and its
 * DER encoding, and clears the error queue; verify then uses openSSL(), already loaded because a
 * verifier exists only after createWithPEM succeeded.
 */
#include "platform/crypto/SignatureVerifier.h"

#include "platform/crypto/CryptoError.h"
#include "platform/crypto/DigestPrivate.h"
#include "platform/crypto/OpenSSLSetUp.h"

#include <climits>

namespace platform {

namespace {

using BioPointer = std::unique_ptr<BIO, decltype(&BIO_free)>;

BioPointer memoryBio(const CryptoEngineFunctions& ssl, std::string_view pem)
{
    // The int cast relies on createWithPEM rejecting text longer than INT_MAX.
    return BioPointer(ssl.BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), ssl.BIO_free);
}

template<typename T, typename Encoder> Data derOf(const CryptoEngineFunctions& ssl, T* object, Encoder encode)
{
    unsigned char* bytes = nullptr;
    // Passing a pointer to null lets OpenSSL allocate the output, which must be released with
    // CRYPTO_free after copying.
    int length = encode(object, &bytes);
    if (length <= 0)
        return {};
    Data der(bytes, bytes + length);
    ssl.CRYPTO_free(bytes, OPENSSL_FILE, OPENSSL_LINE);
    return der;
}

EVP_PKEY* readPublicKey(const CryptoEngineFunctions& ssl, std::string_view pem, Data& derBytes)
{
    auto certificateBio = memoryBio(ssl, pem);
    if (!certificateBio)
        return nullptr;
    // The certificate is tried first; its DER bytes are the whole certificate's encoding.
    if (X509* certificate = ssl.PEM_read_bio_X509(certificateBio.get(), nullptr, nullptr, nullptr)) {
        derBytes = derOf(ssl, certificate, ssl.i2d_X509);
        EVP_PKEY* key = ssl.X509_get_pubkey(certificate);
        // X509_get_pubkey returns its own reference, so freeing the certificate leaves key valid.
        ssl.X509_free(certificate);
        return key;
    }
    // A fresh BIO starts again from the PEM's beginning, since the failed certificate read may
    // have moved the first one on.
    auto keyBio = memoryBio(ssl, pem);
    if (!keyBio)
        return nullptr;
    EVP_PKEY* key = ssl.PEM_read_bio_PUBKEY(keyBio.get(), nullptr, nullptr, nullptr);
    if (key)
        derBytes = derOf(ssl, key, ssl.i2d_PUBKEY);
    return key;
}

} // namespace

ErrorOr<SignatureVerifier> SignatureVerifier::createWithPEM(std::string_view pem)
{
    const auto* ssl = setUpOpenSSL();
    if (!ssl)
        return makeCryptoError("OpenSSL could not be loaded.", 2);
    if (pem.size() > static_cast<std::size_t>(INT_MAX))
        return makeCryptoError("The certificate is too large.");
    Data derBytes;
    EVP_PKEY* key = readPublicKey(*ssl, pem, derBytes);
    // A failed read leaves errors on this thread's OpenSSL queue; clear them so they are not
    // reported against an unrelated later call.
    ssl->ERR_clear_error();
    if (!key)
        return makeCryptoError("No certificate or public key could be read.");
    // The shared_ptr frees the key with EVP_PKEY_free once the last copy of the verifier goes.
    return SignatureVerifier(std::shared_ptr<EVP_PKEY>(key, ssl->EVP_PKEY_free), std::move(derBytes));
}

bool SignatureVerifier::verify(DigestAlgorithm algorithm, std::string_view message,
                               const Data& signature) const
{
    const auto& ssl = openSSL();
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(ssl.EVP_MD_CTX_new(),
                                                                    ssl.EVP_MD_CTX_free);
    if (!context)
        return false;
    // Init and verify must both return 1; a mismatched signature, an unsuitable key or an error
    // all give false.
    bool isValid =
        ssl.EVP_DigestVerifyInit(context.get(), nullptr, messageDigestFor(ssl, algorithm), nullptr,
                                 m_key.get()) == 1 &&
        ssl.EVP_DigestVerify(context.get(), signature.data(), signature.size(),
                             reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
    ssl.ERR_clear_error();
    return isValid;
}

} // namespace platform
