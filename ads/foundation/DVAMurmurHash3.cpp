/*
 * Computes the 32-bit x86 MurmurHash3 in four steps. Each 4-byte block is mixed into the seeded
 * hash, then the one to three leftover bytes are mixed in. The length is folded in last, and
 * finalMix spreads every bit over the result.
 */
#include "ads/foundation/DVAMurmurHash3.h"

namespace ads {

namespace {

uint32_t rotateLeft(uint32_t value, int count)
{
    // Called only with 13 or 15, so neither shift is by 32.
    return (value << count) | (value >> (32 - count));
}

uint32_t finalMix(uint32_t hash)
{
    hash ^= hash >> 16;
    hash *= 0x85ebca6b;
    hash ^= hash >> 13;
    hash *= 0xc2b2ae35;
    hash ^= hash >> 16;
    return hash;
}

} // namespace

uint32_t DVAMurmurHash3x86_32(std::string_view bytes, uint32_t seed)
{
    constexpr uint32_t c1 = 0xcc9e2d51;
    constexpr uint32_t c2 = 0x1b873593;
    auto byteAt = [&](std::size_t index) {
        // Goes through uint8_t first so bytes above 0x7f are not sign-extended.
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[index]));
    };

    uint32_t hash = seed;
    std::size_t blockCount = bytes.size() / 4;
    for (std::size_t block = 0; block < blockCount; ++block) {
        std::size_t offset = block * 4;
        // Blocks are read little-endian, whatever the machine, so hashes agree everywhere.
        uint32_t k =
            byteAt(offset) | byteAt(offset + 1) << 8 | byteAt(offset + 2) << 16 | byteAt(offset + 3) << 24;
        k *= c1;
        k = rotateLeft(k, 15);
        k *= c2;
        hash ^= k;
        hash = rotateLeft(hash, 13);
        hash = hash * 5 + 0xe6546b64;
    }
    std::size_t tail = blockCount * 4;
    uint32_t k = 0;
    // size & 3 is the count of tail bytes, and each case falls through to add the lower ones. With
    // three, the last byte lands in bits 16 to 23; with none, nothing is mixed.
    switch (bytes.size() & 3) {
    case 3:
        k ^= byteAt(tail + 2) << 16;
        [[fallthrough]];
    case 2:
        k ^= byteAt(tail + 1) << 8;
        [[fallthrough]];
    case 1:
        k ^= byteAt(tail);
        k *= c1;
        k = rotateLeft(k, 15);
        k *= c2;
        hash ^= k;
    }
    // Lengths beyond 32 bits are truncated here.
    hash ^= static_cast<uint32_t>(bytes.size());
    return finalMix(hash);
}

} // namespace ads
