#pragma once

#include "app/Category.h"
#include "platform/ui/TextWarmUp.h"

#include <memory>
#include <string>
#include <vector>

namespace app {

// A search result shows its phrase's category, English, Chinese and pinyin, each in a font of its own,
// and the first time the process shows a character in a font it finds the face that stands in for it,
// shapes it and loads and rasterizes its glyph: a keystroke that brings phrases on screen for the
// first time took three to six times as long as later ones. This pays that once, ahead: each field's
// distinct characters, collected on the worker thread that reads the phrase file for the search
// screen (SearchContent), are laid out and drawn, in idle slices of the main loop, in the fonts of a
// result row's labels and of its measured height (platform::TextWarmUp). The search screen starts the
// process's one as its phrases arrive, so it runs while the person starts typing, and a process that
// never searches keeps none of it. A category's screen lays out its own phrases' characters at once as
// it loads (charactersOf a phrase list), before the push that shows it starts its slide. Main thread
// only.
class PhraseTextWarmUp {
public:
    struct Characters;
    // The process's warm-up, started at the first call with the characters given then.
    static const PhraseTextWarmUp& startOnce(const Characters&);

    bool isFinished() const { return m_warmUp && m_warmUp->isFinished(); }

    // Each field's distinct characters, in the order first met; at most `maximumCharacters` each, as
    // the phrase file comes from outside. Any thread.
    struct Characters {
        std::string category;
        std::string english;
        std::string chinese;
        std::string pronone;
    };
    static constexpr std::size_t maximumCharacters = 8192;
    static Characters charactersOf(const CategoryDictionary&);
    static Characters charactersOf(const PhraseList&);
    // The characters in the fonts that show or measure them.
    static std::vector<platform::TextWarmUp::Sample> samplesOf(const Characters&);

private:
    explicit PhraseTextWarmUp(const Characters&);

    std::unique_ptr<platform::TextWarmUp> m_warmUp;
};

} // namespace app
