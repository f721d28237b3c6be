#pragma once

#include "platform/foundation/Value.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

// One phrase of the phrase file: its English and Chinese text, its pronunciation, the category it
// belongs to and the name of its recording. Made by the loader and never changed afterwards, so
// phrases are shared (immutable) between categories, the screens' lists and the cells' play actions,
// and may be made on a worker thread and then handed to the main thread.
class Phrase {
public:
    Phrase() = default;
    // A phrase from one entry of a category's array; index is the entry's 0-based position there.
    Phrase(const platform::Dictionary& entry, const std::string& category, std::size_t index);

    const std::optional<std::string>& english() const { return m_english; }
    const std::optional<std::string>& pronone() const { return m_pronone; }
    const std::optional<std::string>& chinese() const { return m_chinese; }
    const std::optional<std::string>& category() const { return m_category; }
    // The category name followed by the 1-based position: "Greetings3".
    const std::optional<std::string>& sound() const { return m_sound; }
    // The English text folded for search (empty without one), folded once here rather than on every
    // keystroke of every search.
    const std::string& foldedEnglish() const { return m_foldedEnglish; }

private:
    std::optional<std::string> m_english;
    std::optional<std::string> m_pronone;
    std::optional<std::string> m_chinese;
    std::optional<std::string> m_category;
    std::optional<std::string> m_sound;
    std::string m_foldedEnglish;
};

using PhraseList = std::vector<std::shared_ptr<const Phrase>>;

} // namespace app
