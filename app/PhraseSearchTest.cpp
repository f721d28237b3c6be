/*
 * Checks PhraseSearch against a brute-force reference. Every answer must equal the positions that
 * containsCaseInsensitive finds in each phrase, in list order. This must hold whatever texts came
 * before, so the remembered narrowing steps can never change a result.
 */
#include "app/PhraseSearch.h"

#include "platform/foundation/StringUtilities.h"

#include <gtest/gtest.h>

using namespace app;

namespace {

// A null text gives an entry without English. The index passed in is the phrase's own position, so
// the sounds run Greetings1, Greetings2 and so on.
PhraseList phrasesWithEnglish(std::initializer_list<const char*> texts)
{
    PhraseList phrases;
    for (const char* text : texts) {
        platform::Dictionary entry;
        if (text)
            entry.set("English", platform::Value(std::string(text)));
        phrases.push_back(std::make_shared<const Phrase>(entry, "Greetings", phrases.size()));
    }
    return phrases;
}

// What a search must answer: the phrases containsCaseInsensitive finds, in list order.
std::vector<std::size_t> expectedMatches(const PhraseList& phrases, const std::string& text)
{
    std::vector<std::size_t> positions;
    for (std::size_t position = 0; position < phrases.size(); ++position) {
        auto& english = phrases[position]->english();
        if (english && platform::containsCaseInsensitive(*english, text))
            positions.push_back(position);
    }
    return positions;
}

} // namespace

// Typed letter by letter, deleted, retyped: each answer equals a fresh search's, whether the text
// narrows the previous one or not.
TEST(PhraseSearchTest, FindsWhatACaseInsensitiveSearchOfEachPhraseFinds)
{
    // These include a phrase with no English and accented and special letters written in different
    // byte forms, so folding must agree with the reference comparison.
    auto phrases = phrasesWithEnglish({"Where is the station?", "WHERE ARE YOU", nullptr, "Nowhere",
                                       "Café au lait", "Cafe\xCC\x81 noir", "Straße", "where"});
    PhraseSearch search(phrases);
    // The list grows letter by letter, backs up, jumps to an unrelated text, empties (which clears
    // the remembered steps), and ends with a text holding a NUL, which must find nothing, followed
    // by "b".
    const std::vector<std::string> typed = {"w",       "wh",
                                            "whe",     "where",
                                            "where ",  "where i",
                                            "wher",    "h",
                                            "",        "e",
                                            "ere",     "café",
                                            "CAFÉ",    "cafe",
                                            "strasse", "ß",
                                            "ere?",    "x",
                                            "xy",      "station?",
                                            "re is",   std::string("a\0b", 3),
                                            "b"};
    for (auto& text : typed) {
        SCOPED_TRACE("search text \"" + text + "\"");
        EXPECT_EQ(*search.matching(text), expectedMatches(phrases, text));
    }
}

// Each answer equals a fresh search's however the text changes: typed past what the search
// remembers and deleted back to nothing, edited in the middle, pasted around the previous text.
TEST(PhraseSearchTest, RememberedAnswersStayTrueWhateverTheTextBecomes)
{
    auto phrases = phrasesWithEnglish({"Where is the station?", "Is it far from here?", "At 7 o'clock",
                                       "Whereabouts", "The weather is fine", "Somewhere else",
                                       "Where is the station? Is it far from here? Is it near the hotel?"});
    // Longer than the 32 remembered steps, so typing it all forgets the earliest steps, and
    // deleting back must search afresh.
    const std::string longText = "where is the station? is it far from here? is it near";
    std::vector<std::string> typed;
    for (std::size_t length = 1; length <= longText.size(); ++length)
        typed.push_back(longText.substr(0, length));
    // Yields the lengths size-1 down to 0, so the deletion ends with the empty text.
    for (std::size_t length = longText.size(); length-- > 0;)
        typed.push_back(longText.substr(0, length));
    // These edit the middle of a text ("wre", "whre"), paste around an earlier one ("somewhere"
    // contains "where"), and revisit texts already seen.
    for (const char* text : {"here", "where", "somewhere", "wre", "whre", "where", "7", "w", "7", "o'c", "?",
                             "is ", "this", "is"})
        typed.push_back(text);
    PhraseSearch search(phrases);
    for (auto& text : typed) {
        SCOPED_TRACE("search text \"" + text + "\"");
        EXPECT_EQ(*search.matching(text), expectedMatches(phrases, text));
    }
}

TEST(PhraseSearchTest, AMatchNeverSpansTwoPhrases)
{
    // "dby" would occur across the end of "good" and the start of "bye" if the two were joined,
    // but the NUL between them leaves only "goodbye".
    auto phrases = phrasesWithEnglish({"good", "bye", "goodbye"});
    PhraseSearch search(phrases);
    EXPECT_EQ(*search.matching("dby"), (PhrasePositions{2}));
    EXPECT_EQ(*search.matching("odb"), (PhrasePositions{2})) << "narrowed from the previous matches";
    // An empty list answers nothing.
    EXPECT_TRUE(PhraseSearch(PhraseList{}).matching("a")->empty());
}
