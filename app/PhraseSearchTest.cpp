#include "app/PhraseSearch.h"

#include "platform/foundation/StringUtilities.h"

#include <gtest/gtest.h>

using namespace app;

namespace {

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
    auto phrases = phrasesWithEnglish({"Where is the station?", "WHERE ARE YOU", nullptr, "Nowhere",
                                       "Café au lait", "Cafe\xCC\x81 noir", "Straße", "where"});
    PhraseSearch search(phrases);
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
        EXPECT_EQ(search.matching(text), expectedMatches(phrases, text));
    }
}

TEST(PhraseSearchTest, AMatchNeverSpansTwoPhrases)
{
    auto phrases = phrasesWithEnglish({"good", "bye", "goodbye"});
    PhraseSearch search(phrases);
    EXPECT_EQ(search.matching("dby"), (std::vector<std::size_t>{2}));
    EXPECT_EQ(search.matching("odb"), (std::vector<std::size_t>{2})) << "narrowed from the previous matches";
    EXPECT_TRUE(PhraseSearch(PhraseList{}).matching("a").empty());
}
