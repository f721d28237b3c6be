/*
 * Checks that the fixed names always match in any case, that the setting adds lower-cased string
 * names up to its cap, and that only the matching lines leave a text.
 */
#include "ads/foundation/DVAHeaderScrubbing.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

TEST(DVAHeaderScrubbingTest, CredentialsAndCookiesAreAlwaysScrubbedAndTheSettingAddsNames)
{
    // The 7 is not a string and is dropped; the other names come back lower-cased.
    auto extra = DVAHeaderNamesToScrub(
        std::make_unique<platform::Value>(platform::Array{"X-Trace", 7, "x-user"}).get());
    EXPECT_EQ(extra, (std::vector<std::string>{"x-trace", "x-user"}));
    // "Cookies" stays, since names match whole; " x-trace " matches once trimmed.
    const std::vector<std::pair<const char*, bool>> names = {
        {"Cookie", true},    {"set-cookie", true}, {"AUTHORIZATION", true}, {"Proxy-Authorization", true},
        {" x-trace ", true}, {"X-User", true},     {"Content-Type", false}, {"Cookies", false},
    };
    for (const auto& [name, scrubbed] : names)
        EXPECT_EQ(DVAShouldScrubHeader(name, extra), scrubbed) << name;
    EXPECT_TRUE(DVAHeaderNamesToScrub(nullptr).empty());
}

TEST(DVAHeaderScrubbingTest, TheSettingAddsAtMostItsCapOfNames)
{
    // 69 copies are given, and only the first 64 are kept.
    platform::Array many(kDVAMaximumScrubbedHeaderNames + 5, platform::Value("x-name"));
    platform::Value setting(many);
    EXPECT_EQ(DVAHeaderNamesToScrub(&setting).size(), kDVAMaximumScrubbedHeaderNames);
}

TEST(DVAHeaderScrubbingTest, OnlyTheScrubbedHeaderLinesLeaveTheText)
{
    // The last line is dropped, so the output ends with the newline of the line before it.
    EXPECT_EQ(
        DVAScrubHeaderLines("Creative: 12\nSet-Cookie: a=b\nnote without colon\nX-Trace: 1", {"x-trace"}),
        "Creative: 12\nnote without colon\n");
    EXPECT_EQ(DVAScrubHeaderLines("", {}), "");
}

} // namespace
} // namespace ads
