/*
 * Checks which characters the warm-up collects from a parsed phrase file: each field's distinct
 * characters in the order first met, capped at the maximum.
 */
#include "app/PhraseTextWarmUp.h"

#include "app/JsonManager.h"

#include <glib.h>
#include <gtest/gtest.h>

using namespace app;

namespace {

CategoryDictionary categoriesOf(std::string_view json)
{
    // A parse failure is reported by the expectation and yields an empty dictionary.
    auto categories = JsonManager::shared().parseCategories(json);
    EXPECT_TRUE(categories);
    return categories.value_or(CategoryDictionary{});
}

} // namespace

TEST(PhraseTextWarmUpTest, EachFieldKeepsItsDistinctCharactersInTheOrderFirstMet)
{
    auto characters = PhraseTextWarmUp::charactersOf(categoriesOf(R"({"Food": [
        {"English": "Tea, please.", "Chinese": "请给我茶。", "Pronunciation": "Qǐng gěi wǒ chá."},
        {"English": "Tea!", "Chinese": "茶！", "Pronunciation": "Chá!"},
        {"English": "no Chinese here"}
    ]})"));
    // "Food" gives "Fod" because the second o has already been seen. English takes "Tea, pls."
    // from the first phrase, "!" from the second, and "noChir" from the third.
    EXPECT_EQ(characters.category, "Fod");
    EXPECT_EQ(characters.english, "Tea, pls.!noChir");
    EXPECT_EQ(characters.chinese, "请给我茶。！");
    EXPECT_EQ(characters.pronone, "Qǐng ěiwǒchá.C!");
}

// The phrase file comes from outside: however many characters it holds, a field keeps at most the
// maximum.
TEST(PhraseTextWarmUpTest, AFieldKeepsAtMostTheMaximumOfCharacters)
{
    std::string manyCharacters;
    // Produces maximum + 100 distinct characters, each encoded as UTF-8.
    for (gunichar character = 0x4E00; character < 0x4E00 + PhraseTextWarmUp::maximumCharacters + 100;
         ++character) {
        char bytes[6];
        manyCharacters.append(bytes, static_cast<std::size_t>(g_unichar_to_utf8(character, bytes)));
    }
    auto characters = PhraseTextWarmUp::charactersOf(
        categoriesOf(R"({"Food": [{"English": "Tea", "Chinese": ")" + manyCharacters + R"("}]})"));
    // Counted in characters, not bytes.
    EXPECT_EQ(g_utf8_strlen(characters.chinese.c_str(), -1),
              static_cast<glong>(PhraseTextWarmUp::maximumCharacters));
    // Each field has its own cap, so English is unaffected.
    EXPECT_EQ(characters.english, "Tea");
}
