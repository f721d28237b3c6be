/*
 * Makes in-memory RSA-2048 or P-256 key pairs through OpenSSL, writes a self-signed certificate of
 * the public half as PEM, and signs messages with a chosen digest. generate() is the only way to
 * get a SigningKey and checks that OpenSSL loaded; the other methods then reach the library
 * through openSSL() and share the one EVP_PKEY, held in a shared_ptr that frees it with
 * EVP_PKEY_free when the last copy goes.
 */
#include "platform/crypto/SigningKey.h"

#include "platform/crypto/CryptoError.h"
#include "platform/crypto/DigestPrivate.h"
#include "platform/crypto/OpenSSLSetUp.h"

namespace platform {

namespace {

// Clears OpenSSL's error queue for this thread so a failure here leaves no stale entries behind
// for a later call to report, then wraps the message in a crypto error with the same code as the
// load failure.
Error libraryError(const char* what)
{
    openSSL().ERR_clear_error();
    return makeCryptoError(what, 2);
}

} // namespace

ErrorOr<SigningKey> SigningKey::generate(SigningKeyType type)
{
    const auto* ssl = setUpOpenSSL();
    if (!ssl)
        return makeCryptoError("OpenSSL could not be loaded.", 2);
    // What EVP_RSA_gen and EVP_EC_gen expand to.
    EVP_PKEY* key = type == SigningKeyType::RSA2048
                        ? ssl->EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", std::size_t{2048})
                        : ssl->EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    // EVP_PKEY_Q_keygen returns null when the key pair cannot be generated.
    if (!key)
        return libraryError("The key pair could not be made.");
    // Copies of the SigningKey share this pointer, so the key is freed once, when the last copy is
    // destroyed.
    return SigningKey(std::shared_ptr<EVP_PKEY>(key, ssl->EVP_PKEY_free));
}

ErrorOr<std::string> SigningKey::certificatePEM() const
{
    const auto& ssl = openSSL();
    std::unique_ptr<X509, decltype(&X509_free)> certificate(ssl.X509_new(), ssl.X509_free);
    if (!certificate)
        return libraryError("The certificate could not be made.");
    X509_NAME* name = ssl.X509_get_subject_name(certificate.get());
    // Each call is checked for its own success value (1, non-zero, or a positive length for
    // X509_sign), and && stops at the first failure. The serial is 1 and the validity runs from
    // now to 24 × 3600 = 86,400 seconds later. The issuer is copied from the subject only after
    // CN=test is added, so both match, and the certificate is signed with its own private key over
    // SHA-256.
    bool isMade =
        ssl.ASN1_INTEGER_set(ssl.X509_get_serialNumber(certificate.get()), 1) == 1 &&
        ssl.X509_gmtime_adj(ssl.X509_getm_notBefore(certificate.get()), 0) &&
        ssl.X509_gmtime_adj(ssl.X509_getm_notAfter(certificate.get()), 24 * 3600) &&
        ssl.X509_set_pubkey(certificate.get(), m_key.get()) == 1 &&
        ssl.X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                       reinterpret_cast<const unsigned char*>("test"), -1, -1, 0) == 1 &&
        ssl.X509_set_issuer_name(certificate.get(), name) == 1 &&
        ssl.X509_sign(certificate.get(), m_key.get(), ssl.EVP_sha256()) > 0;
    if (!isMade)
        return libraryError("The certificate could not be signed.");
    // A memory BIO collects the PEM text so it can be returned as a string instead of written to a
    // file.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(ssl.BIO_new(ssl.BIO_s_mem()), ssl.BIO_free);
    if (!bio || ssl.PEM_write_bio_X509(bio.get(), certificate.get()) != 1)
        return libraryError("The certificate could not be written.");
    // What BIO_get_mem_data expands to.
    char* text = nullptr;
    // On a memory BIO, BIO_CTRL_INFO points `text` at the BIO's own buffer and returns its byte
    // count; the string below copies it before `bio` frees that buffer at return.
    long length = ssl.BIO_ctrl(bio.get(), BIO_CTRL_INFO, 0, &text);
    return std::string(text, static_cast<std::size_t>(length));
}

ErrorOr<Data> SigningKey::sign(DigestAlgorithm algorithm, std::string_view message) const
{
    const auto& ssl = openSSL();
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(ssl.EVP_MD_CTX_new(),
                                                                    ssl.EVP_MD_CTX_free);
    auto bytes = reinterpret_cast<const unsigned char*>(message.data());
    std::size_t length = 0;
    // A first EVP_DigestSign with a null output buffer only stores the largest possible signature
    // size in `length`.
    if (!context ||
        ssl.EVP_DigestSignInit(context.get(), nullptr, messageDigestFor(ssl, algorithm), nullptr,
                               m_key.get()) != 1 ||
        ssl.EVP_DigestSign(context.get(), nullptr, &length, bytes, message.size()) != 1)
        return libraryError("The message could not be signed.");
    Data signature(length);
    if (ssl.EVP_DigestSign(context.get(), signature.data(), &length, bytes, message.size()) != 1)
        return libraryError("The message could not be signed.");
    // The second call stores the real size in `length`; an ECDSA signature is DER-encoded and may
    // be shorter than the maximum, so the buffer is cut to it.
    signature.resize(length);
    return signature;
}

} // namespace platform
