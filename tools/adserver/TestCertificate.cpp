#include "tools/adserver/TestCertificate.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <functional>
#include <memory>

namespace adserver {

using platform::Error;
using platform::ErrorOr;

namespace {

// Stateless deleter that calls the matching OpenSSL free function, so each alias below releases
// its object correctly.
template<typename T, void (*free)(T*)> struct OpenSSLDeleter {
    void operator()(T* object) const { free(object); }
};
using Key = std::unique_ptr<EVP_PKEY, OpenSSLDeleter<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, OpenSSLDeleter<X509, X509_free>>;
using Memory = std::unique_ptr<BIO, OpenSSLDeleter<BIO, BIO_free_all>>;
using Extension = std::unique_ptr<X509_EXTENSION, OpenSSLDeleter<X509_EXTENSION, X509_EXTENSION_free>>;

Error openSSLError(const char* step)
{
    // Stays "no detail" when the failing step queued no OpenSSL error.
    char reason[256] = "no detail";
    if (auto code = ERR_get_error())
        ERR_error_string_n(code, reason, sizeof reason);
    // Emptying the queue stops leftover entries from showing up in a later, unrelated error.
    ERR_clear_error();
    return Error("OpenSSL", 1, std::string(step) + ": " + reason);
}

bool addExtension(X509* certificate, int identifier, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is both issuer and subject here, as a self-signed certificate needs.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    Extension extension(X509V3_EXT_conf_nid(nullptr, &context, identifier, value));
    // X509_add_ext stores a copy, so the local extension can be freed on return. The -1 appends it
    // after any extensions already added.
    return extension && X509_add_ext(certificate, extension.get(), -1) == 1;
}

ErrorOr<std::string> pemText(const std::function<int(BIO*)>& write, const char* step)
{
    Memory memory(BIO_new(BIO_s_mem()));
    if (!memory || write(memory.get()) != 1)
        return openSSLError(step);
    char* bytes = nullptr;
    // bytes points into the BIO's own buffer, so the string has to be copied out before memory is
    // freed.
    auto length = BIO_get_mem_data(memory.get(), &bytes);
    return std::string(bytes, static_cast<std::size_t>(length));
}

} // namespace

ErrorOr<TestCertificate> TestCertificate::generate()
{
    Key key(EVP_EC_gen("P-256"));
    if (!key)
        return openSSLError("making the key");

    Certificate certificate(X509_new());
    if (!certificate)
        return openSSLError("making the certificate");
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1)
        return openSSLError("choosing a serial number");
    // Clearing the top bit keeps the serial below 2^127, so its DER form fits in 16 bytes with no
    // leading zero byte. For example, a first byte of 0xff becomes 0x7f.
    serial[0] &= 0x7f;
    BIGNUM* serialNumber = BN_bin2bn(serial, sizeof serial, nullptr);
    // BN_to_ASN1_INTEGER writes into the serial field the certificate already owns. serialNumber
    // is freed right after, whatever the result.
    bool serialSet =
        serialNumber && BN_to_ASN1_INTEGER(serialNumber, X509_get_serialNumber(certificate.get()));
    BN_free(serialNumber);

    X509_NAME* name = X509_get_subject_name(certificate.get());
    // The && chain stops at the first failure. Version 2 is X.509 v3, which extensions require.
    // Validity runs from 3600 s ago to 86400 s ahead. Signing must come last, because the
    // signature covers every field set before it.
    bool ready =
        serialSet && X509_set_version(certificate.get(), 2) == 1 &&
        X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600) &&
        X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 3600) &&
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0) == 1 &&
        X509_set_issuer_name(certificate.get(), name) == 1 &&
        X509_set_pubkey(certificate.get(), key.get()) == 1 &&
        addExtension(certificate.get(), NID_basic_constraints, "critical,CA:TRUE") &&
        addExtension(certificate.get(), NID_subject_alt_name, "IP:127.0.0.1") &&
        X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0;
    if (!ready)
        return openSSLError("filling in the certificate");

    TestCertificate result;
    // TRY makes generate return the error as soon as either write fails.
    result.certificatePEM = TRY(pemText([&](BIO* out) { return PEM_write_bio_X509(out, certificate.get()); },
                                        "writing the certificate"));
    result.privateKeyPEM = TRY(pemText(
        [&](BIO* out) {
            // The null cipher and password write the key unencrypted.
            return PEM_write_bio_PrivateKey(out, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
        },
        "writing the key"));
    return result;
}

} // namespace adserver
