/*
 * Tests Locale's name parsing, its reading of LC_ALL, LC_MESSAGES, LANG and LANGUAGE through
 * ScopedEnvironment, and the time zone lookup. The lookup is driven through
 * locale_private::timeZoneName with a link and a file made in a temporary folder for each test, so
 * the machine's own files play no part.
 */
#include "platform/foundation/Locale.h"

#include "platform/foundation/LocalePrivate.h"
#include "platform/foundation/ScopedEnvironmentForTesting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace platform {
namespace {

TEST(Locale, ParsesPosixNamesAndIdentifiers)
{
    struct Case {
        const char* name;
        const char* identifier;
        const char* language;
        const char* region;
    };
    // Rows that parse keep their script and region; every row that is refused ends up as "en_US".
    // "FR" has one part, so it is read as a language and lower-cased.
    const Case cases[] = {
        {"zh_CN.UTF-8", "zh_CN", "zh", "CN"},
        {"de_DE.UTF-8@euro", "de_DE", "de", "DE"},
        {"en-gb", "en_GB", "en", "GB"},
        {"FR", "fr", "fr", ""},
        {"es_419", "es_419", "es", "419"},
        {"zh_hant_tw", "zh_Hant_TW", "zh", "TW"},
        {"sr_Latn", "sr_Latn", "sr", ""},
        {"C", "en_US", "en", "US"},
        {"C.UTF-8", "en_US", "en", "US"},
        {"POSIX", "en_US", "en", "US"},
        {"", "en_US", "en", "US"},
        {"en_", "en_US", "en", "US"},
        {"e", "en_US", "en", "US"},
        {"english_USA", "en_US", "en", "US"},
        {"../../etc/passwd", "en_US", "en", "US"},
        {"zh_CN_x_y", "en_US", "en", "US"},
    };
    for (const auto& testCase : cases) {
        Locale locale(testCase.name);
        EXPECT_EQ(locale.identifier(), testCase.identifier) << testCase.name;
        EXPECT_EQ(locale.languageCode(), testCase.language) << testCase.name;
        EXPECT_EQ(locale.regionCode(), testCase.region) << testCase.name;
    }
    // The tag keeps the script and only swaps "_" for "-".
    EXPECT_EQ(Locale("zh_Hant_TW").languageTag(), "zh-Hant-TW");
}

TEST(Locale, CurrentFollowsPosixPrecedence)
{
    {
        // All three variables are set, so LC_ALL must win.
        ScopedEnvironment environment{{"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", "de_DE"}, {"LANG", "zh_CN"}};
        EXPECT_EQ(Locale::current().identifier(), "fr_FR");
    }
    {
        // An empty LC_ALL counts as unset and LC_MESSAGES wins.
        ScopedEnvironment environment{{"LC_ALL", ""}, {"LC_MESSAGES", "de_DE"}, {"LANG", "zh_CN"}};
        EXPECT_EQ(Locale::current().identifier(), "de_DE");
    }
    {
        ScopedEnvironment environment{
            {"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt}, {"LANG", "zh_CN.UTF-8"}};
        EXPECT_EQ(Locale::current().identifier(), "zh_CN");
    }
    {
        ScopedEnvironment environment{
            {"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt}, {"LANG", std::nullopt}};
        // With none of the variables set, the fallback is returned.
        EXPECT_EQ(Locale::current().identifier(), "en_US");
    }
}

TEST(Locale, PreferredLanguagesReadLanguageListThenLang)
{
    struct Case {
        std::optional<std::string> languageList;
        std::optional<std::string> lang;
        std::vector<std::string> expected;
    };
    // Includes a repeat across LANGUAGE and LANG, a list that is empty or holds only empty and
    // unparsable names, and LANG alone, to check ranking, repeats and the fallback.
    const Case cases[] = {
        {"zh_CN:zh:en_US", "en_US.UTF-8", {"zh-CN", "zh", "en-US"}},
        {"fr", "de_DE.UTF-8", {"fr", "de-DE"}},
        {std::nullopt, "ja_JP.UTF-8", {"ja-JP"}},
        {"", "C", {"en-US"}},
        {"::C:bogus name:pt_BR", std::nullopt, {"pt-BR"}},
        {std::nullopt, std::nullopt, {"en-US"}},
    };
    for (const auto& testCase : cases) {
        ScopedEnvironment environment{{"LANGUAGE", testCase.languageList}, {"LANG", testCase.lang}};
        EXPECT_EQ(Locale::preferredLanguages(), testCase.expected)
            << testCase.languageList.value_or("(unset)") << " / " << testCase.lang.value_or("(unset)");
    }
}

class LocaleTimeZone : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps folders from separate test processes apart.
        m_folder = std::filesystem::temp_directory_path() / ("locale-test-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder);
    }
    // Removes the link and the file along with the folder.
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::filesystem::path m_folder;
};

TEST_F(LocaleTimeZone, ReadsVariableThenLinkThenFile)
{
    auto link = m_folder / "localtime";
    auto file = m_folder / "timezone";
    auto missing = m_folder / "missing";
    // The target need not exist: only the text of the link is read.
    std::filesystem::create_symlink("/usr/share/zoneinfo/Asia/Shanghai", link);
    std::ofstream(file) << "Europe/Berlin\n";

    auto posixLink = m_folder / "posix-localtime";
    // A relative target under the "posix/" variant folder, which must be stripped from the name.
    std::filesystem::create_symlink("../usr/share/zoneinfo/posix/America/New_York", posixLink);

    struct Case {
        const char* tz;
        std::filesystem::path link;
        std::filesystem::path file;
        const char* expected;
    };
    // TZ wins whenever it gives a name, even "" (UTC) or a POSIX rule; TZ values that are refused
    // fall back to the link's Asia/Shanghai.
    const Case cases[] = {
        {"Europe/Paris", link, file, "Europe/Paris"},
        {":Europe/Paris", link, file, "Europe/Paris"},
        {":/usr/share/zoneinfo/Pacific/Auckland", link, file, "Pacific/Auckland"},
        {"", link, file, "UTC"},
        {"EST5EDT,M3.2.0,M11.1.0", link, file, "EST5EDT,M3.2.0,M11.1.0"},
        {"/etc/../../secret", link, file, "Asia/Shanghai"},
        {"Europe/../../x", link, file, "Asia/Shanghai"},
        {nullptr, link, file, "Asia/Shanghai"},
        {nullptr, posixLink, file, "America/New_York"},
        {nullptr, missing, file, "Europe/Berlin"},
        {nullptr, file, missing, "GMT"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(locale_private::timeZoneName(testCase.tz, testCase.link, testCase.file), testCase.expected)
            << (testCase.tz ? testCase.tz : "(unset)") << " " << testCase.link;
    }
}

TEST(Locale, CurrentTimeZoneFollowsTZ)
{
    // Checks that the public call passes the real TZ through to the lookup.
    ScopedEnvironment environment{{"TZ", "Asia/Tokyo"}};
    EXPECT_EQ(Locale::currentTimeZoneName(), "Asia/Tokyo");
}

} // namespace
} // namespace platform
