/*
 * Checks the full expansion, the single steps and the one-pass named replacement against tables of
 * templates and expected texts.
 */
#include "ads/foundation/DVATemplates.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

TEST(DVATemplatesTest, ExpandsPlaceholdersAndKeepsEscapedAtSigns)
{
    struct Case {
        std::string_view text;
        platform::Dictionary values;
        std::string_view expected;
    };
    // "@a@@b@" becomes "12" because each name is replaced in its own pass. The "$1" value shows
    // that a value is not read as replacement syntax, and "@@@a@" keeps one escaped "@" before the
    // value.
    const Case cases[] = {
        {"x=@a@&y=@@a@@", {{"a", "v@w"}}, "x=v@w&y=@a@"},
        {"@a@@b@", {{"a", "1"}, {"b", "2"}}, "12"},
        {"u=@unknown@&v=@a@", {{"a", "$1\\0"}}, "u=&v=$1\\0"},
        {"@@@a@", {{"a", "z"}}, "@z"},
        {"mail@@host", {}, "mail@host"},
        {"@a@", {{"a", 5}}, "5"},
    };
    for (const auto& testCase : cases) {
        std::string text(testCase.text);
        DVASubstituteTemplatePlaceholders(text, testCase.values);
        EXPECT_EQ(text, testCase.expected) << testCase.text;
    }
}

TEST(DVATemplatesTest, StepsCanRunOneByOne)
{
    std::string text = "@id@/@id@/@other@";
    DVAReplaceTemplatePlaceholder(text, "id", "7");
    EXPECT_EQ(text, "7/7/@other@");
    // "(" does not compile as a pattern, so the text is unchanged.
    DVAReplaceTemplatePlaceholder(text, "(", "x");
    EXPECT_EQ(text, "7/7/@other@");
    DVARemoveTemplatePlaceholders(text);
    EXPECT_EQ(text, "7/7/");
}

TEST(DVATemplatesTest, NamedPlaceholdersAreFilledInOnePass)
{
    struct Case {
        std::string_view text;
        std::string_view expected;
    };
    // "a" holds the other placeholder's text and regular-expression replacement syntax: both stay as
    // given. Escaped signs, unknown names and a mail address around a placeholder are left alone.
    const Case cases[] = {
        {"x=@a@&y=@b@", "x=@b@$1&y=2"},
        {"@@a@@&@@@b@", "@@a@@&@@2"},
        {"to=me@host.org&y=@b@&z=@c@", "to=me@host.org&y=2&z=@c@"},
        {"", ""},
    };
    // No unescaping happens here, so "@@" pairs stay doubled in the expected text. The value of
    // "a" keeps "@b@" because the pass does not rescan what it inserted.
    const std::map<std::string, std::string, std::less<>> values{{"a", "@b@$1"}, {"b", "2"}};
    for (const auto& testCase : cases) {
        std::string text(testCase.text);
        DVAReplaceTemplatePlaceholders(text, values);
        EXPECT_EQ(text, testCase.expected) << testCase.text;
    }
}

} // namespace
} // namespace ads
