#include "platform/crypto/SignatureVerifier.h"

#include "platform/crypto/CryptoError.h"
#include "platform/crypto/DigestPrivate.h"
#include "platform/crypto/OpenSSLSetUp.h"

#include <climits>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace platform {

namespace {

using BioPointer = std::unique_ptr<BIO, decltype(&BIO_free)>;

BioPointer memoryBio(std::string_view pem)
{
    return BioPointer(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
}

template<typename T, typename Encoder> Data derOf(T* object, Encoder encode)
{
    unsigned char* bytes = nullptr;
    int length = encode(object, &bytes);
    if (length <= 0)
        return {};
    Data der(bytes, bytes + length);
    OPENSSL_free(bytes);
    return der;
}

EVP_PKEY* readPublicKey(std::string_view pem, Data& derBytes)
{
    auto certificateBio = memoryBio(pem);
    if (!certificateBio)
        return nullptr;
    if (X509* certificate = PEM_read_bio_X509(certificateBio.get(), nullptr, nullptr, nullptr)) {
        derBytes =
            derOf(certificate, [](X509* object, unsigned char** out) { return i2d_X509(object, out); });
        EVP_PKEY* key = X509_get_pubkey(certificate);
        X509_free(certificate);
        return key;
    }
    auto keyBio = memoryBio(pem);
    if (!keyBio)
        return nullptr;
    EVP_PKEY* key = PEM_read_bio_PUBKEY(keyBio.get(), nullptr, nullptr, nullptr);
    if (key)
        derBytes = derOf(key, [](EVP_PKEY* object, unsigned char** out) { return i2d_PUBKEY(object, out); });
    return key;
}

} // namespace

ErrorOr<SignatureVerifier> SignatureVerifier::createWithPEM(std::string_view pem)
{
    setUpOpenSSL();
    if (pem.size() > static_cast<std::size_t>(INT_MAX))
        return makeCryptoError("The certificate is too large.");
    Data derBytes;
    EVP_PKEY* key = readPublicKey(pem, derBytes);
    // A failed read leaves errors on this thread's OpenSSL queue; clear them so they are not
    // reported against an unrelated later call.
    ERR_clear_error();
    if (!key)
        return makeCryptoError("No certificate or public key could be read.");
    return SignatureVerifier(std::shared_ptr<EVP_PKEY>(key, &EVP_PKEY_free), std::move(derBytes));
}

bool SignatureVerifier::verify(DigestAlgorithm algorithm, std::string_view message,
                               const Data& signature) const
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context)
        return false;
    bool isValid =
        EVP_DigestVerifyInit(context.get(), nullptr, messageDigestFor(algorithm), nullptr, m_key.get()) ==
            1 &&
        EVP_DigestVerify(context.get(), signature.data(), signature.size(),
                         reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
    ERR_clear_error();
    return isValid;
}

} // namespace platform
