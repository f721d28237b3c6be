/*
 * Tests JsonManager::loadCategories against a phrase file written into a temporary folder set as
 * the main bundle, capturing stdout to check the one-line reason printed when the whole file
 * fails. The cases cover missing, malformed and non-object files, fields of the wrong type,
 * first-character normalisation, skipped categories that are not phrase lists, and a fresh read on
 * every load. The category list's size, order and uniqueness are checked as well.
 */
#include "app/JsonManager.h"

#include "app/CategoryList.h"
#include "platform/foundation/Bundle.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

using namespace app;

namespace {

// A bundle folder of its own per test, holding whatever phrase file the test writes.
class JsonManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps concurrent runs apart, and remove_all clears a folder left behind
        // by an earlier run.
        m_bundle = std::filesystem::temp_directory_path() / ("json-manager-test-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_bundle);
        std::filesystem::create_directories(m_bundle);
        platform::Bundle::setMainForTesting(m_bundle);
    }
    void TearDown() override { std::filesystem::remove_all(m_bundle); }

    // The temporary stream is closed at the end of the statement, so the file is complete before
    // any load reads it.
    void writePhraseFile(const std::string& text) { std::ofstream(m_bundle / "data.json") << text; }

    // Loads and answers the result with the console output of the load.
    std::pair<std::optional<CategoryDictionary>, std::string> load()
    {
        testing::internal::CaptureStdout();
        auto categories = JsonManager::shared().loadCategories();
        return {std::move(categories), testing::internal::GetCapturedStdout()};
    }

    std::filesystem::path m_bundle;
};

} // namespace

TEST_F(JsonManagerTest, FileThatFailsAsAWholeGivesNothingAndSaysWhy)
{
    struct Case {
        const char* name;
        std::optional<std::string> text;
        // Left unset for parse errors, whose wording comes from the parser; more than one
        // character means more than a bare newline.
        std::optional<std::string> consoleLine; // When unset: any non-empty description.
    } cases[] = {
        {"missing", std::nullopt, "no file\n"},
        {"array root", "[{\"English\": \"Hello\"}]", "JSON is invalid\n"},
        {"not JSON", "Greetings: hello", std::nullopt},
        {"cut short", "{\"Greetings\": [{\"English\": \"Hel", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (auto& testCase : cases) {
        // Each case starts without a file, which the "missing" case depends on; remove does
        // nothing when there is no file.
        std::filesystem::remove(m_bundle / "data.json");
        if (testCase.text)
            writePhraseFile(*testCase.text);
        auto [categories, console] = load();
        EXPECT_FALSE(categories) << testCase.name;
        if (testCase.consoleLine)
            EXPECT_EQ(console, *testCase.consoleLine) << testCase.name;
        else
            EXPECT_GT(console.size(), 1u) << testCase.name;
    }
}

TEST_F(JsonManagerTest, UnreadableFilePrintsTheReadError)
{
    // A directory in the file's place makes the read fail, so the printed reason is the read
    // error.
    std::filesystem::create_directory(m_bundle / "data.json");
    auto [categories, console] = load();
    EXPECT_FALSE(categories);
    EXPECT_GT(console.size(), 1u);
}

TEST_F(JsonManagerTest, NamesPhrasesAndNumbersTheirSounds)
{
    // Wrong-typed or null fields become absent values rather than rejecting the phrase. An empty
    // key is still kept as a category.
    writePhraseFile(R"({
        "greetings": [
            {"English": "Hello", "Chinese": "你好", "Pronunciation": "Nǐ hǎo"},
            {"English": 7, "Chinese": "谢谢", "Extra": true},
            {"English": "Goodbye", "Chinese": null, "Pronunciation": {"a": 1}}
        ],
        "Family members": [{"English": "Mother"}],
        "Empty": [],
        "": [{"English": "Nameless"}]
    })");
    auto [categories, console] = load();
    ASSERT_TRUE(categories);
    EXPECT_EQ(console, "");
    // Four categories: the empty one and the nameless one count as well.
    EXPECT_EQ(categories->size(), 4u);

    auto& greetings = categories->at("Greetings");
    EXPECT_EQ(greetings.name(), "Greetings");
    ASSERT_TRUE(greetings.phrases());
    ASSERT_EQ(greetings.phrases()->size(), 3u);
    auto& hello = *greetings.phrases()->at(0);
    EXPECT_EQ(hello.english(), "Hello");
    EXPECT_EQ(hello.chinese(), "你好");
    EXPECT_EQ(hello.pronone(), "Nǐ hǎo");
    EXPECT_EQ(hello.category(), "Greetings");
    // The sound name is the category name followed by the phrase's one-based position, so the
    // third entry is "Greetings3".
    EXPECT_EQ(hello.sound(), "Greetings1");
    auto& thanks = *greetings.phrases()->at(1);
    EXPECT_EQ(thanks.english(), std::nullopt);
    EXPECT_EQ(thanks.chinese(), "谢谢");
    EXPECT_EQ(thanks.pronone(), std::nullopt);
    auto& goodbye = *greetings.phrases()->at(2);
    EXPECT_EQ(goodbye.chinese(), std::nullopt);
    EXPECT_EQ(goodbye.pronone(), std::nullopt);
    EXPECT_EQ(goodbye.sound(), "Greetings3");

    EXPECT_EQ(categories->at("Family members").phrases()->at(0)->sound(), "Family members1");
    ASSERT_TRUE(categories->at("Empty").phrases());
    EXPECT_TRUE(categories->at("Empty").phrases()->empty());
    // With an empty category name, the sound name is just the number.
    EXPECT_EQ(categories->at("").phrases()->at(0)->sound(), "1");
}

TEST_F(JsonManagerTest, NormalisesOnlyTheFirstCharacter)
{
    writePhraseFile(
        R"({"eMERGENCY": [], "advanced conversation": [], "Advanced Conversation": [], "ébauche": []})");
    auto [categories, console] = load();
    ASSERT_TRUE(categories);
    // Only the first character changes: "eMERGENCY" becomes "EMERGENCY". Keys that differ beyond
    // their first letter stay separate, and a non-ASCII first letter is capitalised too.
    EXPECT_TRUE(categories->contains("EMERGENCY"));
    EXPECT_TRUE(categories->contains("Advanced conversation"));
    EXPECT_TRUE(categories->contains("Advanced Conversation"));
    EXPECT_TRUE(categories->contains("Ébauche"));
    auto& list = categoryList();
    // The category list uses the lower-case form after the first word.
    EXPECT_NE(std::ranges::find(list, "Advanced conversation"), list.end());
    EXPECT_EQ(std::ranges::find(list, "Advanced Conversation"), list.end());
}

TEST_F(JsonManagerTest, SkipsCategoriesThatAreNotListsOfPhrases)
{
    writePhraseFile(R"({
        "Greetings": [{"English": "Hello"}],
        "Numbers": "one, two",
        "Weather": {"English": "Rain"},
        "Food": [{"English": "Rice"}, "Noodles"],
        "Time": null
    })");
    auto [categories, console] = load();
    ASSERT_TRUE(categories);
    // "Food" mixes an object with a string, so the whole category is dropped rather than kept in
    // part.
    EXPECT_EQ(categories->size(), 1u);
    EXPECT_TRUE(categories->contains("Greetings"));
}

TEST_F(JsonManagerTest, EachLoadReadsTheFileAnew)
{
    writePhraseFile(R"({"Greetings": [{"English": "Hello"}]})");
    auto [first, firstConsole] = load();
    writePhraseFile(R"({"Greetings": [{"English": "Hi"}], "Common": []})");
    auto [second, secondConsole] = load();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->size(), 1u);
    EXPECT_EQ(second->size(), 2u);
    EXPECT_EQ(first->at("Greetings").phrases()->at(0)->english(), "Hello");
    // The pointers differ because each load builds new phrase objects.
    EXPECT_NE(first->at("Greetings").phrases()->at(0), second->at("Greetings").phrases()->at(0));
}

TEST(CategoryListTest, HoldsTheFiftyTwoCategoriesInDisplayOrder)
{
    auto& list = categoryList();
    ASSERT_EQ(list.size(), 52u);
    EXPECT_EQ(list.front(), "Greetings");
    EXPECT_EQ(list[22], "Advanced conversation");
    EXPECT_EQ(list[33], "Family members");
    EXPECT_EQ(list.back(), "Vegetables");
    // A set of the same size shows that no name appears twice.
    EXPECT_EQ(std::set<std::string>(list.begin(), list.end()).size(), 52u);
}
