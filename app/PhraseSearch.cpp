#include "app/PhraseSearch.h"

#include "platform/foundation/StringUtilities.h"

#include <array>

namespace app {

namespace {

// Texts typed one within the next that are remembered; a longer chain forgets its oldest texts,
// which cost a full search again if the text is deleted back to them.
constexpr std::size_t maximumRememberedSteps = 32;

// The signature bit of each byte: letters and digits (what people type most) have a bit each, so
// a one-letter text is told by the signature alone; other bytes share the remaining bits.
constexpr std::array<std::uint64_t, 256> byteBits = [] {
    std::array<std::uint64_t, 256> bits{};
    constexpr unsigned shared = 64 - 36;
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned bit = 36 + byte % shared;
        if (byte >= 'a' && byte <= 'z')
            bit = byte - 'a';
        else if (byte >= '0' && byte <= '9')
            bit = 26 + (byte - '0');
        bits[byte] = std::uint64_t{1} << bit;
    }
    return bits;
}();

std::uint64_t signatureOf(std::string_view text)
{
    std::uint64_t signature = 0;
    for (unsigned char byte : text)
        signature |= byteBits[byte];
    return signature;
}

// Whether the signature alone answers for the needle: one byte with a bit of its own.
bool signatureTells(const std::string& needle)
{
    auto byte = static_cast<unsigned char>(needle.front());
    return needle.size() == 1 && ((byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9'));
}

} // namespace

PhraseSearch::PhraseSearch(const PhraseList& phrases)
{
    std::size_t length = 0;
    for (auto& phrase : phrases)
        length += phrase->foldedEnglish().size() + 1;
    m_folded.reserve(length);
    m_starts.reserve(phrases.size() + 1);
    m_signatures.reserve(phrases.size());
    for (auto& phrase : phrases) {
        m_starts.push_back(m_folded.size());
        m_folded += phrase->foldedEnglish();
        m_folded += '\0';
        m_signatures.push_back(signatureOf(phrase->foldedEnglish()));
    }
    m_starts.push_back(m_folded.size());
}

std::string_view PhraseSearch::foldedEnglish(std::size_t position) const
{
    return std::string_view(m_folded).substr(m_starts[position],
                                             m_starts[position + 1] - m_starts[position] - 1);
}

std::shared_ptr<const PhrasePositions> PhraseSearch::matching(const std::string& text)
{
    std::string needle = platform::foldedForSearch(text);
    // A NUL in the search text could match across the separators, so it finds nothing.
    if (needle.empty() || needle.find('\0') != std::string::npos) {
        m_steps.clear();
        return std::make_shared<const PhrasePositions>();
    }
    // Texts the new one does not contain cannot narrow it: going back, or typing something else.
    while (!m_steps.empty() && needle.find(m_steps.back().needle) == std::string::npos)
        m_steps.pop_back();
    if (!m_steps.empty() && m_steps.back().needle == needle)
        return m_steps.back().matches;
    // Whatever contains the longer text contains the shorter one: only the previous matches can match.
    auto matches = std::make_shared<const PhrasePositions>(
        m_steps.empty() ? everyPhraseContaining(needle) : thoseContaining(*m_steps.back().matches, needle));
    if (m_steps.size() == maximumRememberedSteps)
        m_steps.erase(m_steps.begin());
    m_steps.push_back({std::move(needle), matches});
    return matches;
}

PhrasePositions PhraseSearch::everyPhraseContaining(const std::string& needle) const
{
    PhrasePositions matches;
    std::uint64_t neededBytes = signatureOf(needle);
    bool told = signatureTells(needle);
    for (std::size_t position = 0; position < m_signatures.size(); ++position) {
        if (mayContain(position, neededBytes) &&
            (told || foldedEnglish(position).find(needle) != std::string_view::npos))
            matches.push_back(position);
    }
    return matches;
}

PhrasePositions PhraseSearch::thoseContaining(const PhrasePositions& candidates,
                                              const std::string& needle) const
{
    PhrasePositions matches;
    std::uint64_t neededBytes = signatureOf(needle);
    for (std::size_t position : candidates) {
        if (mayContain(position, neededBytes) &&
            foldedEnglish(position).find(needle) != std::string_view::npos)
            matches.push_back(position);
    }
    return matches;
}

} // namespace app
