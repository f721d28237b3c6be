#pragma once

#include "app/Phrase.h"

#include <optional>
#include <string>
#include <unordered_map>

namespace app {

// One category of the phrase file: its normalised name and its phrases in file order. A plain value.
class Category {
public:
    Category() = default;
    Category(std::string name, PhraseList phrases) : m_name(std::move(name)), m_phrases(std::move(phrases)) {}

    const std::optional<std::string>& name() const { return m_name; }
    const std::optional<PhraseList>& phrases() const { return m_phrases; }

private:
    std::optional<std::string> m_name;
    std::optional<PhraseList> m_phrases;
};

// Categories by normalised name; each value's name equals its key.
using CategoryDictionary = std::unordered_map<std::string, Category>;

} // namespace app
