/*
 * Tests the verifier against key pairs made at run time by SigningKey, once for RSA and once for
 * ECDSA through a parameterized suite, and checks that text which is no well-formed certificate is
 * refused at creation. Each key case builds a verifier from the signer's certificate, signs one
 * message with SHA-256 and with SHA-512, and expects only the exact message with the untouched
 * signature to pass.
 */
#include "platform/crypto/SignatureVerifier.h"

#include "platform/crypto/SigningKey.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

struct KeyCase {
    const char* name;
    SigningKeyType type;
};

class SignatureVerifierTest : public testing::TestWithParam<KeyCase> {};

// Key pairs are made at test time: no private key is ever kept in the repository.
TEST_P(SignatureVerifierTest, AcceptsOnlyTheSignedBytes)
{
    auto signer = SigningKey::generate(GetParam().type);
    ASSERT_FALSE(signer.isError());
    auto verifier = SignatureVerifier::createWithPEM(*signer->certificatePEM());
    ASSERT_FALSE(verifier.isError()) << verifier.error().localizedDescription();
    EXPECT_GT(verifier->derBytes().size(), 100u);
    EXPECT_EQ(verifier->derBytes()[0], 0x30); // A DER SEQUENCE.

    const std::string message = "request_params=a%3D1&use_pseudonym=1";
    for (auto algorithm : {DigestAlgorithm::SHA256, DigestAlgorithm::SHA512}) {
        Data signature = *signer->sign(algorithm, message);
        EXPECT_TRUE(verifier->verify(algorithm, message, signature));
        EXPECT_FALSE(verifier->verify(algorithm, message + " ", signature));
        Data tampered = signature;
        // Flipping one bit of the middle byte keeps the signature's length, so the failure must
        // come from the cryptographic check rather than from a size mismatch.
        tampered[tampered.size() / 2] ^= 0x01;
        EXPECT_FALSE(verifier->verify(algorithm, message, tampered));
        // An empty signature must come back false, not as an error or a crash.
        EXPECT_FALSE(verifier->verify(algorithm, message, {}));
    }

    // A second key of the same type signing the same message must fail: the verifier holds only
    // the first key's public half.
    auto otherSigner = SigningKey::generate(GetParam().type);
    EXPECT_FALSE(verifier->verify(DigestAlgorithm::SHA512, message,
                                  *otherSigner->sign(DigestAlgorithm::SHA512, message)));
}

INSTANTIATE_TEST_SUITE_P(Keys, SignatureVerifierTest,
                         testing::Values(KeyCase{"RSA", SigningKeyType::RSA2048},
                                         KeyCase{"ECDSA", SigningKeyType::ECDSAP256}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(SignatureVerifierInputTest, RefusesTextThatIsNoCertificate)
{
    // The last entry has the right PEM markers around a body far too short to be a certificate, so
    // refusal has to come from parsing, not from the marker lines.
    for (std::string_view text :
         {"", "not a certificate", "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"})
        EXPECT_TRUE(SignatureVerifier::createWithPEM(text).isError()) << text;
}

} // namespace
} // namespace platform
