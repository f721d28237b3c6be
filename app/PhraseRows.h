#pragma once

#include "app/Phrase.h"
#include "app/PhraseSearch.h"

#include <cstddef>
#include <memory>

namespace app {

// The rows of a list of results: a whole phrase list, or the phrases at some of its positions.
// Neither is copied, so a search's hundreds of thousands of rows cost no more than their positions.
class PhraseRows {
public:
    explicit PhraseRows(std::shared_ptr<const PhraseList> list) : m_list(std::move(list)) {}
    PhraseRows(std::shared_ptr<const PhraseList> list, std::shared_ptr<const PhrasePositions> positions)
        : m_list(std::move(list)), m_positions(std::move(positions))
    {
    }

    std::size_t size() const { return m_positions ? m_positions->size() : m_list->size(); }
    bool empty() const { return size() == 0; }
    const std::shared_ptr<const Phrase>& operator[](std::size_t row) const
    {
        return (*m_list)[m_positions ? (*m_positions)[row] : row];
    }

private:
    std::shared_ptr<const PhraseList> m_list;
    // None: every phrase of the list.
    std::shared_ptr<const PhrasePositions> m_positions;
};

} // namespace app
