#include "platform/crypto/SigningKey.h"

#include "platform/crypto/CryptoError.h"
#include "platform/crypto/DigestPrivate.h"
#include "platform/crypto/OpenSSLSetUp.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace platform {

namespace {

Error libraryError(const char* what)
{
    ERR_clear_error();
    return makeCryptoError(what, 2);
}

} // namespace

ErrorOr<SigningKey> SigningKey::generate(SigningKeyType type)
{
    setUpOpenSSL();
    EVP_PKEY* key = type == SigningKeyType::RSA2048 ? EVP_RSA_gen(2048) : EVP_EC_gen("P-256");
    if (!key)
        return libraryError("The key pair could not be made.");
    return SigningKey(std::shared_ptr<EVP_PKEY>(key, &EVP_PKEY_free));
}

ErrorOr<std::string> SigningKey::certificatePEM() const
{
    std::unique_ptr<X509, decltype(&X509_free)> certificate(X509_new(), &X509_free);
    if (!certificate)
        return libraryError("The certificate could not be made.");
    X509_NAME* name = X509_get_subject_name(certificate.get());
    bool isMade =
        ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1) == 1 &&
        X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0) &&
        X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 3600) &&
        X509_set_pubkey(certificate.get(), m_key.get()) == 1 &&
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("test"),
                                   -1, -1, 0) == 1 &&
        X509_set_issuer_name(certificate.get(), name) == 1 &&
        X509_sign(certificate.get(), m_key.get(), EVP_sha256()) > 0;
    if (!isMade)
        return libraryError("The certificate could not be signed.");
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!bio || PEM_write_bio_X509(bio.get(), certificate.get()) != 1)
        return libraryError("The certificate could not be written.");
    char* text = nullptr;
    long length = BIO_get_mem_data(bio.get(), &text);
    return std::string(text, static_cast<std::size_t>(length));
}

ErrorOr<Data> SigningKey::sign(DigestAlgorithm algorithm, std::string_view message) const
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    auto bytes = reinterpret_cast<const unsigned char*>(message.data());
    std::size_t length = 0;
    if (!context ||
        EVP_DigestSignInit(context.get(), nullptr, messageDigestFor(algorithm), nullptr, m_key.get()) != 1 ||
        EVP_DigestSign(context.get(), nullptr, &length, bytes, message.size()) != 1)
        return libraryError("The message could not be signed.");
    Data signature(length);
    if (EVP_DigestSign(context.get(), signature.data(), &length, bytes, message.size()) != 1)
        return libraryError("The message could not be signed.");
    signature.resize(length);
    return signature;
}

} // namespace platform
