#pragma once

#include "app/Phrase.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace app {

// Positions in a phrase list, ascending.
using PhrasePositions = std::vector<std::size_t>;

// Finds the phrases of a list whose English text contains a search text, ignoring case (as
// platform::containsCaseInsensitive compares). Every phrase's folded English is laid end to end in one
// buffer beside a signature of the bytes it holds, so a search skips at once the phrases that lack a
// byte of the text and looks into the others only. It remembers the texts typed one within the next:
// a text that contains the last one (the next keystroke) looks only through that one's matches, and
// a text typed before (a backspace) gets its matches back without a search. Built for one list, which
// it does not keep. Built on any thread (the search screen builds it on a worker); used by one thread
// at a time, as it remembers the previous searches.
class PhraseSearch {
public:
    explicit PhraseSearch(const PhraseList&);

    // The positions in the list of the phrases that match, in list order; none for an empty text.
    // Shared, not copied: the same answer stays remembered for the next texts.
    std::shared_ptr<const PhrasePositions> matching(const std::string& text);

private:
    struct Step {
        std::string needle;
        std::shared_ptr<const PhrasePositions> matches;
    };

    std::string_view foldedEnglish(std::size_t position) const;
    bool mayContain(std::size_t position, std::uint64_t neededBytes) const
    {
        return (m_signatures[position] & neededBytes) == neededBytes;
    }
    PhrasePositions everyPhraseContaining(const std::string& needle) const;
    PhrasePositions thoseContaining(const PhrasePositions& candidates, const std::string& needle) const;

    // The folded texts end to end, each followed by a NUL; a search text with none cannot match
    // across two phrases.
    std::string m_folded;
    std::vector<std::size_t> m_starts;
    // Per phrase, a bit for each kind of byte its folded text holds.
    std::vector<std::uint64_t> m_signatures;
    // Each step's needle contains the one before it.
    std::vector<Step> m_steps;
};

} // namespace app
