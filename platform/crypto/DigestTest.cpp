/*
 * Tests digests against known message and hex pairs, checks that embedded NUL bytes are hashed and
 * that output sizes are 16, 32 and 64 bytes, and checks secure random counts and freshness.
 */
#include "platform/crypto/Digest.h"

#include "platform/crypto/SecureRandom.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// One case: the algorithm, its input and the expected lower-case hex of the digest, compared
// through hexString.
struct DigestVector {
    DigestAlgorithm algorithm;
    std::string_view message;
    std::string_view hex;
};

// Published vectors: RFC 1321 for MD5, FIPS 180-2 examples for SHA-256 and SHA-512.
TEST(DigestTest, MatchesPublishedVectors)
{
    const DigestVector vectors[] = {
        {DigestAlgorithm::MD5, "", "d41d8cd98f00b204e9800998ecf8427e"},
        {DigestAlgorithm::MD5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {DigestAlgorithm::MD5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {DigestAlgorithm::MD5,
         "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {DigestAlgorithm::SHA256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {DigestAlgorithm::SHA256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {DigestAlgorithm::SHA512, "abc",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454"
         "d"
         "4423643ce80e2a9ac94fa54ca49f"},
    };
    // Streaming the message names the failing case in the report.
    for (const auto& vector : vectors)
        EXPECT_EQ(hexString(digest(vector.algorithm, vector.message)), vector.hex) << vector.message;
}

TEST(DigestTest, HashesBytesIncludingNul)
{
    using namespace std::string_view_literals;
    // The sv literal keeps the NUL and the byte after it, so the input is three bytes, not one.
    EXPECT_NE(md5Digest("a\0b"sv), md5Digest("a"sv));
    EXPECT_EQ(md5Digest("abc").size(), 16u);
    EXPECT_EQ(sha256Digest("abc").size(), 32u);
    EXPECT_EQ(sha512Digest("abc").size(), 64u);
}

TEST(DigestTest, SecureRandomGivesTheCountAskedForAndDiffersEachTime)
{
    auto first = secureRandomBytes(16);
    auto second = secureRandomBytes(16);
    ASSERT_FALSE(first.isError());
    ASSERT_FALSE(second.isError());
    EXPECT_EQ(first->size(), 16u);
    // Two independent 16-byte draws match with chance 2^-128, so a failure here points at the
    // generator.
    EXPECT_NE(*first, *second);
    // A count of zero skips the fill loop and yields empty bytes.
    EXPECT_TRUE(secureRandomBytes(0)->empty());
}

} // namespace
} // namespace platform
