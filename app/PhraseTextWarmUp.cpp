#include "app/PhraseTextWarmUp.h"

#include "app/AppFont.h"

#include <glib.h>
#include <unordered_set>

namespace app {

namespace {

// Adds to `distinct` each character of the text not in `seen`, while it holds fewer than the maximum.
void addDistinctCharacters(const std::optional<std::string>& text, std::unordered_set<gunichar>& seen,
                           std::string& distinct)
{
    if (!text)
        return;
    const char* character = text->c_str();
    const char* end = character + text->size();
    while (character < end && seen.size() < PhraseTextWarmUp::maximumCharacters) {
        const char* next = g_utf8_find_next_char(character, end);
        if (!next)
            next = end;
        gunichar value = g_utf8_get_char_validated(character, next - character);
        // Bad bytes are drawn as one replacement character, which any character shows already.
        if (value < 0x110000 && seen.insert(value).second)
            distinct.append(character, next);
        character = next;
    }
}

// The characters each field has met so far.
struct DistinctCharacters {
    std::unordered_set<gunichar> category;
    std::unordered_set<gunichar> english;
    std::unordered_set<gunichar> chinese;
    std::unordered_set<gunichar> pronone;

    void add(const PhraseList& phrases, PhraseTextWarmUp::Characters& characters)
    {
        for (auto& phrase : phrases) {
            addDistinctCharacters(phrase->category(), category, characters.category);
            addDistinctCharacters(phrase->english(), english, characters.english);
            addDistinctCharacters(phrase->chinese(), chinese, characters.chinese);
            addDistinctCharacters(phrase->pronone(), pronone, characters.pronone);
        }
    }
};

} // namespace

const PhraseTextWarmUp& PhraseTextWarmUp::startOnce(const Characters& characters)
{
    // Never destroyed: what it loads is the process's, and its idle work ends by itself.
    static const auto* warmUp = new PhraseTextWarmUp(characters);
    return *warmUp;
}

PhraseTextWarmUp::PhraseTextWarmUp(const Characters& characters)
    : m_warmUp(std::make_unique<platform::TextWarmUp>(samplesOf(characters)))
{
}

PhraseTextWarmUp::Characters PhraseTextWarmUp::charactersOf(const CategoryDictionary& categories)
{
    Characters characters;
    DistinctCharacters distinct;
    for (auto& [name, entry] : categories) {
        if (entry.phrases())
            distinct.add(*entry.phrases(), characters);
    }
    return characters;
}

PhraseTextWarmUp::Characters PhraseTextWarmUp::charactersOf(const PhraseList& phrases)
{
    Characters characters;
    DistinctCharacters().add(phrases, characters);
    return characters;
}

std::vector<platform::TextWarmUp::Sample> PhraseTextWarmUp::samplesOf(const Characters& characters)
{
    // The fonts of the storyboard's SearchPhraseCell labels; the search screen measures a row's
    // pinyin and Chinese in the pinyin's font.
    return {
        {characters.category, condensedBoldFont(14)},
        {characters.english, condensedBoldFont(17)},
        {characters.chinese, platform::Font::systemFont(22)},
        {characters.pronone, condensedBoldFont(17)},
        {characters.chinese, condensedBoldFont(17), platform::TextWarmUp::Use::Measured},
    };
}

} // namespace app
