/*
 * Builds a phrase from one dictionary entry of the phrase file, keeping a field empty when its key
 * is missing or its value is not a string.
 */
#include "app/Phrase.h"

#include "platform/foundation/StringUtilities.h"

namespace app {

namespace {

std::optional<std::string> stringMember(const platform::Dictionary& entry, std::string_view key)
{
    const platform::Value* value = entry.get(key);
    if (!value || !value->asString())
        return std::nullopt;
    return *value->asString();
}

} // namespace

// m_foldedEnglish reads m_english, which is declared earlier and so is already set. Index 2 in
// "Greetings" gives the sound "Greetings3".
Phrase::Phrase(const platform::Dictionary& entry, const std::string& category, std::size_t index)
    : m_english(stringMember(entry, "English")), m_pronone(stringMember(entry, "Pronunciation")),
      m_chinese(stringMember(entry, "Chinese")), m_category(category),
      m_sound(category + std::to_string(index + 1)),
      m_foldedEnglish(m_english ? platform::foldedForSearch(*m_english) : std::string())
{
}

} // namespace app
