#pragma once

// One harvested text state of the content fingerprint: paragraphs of the text the app shows are
// tokenised, runs of tokens (shingles) hashed with a rolling hash, the shingles with the largest
// hashes kept in a bounded heap, and the kept shingles turned into a short web-safe Base64
// fingerprint. The text never leaves the device; only the fingerprint does.
//
// Weights and sizes come from settings, read once at creation and clamped (a shingle needs at
// least one token, the heap at least one place). Mutated on one serial queue only; score() and
// deductServedPenalty() may race with it by design, so they are atomic.

#include "ads/foundation/DVACharacterSets.h"
#include "platform/foundation/BinaryHeap.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ads {

struct DVAShingleHashTuple {
    std::vector<std::string> shingle;
    uint64_t hashValue{0};

    // Equal when the heap order cannot tell them apart: same token count and hash.
    bool operator==(const DVAShingleHashTuple& other) const
    {
        return shingle.size() == other.shingle.size() && hashValue == other.hashValue;
    }
};

// Fewer tokens first, then the smaller hash.
struct DVAShingleHashTupleOrder {
    bool operator()(const DVAShingleHashTuple& left, const DVAShingleHashTuple& right) const
    {
        if (left.shingle.size() != right.shingle.size())
            return left.shingle.size() < right.shingle.size();
        return left.hashValue < right.hashValue;
    }
};

class DVAContent {
public:
    static constexpr uint64_t kDVAShingleBase = 0x1001FFF;
    static constexpr uint64_t kDVAShingleModulus = 0x4000FFFF;

    // Reads the weights and sizes from settings (with the shared character sets).
    static std::shared_ptr<DVAContent> initWithSequenceNumber(uint64_t sequenceNumber);
    DVAContent(uint64_t sequenceNumber, DVACharacterSet characterDelimitedSet,
               DVACharacterSet spaceDelimitedSet);

    void updateContentWithText(std::string_view text);
    void selectShinglesFromTokens(const std::vector<std::string>& tokens);
    void applyRollingHashToTokensBaseHash(const std::vector<std::string>& tokens, uint64_t baseHash);
    void updateHeapWithHashShingle(uint64_t hash, std::vector<std::string> shingle);
    std::string shingleHash() const;
    void deductServedPenalty();

    std::vector<std::string> tokensOfParagraph(std::string_view paragraph) const;
    // t(token): MurmurHash3 of the token as a signed number, moved into [0, modulus).
    static uint64_t tokenValue(std::string_view token);

    uint64_t sequenceNumber() const { return m_sequenceNumber; }
    int64_t score() const { return m_score.load(); }
    const std::string& fingerprint() const { return m_fingerprint; }
    uint64_t contentTotalLength() const { return m_contentTotalLength; }
    std::size_t heapCount() const { return m_heap.size(); }
    // The kept shingles in heap order, smallest first.
    std::vector<DVAShingleHashTuple> sortedShingles() const { return m_heap.sortedValues(); }

private:
    const uint64_t m_sequenceNumber;
    int64_t m_contentAgeWeight{1};
    int64_t m_contentLengthWeight{1};
    uint64_t m_maximumShingleCount{10};
    uint64_t m_minimumParagraphLength{6};
    uint64_t m_shingleLength{6};
    uint64_t m_contentTotalLength{0};
    std::atomic<int64_t> m_score{0};
    std::string m_fingerprint;
    platform::BinaryHeap<DVAShingleHashTuple, DVAShingleHashTupleOrder> m_heap;
    DVACharacterSet m_characterDelimitedSet;
    DVACharacterSet m_spaceDelimitedSet;
};

} // namespace ads
