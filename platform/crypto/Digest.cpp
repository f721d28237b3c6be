/*
 * Computes MD5, SHA-256 and SHA-512 digests by calling OpenSSL through the crypto engine table
 * from setUpOpenSSL, and renders bytes as hexadecimal text. messageDigestFor maps the enum to
 * OpenSSL's digest and is also used by signature checks; the named wrappers all route to digest().
 */
#include "platform/crypto/Digest.h"

#include "platform/crypto/DigestPrivate.h"

namespace platform {

const EVP_MD* messageDigestFor(const CryptoEngineFunctions& ssl, DigestAlgorithm algorithm)
{
    // A value outside the three enumerators falls through to SHA-256.
    switch (algorithm) {
    case DigestAlgorithm::MD5:
        return ssl.EVP_md5();
    case DigestAlgorithm::SHA256:
        return ssl.EVP_sha256();
    case DigestAlgorithm::SHA512:
        return ssl.EVP_sha512();
    }
    return ssl.EVP_sha256();
}

Data digest(DigestAlgorithm algorithm, std::string_view bytes)
{
    // EVP_MAX_MD_SIZE holds the largest digest, so SHA-512's 64 bytes fit; length receives the
    // actual count written.
    unsigned char output[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // EVP_Digest only fails on allocation failure, and OpenSSL is missing only when its module is; an
    // empty result then says so to every caller.
    const auto* ssl = setUpOpenSSL();
    if (!ssl || ssl->EVP_Digest(bytes.data(), bytes.size(), output, &length,
                                messageDigestFor(*ssl, algorithm), nullptr) != 1)
        return {};
    return Data(output, output + length);
}

Data md5Digest(std::string_view bytes)
{
    return digest(DigestAlgorithm::MD5, bytes);
}
Data sha256Digest(std::string_view bytes)
{
    return digest(DigestAlgorithm::SHA256, bytes);
}
Data sha512Digest(std::string_view bytes)
{
    return digest(DigestAlgorithm::SHA512, bytes);
}

std::string hexString(const Data& bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (auto byte : bytes) {
        // High nibble first: byte 0x3c gives '3' then 'c'.
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0f]);
    }
    return text;
}

} // namespace platform
