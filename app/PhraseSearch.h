#pragma once

#include "app/Phrase.h"

#include <cstddef>
#include <string>
#include <vector>

namespace app {

// Finds the phrases of a list whose English text contains a search text, ignoring case (as
// platform::containsCaseInsensitive compares). Every phrase's folded English is laid end to end in one
// buffer, so a search is one pass over it; a text that extends the previous one (the next keystroke)
// looks only through the previous matches. Built for one list, which it does not keep. Built on any
// thread (the search screen builds it on a worker); used by one thread at a time, as it remembers the
// previous search.
class PhraseSearch {
public:
    explicit PhraseSearch(const PhraseList&);

    // The positions in the list of the phrases that match, in list order; none for an empty text.
    std::vector<std::size_t> matching(const std::string& text);

private:
    std::string_view foldedEnglish(std::size_t position) const;

    // The folded texts end to end, each followed by a NUL; a search text with none cannot match
    // across two phrases.
    std::string m_folded;
    std::vector<std::size_t> m_starts;
    std::string m_previousNeedle;
    std::vector<std::size_t> m_previousMatches;
};

} // namespace app
