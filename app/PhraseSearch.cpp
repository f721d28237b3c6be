#include "app/PhraseSearch.h"

#include "platform/foundation/StringUtilities.h"

#include <algorithm>
#include <functional>

namespace app {

PhraseSearch::PhraseSearch(const PhraseList& phrases)
{
    std::size_t length = 0;
    for (auto& phrase : phrases)
        length += phrase->foldedEnglish().size() + 1;
    m_folded.reserve(length);
    m_starts.reserve(phrases.size() + 1);
    for (auto& phrase : phrases) {
        m_starts.push_back(m_folded.size());
        m_folded += phrase->foldedEnglish();
        m_folded += '\0';
    }
    m_starts.push_back(m_folded.size());
}

std::string_view PhraseSearch::foldedEnglish(std::size_t position) const
{
    return std::string_view(m_folded).substr(m_starts[position],
                                             m_starts[position + 1] - m_starts[position] - 1);
}

std::vector<std::size_t> PhraseSearch::matching(const std::string& text)
{
    std::string needle = platform::foldedForSearch(text);
    std::vector<std::size_t> matches;
    // A NUL in the search text could match across the separators, so it finds nothing.
    if (needle.empty() || needle.find('\0') != std::string::npos) {
        m_previousNeedle.clear();
        return matches;
    }
    if (!m_previousNeedle.empty() && needle.find(m_previousNeedle) != std::string::npos) {
        // Whatever contains the longer text contains the shorter one: only the previous matches can match.
        for (std::size_t position : m_previousMatches) {
            if (foldedEnglish(position).find(needle) != std::string_view::npos)
                matches.push_back(position);
        }
    } else {
        std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
        auto cursor = m_folded.begin();
        while (true) {
            auto found = std::search(cursor, m_folded.end(), searcher);
            if (found == m_folded.end())
                break;
            auto offset = static_cast<std::size_t>(found - m_folded.begin());
            // The phrase whose text holds the match; the search goes on after that phrase.
            auto next = std::ranges::upper_bound(m_starts, offset);
            matches.push_back(static_cast<std::size_t>(next - m_starts.begin()) - 1);
            cursor = m_folded.begin() + static_cast<std::ptrdiff_t>(*next);
        }
    }
    m_previousNeedle = needle;
    m_previousMatches = matches;
    return matches;
}

} // namespace app
