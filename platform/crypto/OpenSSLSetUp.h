#pragma once

// Shared inside platform/crypto: OpenSSL, behind a shared module of ours (`libtpc_crypto_engine.so`, a
// SharedModule), loaded by the first digest or check, or by the crypto warm-up, so the app's start does
// not wait for the library to be mapped. platform_crypto calls OpenSSL only through the module's table and
// never links it, so a direct call that slips in is a link error, not a silent load at start-up. A
// missing or broken module is said once in the log; every way into OpenSSL then fails.
//
// Loading the module also sets OpenSSL up to stay so until the process's very end. OpenSSL would
// otherwise tear itself down at exit while a thread of ours may still be hashing (a report sent as the
// process ends), and that thread would crash the end; the process's end frees OpenSSL's memory all the
// same. Only the first set-up of the process chooses, so each entry point loads it before anything
// else reaches OpenSSL.
//
// Any thread; cheap after the first call.

#include "platform/foundation/SharedModule.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstddef>

// X(name) for every OpenSSL function platform/crypto calls.
#define TPC_CRYPTO_ENGINE_FUNCTIONS(X)                                                                       \
    X(ASN1_INTEGER_set)                                                                                      \
    X(BIO_ctrl)                                                                                              \
    X(BIO_free)                                                                                              \
    X(BIO_new)                                                                                               \
    X(BIO_new_mem_buf)                                                                                       \
    X(BIO_s_mem)                                                                                             \
    X(CRYPTO_free)                                                                                           \
    X(ERR_clear_error)                                                                                       \
    X(EVP_Digest)                                                                                            \
    X(EVP_DigestSign)                                                                                        \
    X(EVP_DigestSignInit)                                                                                    \
    X(EVP_DigestVerify)                                                                                      \
    X(EVP_DigestVerifyInit)                                                                                  \
    X(EVP_MD_CTX_free)                                                                                       \
    X(EVP_MD_CTX_new)                                                                                        \
    X(EVP_PKEY_Q_keygen)                                                                                     \
    X(EVP_PKEY_free)                                                                                         \
    X(EVP_md5)                                                                                               \
    X(EVP_sha256)                                                                                            \
    X(EVP_sha512)                                                                                            \
    X(OPENSSL_init_crypto)                                                                                   \
    X(PEM_read_bio_PUBKEY)                                                                                   \
    X(PEM_read_bio_X509)                                                                                     \
    X(PEM_write_bio_X509)                                                                                    \
    X(X509_NAME_add_entry_by_txt)                                                                            \
    X(X509_free)                                                                                             \
    X(X509_get_pubkey)                                                                                       \
    X(X509_get_serialNumber)                                                                                 \
    X(X509_get_subject_name)                                                                                 \
    X(X509_getm_notAfter)                                                                                    \
    X(X509_getm_notBefore)                                                                                   \
    X(X509_gmtime_adj)                                                                                       \
    X(X509_new)                                                                                              \
    X(X509_set_issuer_name)                                                                                  \
    X(X509_set_pubkey)                                                                                       \
    X(X509_sign)                                                                                             \
    X(i2d_PUBKEY)                                                                                            \
    X(i2d_X509)

namespace platform {

// A module answers its table only to a program built with the same table.
struct CryptoEngineFunctions {
    std::size_t size;
    TPC_CRYPTO_ENGINE_FUNCTIONS(TPC_MODULE_FUNCTION_MEMBER)
};

// Loads the module and sets OpenSSL up, once for the process; the table, or null when it cannot be had.
const CryptoEngineFunctions* setUpOpenSSL();
// The table once setUpOpenSSL() has answered one (by whatever made the key in hand); calling it before is
// a programmer error.
const CryptoEngineFunctions& openSSL();

} // namespace platform

// The one symbol the module exports.
extern "C" const platform::CryptoEngineFunctions* tpc_crypto_engine_functions();
