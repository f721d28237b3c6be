/*
 * Turns text into a fingerprint. The text is cut into newline-separated paragraphs, and paragraphs
 * shorter than the minimum are skipped. The score is computed from the total length and the
 * sequence number, and the shingles are rebuilt only when that score rises. Each kept paragraph is
 * lowercased and tokenised, and its windows of shingle-length tokens are hashed with a polynomial
 * rolling hash modulo kDVAShingleModulus. The bounded heap keeps the largest hashes. shingleHash()
 * then folds each kept shingle into four MD5 bytes and web-safe Base64-encodes the concatenation.
 */
#include "ads/foundation/DVAContent.h"

#include "ads/foundation/DVAEncoding.h"
#include "ads/foundation/DVAMurmurHash3.h"
#include "ads/foundation/DVASettings.h"
#include "platform/crypto/Digest.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/services/UnicodeProperties.h"

namespace ads {

namespace {

// Splits on '\n' only, returning views into text, so text must outlive the result. "a\n\nb" yields
// "a", "", "b", and a trailing newline yields a trailing empty paragraph.
std::vector<std::string_view> paragraphsOf(std::string_view text)
{
    std::vector<std::string_view> paragraphs;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        paragraphs.push_back(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return paragraphs;
        start = end + 1;
    }
}

// Square-and-multiply exponentiation. For example, powerModulo(3, 5, 7) = 243 mod 7 = 5. The 1 %
// modulus start makes a modulus of 1 yield 0, and exponent 0 yields 1. Intermediate products stay
// below 2^62 when the modulus is below 2^31, as kDVAShingleModulus is.
uint64_t powerModulo(uint64_t base, uint64_t exponent, uint64_t modulus)
{
    uint64_t result = 1 % modulus;
    base %= modulus;
    while (exponent > 0) {
        if (exponent & 1)
            result = result * base % modulus;
        base = base * base % modulus;
        exponent >>= 1;
    }
    return result;
}

// XORs the four bytes of the 32-bit hash together. For example, 0xB3DD93FA folds as B3^DD^93^FA =
// 0x07.
uint8_t foldedTokenHash(std::string_view token)
{
    uint32_t hash = DVAMurmurHash3x86_32(token);
    return static_cast<uint8_t>(hash ^ (hash >> 8) ^ (hash >> 16) ^ (hash >> 24));
}

} // namespace

// Settings are read once, here. Shingle length and maximum shingle count go through the
// positive-integer reader, and the minimum paragraph length is floored at 0. The two weights are
// taken exactly as read.
std::shared_ptr<DVAContent> DVAContent::initWithSequenceNumber(uint64_t sequenceNumber)
{
    auto& sets = DVACharacterSets::sharedInstance();
    auto content =
        std::make_shared<DVAContent>(sequenceNumber, sets.characterDelimitedSet(), sets.spaceDelimitedSet());
    content->m_contentAgeWeight = DVASettingsInteger("content_age_weight", 1);
    content->m_contentLengthWeight = DVASettingsInteger("content_length_weight", 1);
    content->m_maximumShingleCount =
        static_cast<uint64_t>(DVASettingsPositiveInteger("maximum_shingle_count", 10));
    content->m_minimumParagraphLength =
        static_cast<uint64_t>(std::max<int64_t>(0, DVASettingsInteger("minimum_paragraph_length", 6)));
    content->m_shingleLength = static_cast<uint64_t>(DVASettingsPositiveInteger("shingle_length", 6));
    return content;
}

DVAContent::DVAContent(uint64_t sequenceNumber, DVACharacterSet characterDelimitedSet,
                       DVACharacterSet spaceDelimitedSet)
    : m_sequenceNumber(sequenceNumber), m_characterDelimitedSet(std::move(characterDelimitedSet)),
      m_spaceDelimitedSet(std::move(spaceDelimitedSet))
{
}

// The hash is read as signed and offset by 2147483647 before the reduction. A zero hash, for
// example, gives 2147483647 mod 1073807359 = 1073676288.
uint64_t DVAContent::tokenValue(std::string_view token)
{
    auto hash = static_cast<int32_t>(DVAMurmurHash3x86_32(token));
    uint64_t sum = static_cast<uint64_t>(static_cast<int64_t>(hash) + 2147483647);
    return sum % kDVAShingleModulus;
}

// The character-delimited set is tested first, so a unit in both sets becomes its own one-unit
// token. For example, "hello 中文" gives "hello", "中", "文".
std::vector<std::string> DVAContent::tokensOfParagraph(std::string_view paragraph) const
{
    // Unit by unit in UTF-16, as the text's own platform counts it: the two halves of a character above
    // U+FFFF are in neither set, so such a character separates tokens and is dropped.
    std::vector<std::string> tokens;
    std::u16string current;
    auto emitCurrent = [&] {
        if (!current.empty())
            tokens.push_back(platform::utf8OfUTF16(current));
        current.clear();
    };
    for (char16_t unit : platform::utf16OfUTF8(paragraph)) {
        if (m_characterDelimitedSet.contains(unit)) {
            emitCurrent();
            tokens.push_back(platform::utf8OfUTF16(std::u16string(1, unit)));
        } else if (m_spaceDelimitedSet.contains(unit)) {
            current.push_back(unit);
        } else {
            emitCurrent();
        }
    }
    emitCurrent();
    return tokens;
}

void DVAContent::updateContentWithText(std::string_view text)
{
    // Empty text leaves the score, length and fingerprint untouched.
    if (text.empty())
        return;
    std::vector<std::string_view> kept;
    for (auto paragraph : paragraphsOf(text)) {
        // Lengths are counted in UTF-16 units and accumulate over calls, so the total grows with
        // each update.
        std::size_t length = platform::utf16Length(paragraph);
        if (length < m_minimumParagraphLength)
            continue;
        kept.push_back(paragraph);
        m_contentTotalLength += length;
    }
    // For example, "ABC abc!" at sequence 1 with both weights 1 gives 8·1 + 1·1 = 9.
    uint64_t newScore = static_cast<uint64_t>(m_contentLengthWeight) * m_contentTotalLength +
                        static_cast<uint64_t>(m_contentAgeWeight) * m_sequenceNumber;
    // When the score does not rise, the heap and fingerprint stay as they were, even though the
    // length total has already grown. The comparison is made against the atomic score, which
    // serving may have lowered.
    if (newScore <= static_cast<uint64_t>(m_score.load()))
        return;
    m_score.store(static_cast<int64_t>(newScore));
    for (auto paragraph : kept)
        selectShinglesFromTokens(tokensOfParagraph(platform::lowercased(paragraph)));
    m_fingerprint = shingleHash();
}

// The first window covers min(size, shingleLength) tokens and is hashed as Σ
// t(token_i)·Base^(count−1−i) mod Modulus. A paragraph with fewer tokens than the shingle length
// still contributes one shorter shingle. The rolling hash is used only when tokens remain beyond
// the first window.
void DVAContent::selectShinglesFromTokens(const std::vector<std::string>& tokens)
{
    if (tokens.empty())
        return;
    std::size_t count = std::min<uint64_t>(tokens.size(), m_shingleLength);
    uint64_t hash = tokenValue(tokens[0]);
    for (std::size_t index = 1; index < count; ++index) {
        hash = hash * kDVAShingleBase % kDVAShingleModulus;
        hash = (hash + tokenValue(tokens[index])) % kDVAShingleModulus;
    }
    updateHeapWithHashShingle(
        hash, std::vector<std::string>(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(count)));
    if (tokens.size() > m_shingleLength)
        applyRollingHashToTokensBaseHash(tokens, hash);
}

// Slides a window of shingleLength tokens one step at a time. Each step removes the outgoing
// token's term (t·Base^(L−1)), multiplies by Base and adds the incoming token. With 8 tokens and L
// = 6 this pushes the windows starting at 1 and 2, and the caller has already pushed window 0.
void DVAContent::applyRollingHashToTokensBaseHash(const std::vector<std::string>& tokens, uint64_t baseHash)
{
    if (tokens.size() <= m_shingleLength)
        return;
    const uint64_t power = powerModulo(kDVAShingleBase, m_shingleLength - 1, kDVAShingleModulus);
    uint64_t hash = baseHash;
    for (std::size_t index = 0; index + m_shingleLength < tokens.size(); ++index) {
        uint64_t outgoing = tokenValue(tokens[index]);
        uint64_t incoming = tokenValue(tokens[index + m_shingleLength]);
        // Adding the modulus before subtracting keeps the unsigned arithmetic from wrapping below
        // zero.
        hash = (((hash + kDVAShingleModulus - power * outgoing % kDVAShingleModulus) % kDVAShingleModulus) *
                    kDVAShingleBase % kDVAShingleModulus +
                incoming) %
               kDVAShingleModulus;
        auto first = tokens.begin() + static_cast<std::ptrdiff_t>(index + 1);
        updateHeapWithHashShingle(
            hash, std::vector<std::string>(first, first + static_cast<std::ptrdiff_t>(m_shingleLength)));
    }
}

void DVAContent::updateHeapWithHashShingle(uint64_t hash, std::vector<std::string> shingle)
{
    // Once the heap is full, a candidate whose hash does not exceed the top's hash is rejected
    // before anything else is built.
    if (m_heap.size() >= m_maximumShingleCount && m_heap.top()->hashValue >= hash)
        return;
    DVAShingleHashTuple tuple{std::move(shingle), hash};
    // Equality compares only token count and hash, so a window repeated with identical tokens is
    // stored once.
    if (m_heap.contains(tuple))
        return;
    m_heap.push(std::move(tuple));
    // Pushing past capacity pops the top, which the order ranks lowest: fewer tokens first, then
    // the smaller hash.
    if (m_heap.size() > m_maximumShingleCount)
        m_heap.pop();
}

std::string DVAContent::shingleHash() const
{
    // An empty heap, for example one whose paragraphs were all too short, gives an empty
    // fingerprint.
    if (m_heap.isEmpty())
        return "";
    platform::Data bytes;
    // Shingles are read in sorted order, so the fingerprint does not depend on the order in which
    // windows were inserted. Each shingle adds four MD5 bytes, so ten shingles give 40 bytes.
    for (const auto& tuple : m_heap.sortedValues()) {
        std::string folded;
        for (const auto& token : tuple.shingle)
            folded.push_back(static_cast<char>(foldedTokenHash(token)));
        auto digest = platform::md5Digest(folded);
        bytes.insert(bytes.end(), digest.begin(), digest.begin() + 4);
    }
    return DVAWebSafeBase64EncodedString(bytes);
}

void DVAContent::deductServedPenalty()
{
    // Each serve lowers the score by 100, and the score may go below zero. The decrement is atomic
    // so it can run alongside updateContentWithText.
    m_score.fetch_sub(100);
}

} // namespace ads
