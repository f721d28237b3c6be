/*
 * Tests the text helpers for Unicode case mapping, capitalisation, search, repair of invalid
 * UTF-8, joining and trimming. The std::string literals use the s suffix so embedded NULs stay in
 * the inputs.
 */
#include "platform/foundation/StringUtilities.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using namespace std::string_literals;

TEST(StringUtilitiesTest, CaseMappingCoversUnicode)
{
    EXPECT_EQ(caseFold("Straße"), "strasse");
    EXPECT_EQ(lowercased("ÀÉÎ Hello"), "àéî hello");
    EXPECT_EQ(uppercased("nǐ hǎo straße"), "NǏ HǍO STRASSE");
    // Chinese has no case and passes through unchanged.
    EXPECT_EQ(uppercased("你好 ma"), "你好 MA");
    // Embedded NULs survive.
    EXPECT_EQ(uppercased("a\0b"s), "A\0B"s);
}

TEST(StringUtilitiesTest, CapitalisationWorksPerWord)
{
    struct Case {
        const char* input;
        const char* capitalized;
        const char* capitalizeFirst;
    };
    // Each row gives the input, then the expected results of capitalized and capitalizeFirst. The
    // "ǆ" row checks that its title case "ǅ" is used rather than upper case. The "ß" rows check
    // that "ß" at a word start expands to "SS" but is kept inside a word.
    const Case cases[] = {
        {"hello wORLD", "Hello World", "Hello wORLD"},
        {"good-bye, friend", "Good-Bye, Friend", "Good-bye, friend"},
        {"it's mine", "It's Mine", "It's mine"},
        {"ñandú ǆemal", "Ñandú ǅemal", "Ñandú ǆemal"},
        {"straße", "Straße", "Straße"},
        {"ßa", "SSa", "SSa"},
        {"2nd place", "2nd Place", "2nd place"},
        {"", "", ""},
        {"请 thank you", "请 Thank You", "请 thank you"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.input);
        EXPECT_EQ(capitalized(testCase.input), testCase.capitalized);
        EXPECT_EQ(capitalizeFirst(testCase.input), testCase.capitalizeFirst);
    }
}

// Both sides are case folded and accent-composed, so "STRASSE" contains "straße" and decomposed
// tone marks match precomposed ones.
TEST(StringUtilitiesTest, CaseInsensitiveSearch)
{
    EXPECT_TRUE(containsCaseInsensitive("Where is the TOILET?", "toilet"));
    EXPECT_TRUE(containsCaseInsensitive("STRASSE", "straße"));
    EXPECT_TRUE(containsCaseInsensitive("Nǐ hǎo", "NǏ"));
    // Decomposed "ǐ" (i + combining caron) matches the precomposed one...
    EXPECT_TRUE(containsCaseInsensitive("Ni\xcc\x8c hao", "nǐ"));
    // ...but tone marks are never ignored.
    EXPECT_FALSE(containsCaseInsensitive("nǐ hǎo", "ni"));
    EXPECT_TRUE(containsCaseInsensitive("你好吗", "好"));
    EXPECT_FALSE(containsCaseInsensitive("anything", ""));
    EXPECT_FALSE(containsCaseInsensitive("", "a"));
}

TEST(StringUtilitiesTest, InvalidUtf8IsRepairedNotFatal)
{
    // The literal is split in two so that "c" is not read as part of the \xfe escape. The text
    // holds bytes that are never valid in UTF-8 and ends in a truncated two-byte sequence.
    std::string broken = "ab\xff\xfe"
                         "c\xc3";
    EXPECT_FALSE(isValidUtf8(broken));
    EXPECT_TRUE(isValidUtf8("nǐ\0"s));
    std::string upper = uppercased(broken);
    EXPECT_TRUE(isValidUtf8(upper));
    EXPECT_EQ(upper.substr(0, 2), "AB");
    EXPECT_NE(upper.find('C'), std::string::npos);
    EXPECT_TRUE(isValidUtf8(capitalized(broken)));
    // The repaired haystack still contains "c", so the search finds it.
    EXPECT_TRUE(containsCaseInsensitive(broken, "C"));
}

TEST(StringUtilitiesTest, JoiningKeepsEmptyItems)
{
    EXPECT_EQ(joined({}, ","), "");
    EXPECT_EQ(joined({"a"}, ","), "a");
    // Empty items still get a separator on each side.
    EXPECT_EQ(joined({"", "b", ""}, ","), ",b,");
    EXPECT_EQ(joined({"a", "b"}, ", "), "a, b");
}

TEST(StringUtilitiesTest, TrimRemovesUnicodeWhiteSpace)
{
    EXPECT_EQ(trim("  \t\nhello world\r\n "), "hello world");
    // Ideographic space (U+3000) and no-break space (U+00A0) count as white space.
    EXPECT_EQ(trim("\u3000你好\u00a0"), "你好");
    EXPECT_EQ(trim(" \n "), "");
    EXPECT_EQ(trim("x"), "x");
}

} // namespace
} // namespace platform
