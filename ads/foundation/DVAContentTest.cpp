/*
 * Tests tokenising, hashing and fingerprinting of content, and the queue that keeps and serves
 * contents. Directly constructed contents use the field defaults (shingle length 6, ten shingles,
 * paragraphs of at least 6 units, weights 1) instead of reading settings. Several tests recompute
 * the expected hashes independently, so the results do not rely on the code under test.
 */
#include "ads/foundation/DVAContent.h"

#include "ads/foundation/DVAContentQueue.h"
#include "ads/foundation/DVAEncoding.h"
#include "ads/foundation/DVAMurmurHash3.h"
#include "platform/crypto/Digest.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace ads {
namespace {

// Uses the default character-delimited set and an alphanumeric space-delimited set.
DVAContent makeContent(uint64_t sequenceNumber = 1)
{
    return DVAContent(sequenceNumber, DVACharacterSets::defaultCharacterDelimitedSet(),
                      DVACharacterSet::alphanumeric());
}

TEST(DVAContentTest, MurmurHash3MatchesPublishedVectors)
{
    // Each entry holds input bytes, a seed and the expected 32-bit hash.
    struct Vector {
        std::string_view bytes;
        uint32_t seed;
        uint32_t hash;
    };
    using namespace std::string_view_literals;
    const Vector vectors[] = {
        {"", 0, 0},
        {"", 1, 0x514E28B7},
        {"", 0xffffffff, 0x81F16F39},
        {"\0\0\0\0"sv, 0, 0x2362F9DE},
        {"abc", 0, 0xB3DD93FA},
        {"a", 0x9747b28c, 0x7FA09EA6},
        {"aa", 0x9747b28c, 0x5D211726},
        {"aaa", 0x9747b28c, 0x283E0130},
        {"aaaa", 0x9747b28c, 0x5A97808A},
        {"abcd", 0x9747b28c, 0xF0478627},
        {"Hello, world!", 0x9747b28c, 0x24884CBA},
        {"The quick brown fox jumps over the lazy dog", 0x9747b28c, 0x2FA826CD},
    };
    for (const auto& vector : vectors)
        EXPECT_EQ(DVAMurmurHash3x86_32(vector.bytes, vector.seed), vector.hash) << vector.bytes;
}

TEST(DVAContentTest, TokenisesWordsAndIdeographs)
{
    auto content = makeContent();
    EXPECT_EQ(content.tokensOfParagraph("hello 中文"), (std::vector<std::string>{"hello", "中", "文"}));
    // U+30FB is in neither set, so it splits "ab" from "cd". The comma and space are dropped as
    // well.
    EXPECT_EQ(content.tokensOfParagraph("ab\u30FBcd, e1"), (std::vector<std::string>{"ab", "cd", "e1"}));
    EXPECT_EQ(content.tokensOfParagraph("カタカナx"),
              (std::vector<std::string>{"カ", "タ", "カ", "ナ", "x"}));
    EXPECT_TRUE(content.tokensOfParagraph(" .,!").empty());
    // Text is walked in UTF-16 units: U+20000 (an extension B ideograph, in the default ranges)
    // arrives as two surrogate halves that neither set holds, so it splits the word and is dropped,
    // and so is an emoji.
    EXPECT_EQ(content.tokensOfParagraph("ab\U00020000cd \U0001F600x"),
              (std::vector<std::string>{"ab", "cd", "x"}));
}

TEST(DVAContentTest, ShortParagraphsAddNothing)
{
    // "short" and "five!" are 5 units each, below 6, so the length stays 0. The score becomes 0 +
    // 3·1 = 3, which beats 0 and is stored, but the heap stays empty.
    auto content = makeContent(3);
    content.updateContentWithText("short\nfive!");
    EXPECT_EQ(content.contentTotalLength(), 0u);
    EXPECT_EQ(content.score(), 3);
    EXPECT_EQ(content.fingerprint(), "");
}

TEST(DVAContentTest, FewTokensMakeOneShingleWithAKnownFingerprint)
{
    auto content = makeContent();
    // One paragraph of 8 units is lowercased to "abc abc!". It yields two tokens, fewer than six,
    // so it makes one two-token shingle.
    content.updateContentWithText("ABC abc!");
    ASSERT_EQ(content.heapCount(), 1u);
    // One shingle of two tokens, each folded from MurmurHash3("abc") = 0xB3DD93FA to 0x07.
    auto digest = platform::md5Digest("\x07\x07");
    EXPECT_EQ(content.fingerprint(),
              DVAWebSafeBase64EncodedString(platform::Data(digest.begin(), digest.begin() + 4)));
    EXPECT_EQ(content.score(), 8 + 1);
}

TEST(DVAContentTest, RollingHashKeepsTheLargestWindowHashes)
{
    std::vector<std::string> tokens;
    for (int index = 0; index < 30; ++index)
        tokens.push_back("word" + std::to_string(index * 7919 % 101));
    std::vector<uint64_t> windowHashes;
    // Each window of six tokens is hashed directly, without rolling, as the reference. Thirty
    // tokens give 25 windows.
    for (std::size_t start = 0; start + 6 <= tokens.size(); ++start) {
        uint64_t hash = DVAContent::tokenValue(tokens[start]);
        for (std::size_t index = start + 1; index < start + 6; ++index)
            hash = (hash * DVAContent::kDVAShingleBase % DVAContent::kDVAShingleModulus +
                    DVAContent::tokenValue(tokens[index])) %
                   DVAContent::kDVAShingleModulus;
        windowHashes.push_back(hash);
    }
    // Sorting and removing duplicates matches the heap, which stores each hash once. The last ten
    // values are the largest, in ascending order as sortedShingles() returns them.
    std::sort(windowHashes.begin(), windowHashes.end());
    windowHashes.erase(std::unique(windowHashes.begin(), windowHashes.end()), windowHashes.end());
    std::vector<uint64_t> largestTen(windowHashes.end() - 10, windowHashes.end());

    auto content = makeContent();
    content.selectShinglesFromTokens(tokens);
    std::vector<uint64_t> kept;
    for (const auto& tuple : content.sortedShingles())
        kept.push_back(tuple.hashValue);
    EXPECT_EQ(kept, largestTen);
    // Ten shingles make 40 bytes: 56 Base64 characters with padding.
    EXPECT_EQ(content.shingleHash().size(), 56u);
    EXPECT_EQ(content.shingleHash().back(), '=');
}

TEST(DVAContentTest, TokenValueStaysInRange)
{
    // The bound holds for the empty token too.
    for (std::string_view token : {"", "a", "中", "longer token"})
        EXPECT_LT(DVAContent::tokenValue(token), DVAContent::kDVAShingleModulus);
}

TEST(DVAContentTest, MalformedRangeOverridesAreRefused)
{
    // An entry that is not a two-integer array, and malformed JSON, are both refused.
    EXPECT_FALSE(DVACharacterSets::characterSetFromRangeJSON(R"(["x"])"));
    EXPECT_FALSE(DVACharacterSets::characterSetFromRangeJSON(R"([[1,2,3]])"));
    EXPECT_FALSE(DVACharacterSets::characterSetFromRangeJSON("{"));
    // A hex literal is not valid JSON, so the whole override is refused.
    auto set = DVACharacterSets::characterSetFromRangeJSON("[[65, 3], [0x30, 1]]");
    EXPECT_FALSE(set);
    // [65, 3] covers 65 to 67, so 'B' is included and 'D' is not, and [48, 1] covers only '0'.
    set = DVACharacterSets::characterSetFromRangeJSON("[[65, 3], [48, 1]]");
    ASSERT_TRUE(set);
    EXPECT_TRUE(set->contains(U'B'));
    EXPECT_TRUE(set->contains(U'0'));
    EXPECT_FALSE(set->contains(U'D'));
    EXPECT_FALSE(DVACharacterSets::defaultCharacterDelimitedSet().contains(U'\u30FB'));
    EXPECT_TRUE(DVACharacterSets::defaultCharacterDelimitedSet().contains(U'\u30FC'));
}

TEST(DVAContentQueueTest, KeepsTheNewestDistinctContentsAndRotatesServing)
{
    std::string sameScreen;
    for (int index = 0; index < 20; ++index)
        sameScreen += "the same screen text ";
    // With a size of 2, enqueuing sequence 3 evicts sequence 1, which arrived first.
    DVAContentQueue queue(2);
    std::vector<std::shared_ptr<DVAContent>> contents;
    for (uint64_t sequenceNumber = 1; sequenceNumber <= 3; ++sequenceNumber) {
        auto content =
            std::make_shared<DVAContent>(sequenceNumber, DVACharacterSets::defaultCharacterDelimitedSet(),
                                         DVACharacterSet::alphanumeric());
        content->updateContentWithText(sequenceNumber == 3 ? sameScreen
                                                           : "other text " + std::to_string(sequenceNumber));
        queue.deduplicate(*content);
        queue.enqueueContent(content);
        contents.push_back(content);
    }
    EXPECT_FALSE(queue.contentWithSequenceNumber(1));
    ASSERT_TRUE(queue.contentWithSequenceNumber(3));

    // An unchanged screen: the newer content replaces the older one.
    auto again = std::make_shared<DVAContent>(4, DVACharacterSets::defaultCharacterDelimitedSet(),
                                              DVACharacterSet::alphanumeric());
    again->updateContentWithText(sameScreen);
    // Sequence 3 shares the fingerprint, so min(3, 4) = 3 is removed first. Enqueuing 4 then fills
    // the freed place without evicting sequence 2.
    queue.deduplicate(*again);
    queue.enqueueContent(again);
    EXPECT_FALSE(queue.contentWithSequenceNumber(3));
    EXPECT_TRUE(queue.contentWithSequenceNumber(4));

    // Sequence 4 scores 420 + 4 = 424, and two serves bring it to 224.
    int64_t before = again->score();
    EXPECT_EQ(queue.fingerprintWithServedPenaltyDeduction(), again->fingerprint());
    EXPECT_EQ(queue.fingerprintWithServedPenaltyDeduction(), again->fingerprint());
    EXPECT_EQ(again->score(), before - 200);
    // Once it scores below the other content, the other one is served.
    auto other = queue.contentWithSequenceNumber(2);
    // 224 drops through 124 and 24 to −76, which falls below the 14 scored by sequence 2 ("other
    // text 2" is 12 units, plus 2).
    while (again->score() > other->score())
        (void)queue.fingerprintWithServedPenaltyDeduction();
    EXPECT_EQ(queue.fingerprintWithServedPenaltyDeduction(), other->fingerprint());
    // Serving keeps lowering whichever content is best until none has a positive score, and then
    // it returns nothing.
    while (queue.fingerprintWithServedPenaltyDeduction()) {
    }
    EXPECT_FALSE(queue.contentWithHighestScore());
}

} // namespace
} // namespace ads
