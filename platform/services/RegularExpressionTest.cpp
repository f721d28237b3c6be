/*
 * Tests that bad patterns fail to compile, that insensitive matching finds groups while the
 * default matches case exactly, and that ordinary and empty matches are replaced. It also checks
 * that a runaway pattern or invalid UTF-8 ends as no match rather than as an error or a hang.
 */
#include "platform/services/RegularExpression.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(RegularExpressionTest, ReportsPatternsThatDoNotCompile)
{
    EXPECT_TRUE(RegularExpression::create("(unclosed").isError());
    EXPECT_TRUE(RegularExpression::create("[z-a]").isError());
    EXPECT_FALSE(RegularExpression::create("(?<!@)((?:@@)*)@a(?<!@)((?:@@)*)@").isError());
}

TEST(RegularExpressionTest, FindsGroupsAndHonoursCase)
{
    auto expression = RegularExpression::create("[&?](adurl)=(.*)", CaseSensitivity::Insensitive);
    ASSERT_FALSE(expression.isError());
    std::string subject = "http://h/p?a=1&ADURL=z";
    auto match = expression->firstMatch(subject);
    ASSERT_TRUE(match);
    // The '?' at byte 10 is followed by "a=1", so the match starts at the '&' at byte 14.
    EXPECT_EQ(match->range().location, 14u);
    EXPECT_EQ(match->group(subject, 1), "ADURL");
    EXPECT_EQ(match->group(subject, 2), "z");
    // The default is case-sensitive, so lowercase does not match uppercase.
    EXPECT_FALSE(RegularExpression::create("adurl")->hasMatch("ADURL"));
}

TEST(RegularExpressionTest, ReplacesEveryMatchIncludingEmptyOnes)
{
    auto slashes = RegularExpression::create("/+$");
    // Only the anchored run of trailing slashes goes; the "//" after the scheme stays.
    EXPECT_EQ(slashes->replacingMatches("http://h/p///", [](auto&) { return std::string(); }), "http://h/p");
    auto empty = RegularExpression::create("x*");
    EXPECT_EQ(empty->replacingMatches("a中b", [](auto&) { return std::string("-"); }), "-a-中-b-");
}

TEST(RegularExpressionTest, RunawayPatternsAndBadTextEndAsNoMatch)
{
    // Nested quantifiers against 40 a's followed by a b force heavy backtracking; the test expects
    // no match rather than a hang.
    auto catastrophic = RegularExpression::create("(a+)+$");
    std::string subject(40, 'a');
    subject += "b";
    EXPECT_FALSE(catastrophic->hasMatch(subject));
    auto anything = RegularExpression::create("b");
    // Bytes that are not UTF-8 never match, but a valid b after them still does.
    EXPECT_FALSE(anything->hasMatch("\xff\xfe"));
    EXPECT_TRUE(anything->hasMatch("\xff b"));
}

} // namespace
} // namespace platform
