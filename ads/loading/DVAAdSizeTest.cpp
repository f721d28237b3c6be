/*
 * Tests ad sizes and ad types against a main screen and device the tests can set. Each case sets
 * an idiom and a portrait size, and the fixture's destructor resets both so that no test passes
 * its device on to the next. The resolution cases use a 375 by 667 phone and a 768 by 1024 pad,
 * and those numbers lead straight to the expected widths.
 */
#include "ads/loading/DVAAdSize.h"

#include "ads/foundation/DVARequestError.h"
#include "ads/loading/DVAAdType.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

class DVAAdSizeTest : public testing::Test {
protected:
    ~DVAAdSizeTest() override
    {
        platform::Screen::main().resetForTesting();
        platform::Device::current().resetForTesting();
    }

    void useDevice(platform::UserInterfaceIdiom idiom, platform::Size portrait)
    {
        platform::Device::current().setUserInterfaceIdiom(idiom);
        // When the screen refuses the size, the assertion fails and the helper returns before the
        // case resolves anything.
        ASSERT_TRUE(platform::Screen::main().setPortraitSize(portrait));
    }
};

TEST_F(DVAAdSizeTest, PointsMatchingAStandardSizeTakeItsConstant)
{
    EXPECT_EQ(DVAMakeAdSizeFromCGSize({320, 50}), kDVAAdSizeBanner);
    EXPECT_EQ(DVAMakeAdSizeFromCGSize({728, 90}), kDVAAdSizeLeaderboard);
    // The invalid points give the invalid constant, not a custom size.
    EXPECT_EQ(DVAMakeAdSizeFromCGSize({-1, -1}), kDVAAdSizeInvalid);
    // One point away from a standard banner makes the size custom.
    EXPECT_EQ(DVAMakeAdSizeFromCGSize({320, 51}), (DVAAdSize{{320, 51}, kDVAAdSizeFlagCustom}));
}

TEST_F(DVAAdSizeTest, SizesResolveOnPhoneAndPad)
{
    struct Case {
        const char* name;
        platform::UserInterfaceIdiom idiom;
        DVAAdSize size;
        platform::Size resolved;
    };
    using Idiom = platform::UserInterfaceIdiom;
    // Flags 3 mean custom plus full width: the width comes from the screen and the height is the
    // size's own. Full width with neither smart nor custom, an unknown idiom, and unflagged
    // non-standard points all resolve to zero by zero.
    const Case cases[] = {
        {"phone smart portrait", Idiom::Phone, kDVAAdSizeSmartBannerPortrait, {375, 50}},
        {"phone smart landscape", Idiom::Phone, kDVAAdSizeSmartBannerLandscape, {667, 32}},
        {"phone skinny portrait", Idiom::Phone, kDVAAdSizeSmartBannerSkinnyPortrait, {375, 50}},
        {"pad smart portrait", Idiom::Pad, kDVAAdSizeSmartBannerPortrait, {768, 90}},
        {"pad skinny portrait", Idiom::Pad, kDVAAdSizeSmartBannerSkinnyPortrait, {768, 66}},
        {"pad skinny landscape", Idiom::Pad, kDVAAdSizeSmartBannerSkinnyLandscape, {1024, 66}},
        {"unknown idiom", Idiom::Unspecified, kDVAAdSizeSmartBannerPortrait, {0, 0}},
        {"phone full width, custom height", Idiom::Phone, {{0, 100}, 3}, {375, 100}},
        {"pad full width, custom height", Idiom::Pad, {{0, 100}, 3}, {768, 100}},
        {"full width alone", Idiom::Phone, {{0, 0}, kDVAAdSizeFlagFullWidth}, {0, 0}},
        {"standard", Idiom::Phone, kDVAAdSizeMediumRectangle, {300, 250}},
        {"unflagged odd size", Idiom::Phone, {{100, 100}, 0}, {0, 0}},
        {"custom", Idiom::Pad, {{250, 250}, kDVAAdSizeFlagCustom}, {250, 250}},
        {"fluid with a size", Idiom::Phone, DVAMakeFluidAdSizeWithCGSize({300, 200}), {300, 200}},
        {"invalid", Idiom::Phone, kDVAAdSizeInvalid, {0, 0}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Pad cases use 768 by 1024 and every other idiom uses 375 by 667; landscape takes the
        // portrait height, so pad skinny landscape is 1024 by 66.
        useDevice(test.idiom,
                  test.idiom == Idiom::Pad ? platform::Size{768, 1024} : platform::Size{375, 667});
        EXPECT_EQ(DVAResolveAdSizeToCGSize(test.size), test.resolved);
    }
}

TEST_F(DVAAdSizeTest, OnlyTheInvalidSizeIsInvalid)
{
    // The error starts as a different one, so the checks show that validation overwrote it.
    platform::Error error("none", 0, "");
    EXPECT_FALSE(DVAValidateAdSize(kDVAAdSizeInvalid, &error));
    EXPECT_EQ(error.code(), kDVAErrorInvalidArgument);
    EXPECT_EQ(error.localizedDescription(), "Invalid ad size.");
    // A null error pointer is allowed and only the result comes back.
    EXPECT_FALSE(DVAValidateAdSize(kDVAAdSizeInvalid, nullptr));
    EXPECT_TRUE(DVAIsValidAdSize({{0, 0}, 0}));
    // Invalid means the exact constant; the same points with a flag set pass.
    EXPECT_TRUE(DVAIsValidAdSize({{-1, -1}, kDVAAdSizeFlagCustom}));
}

TEST_F(DVAAdSizeTest, DescriptionsNameConstantsOrTheKind)
{
    struct Case {
        DVAAdSize size;
        const char* text;
    };
    const Case cases[] = {
        {kDVAAdSizeSmartBannerPortrait, "kDVAAdSizeSmartBannerPortrait"},
        {kDVAAdSizeSmartBannerSkinnyLandscape, "kDVAAdSizeSmartBannerSkinnyLandscape"},
        {kDVAAdSizeFluid, "kDVAAdSizeFluid"},
        {kDVAAdSizeInvalid, "kDVAAdSizeInvalid"},
        {{{250, 250}, 1}, "Custom DVAAdSize: {250, 250}"},
        {{{250, 250}, 2}, "Full width DVAAdSize with height: 250.000000"},
        {{{300, 200.5}, 32}, "Fluid DVAAdSize: {300, 200.5}"},
        {{{10, 20}, 0x48}, "DVAAdSize: {10, 20}, 48"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(DVADescribeAdSize(test.size), test.text);
    }
}

TEST_F(DVAAdSizeTest, BoxedSizesComeBackOnlyFromTheirOwnBox)
{
    DVAAdSize size{{320, 51}, kDVAAdSizeFlagCustom};
    EXPECT_EQ(DVAMakeAdSizeFromNSValue(DVAMakeNSValueFromAdSize(size)), size);
    // A plain size value is not an ad size box, even with banner points.
    EXPECT_EQ(DVAMakeAdSizeFromNSValue(platform::Value(platform::Size{320, 50})), kDVAAdSizeInvalid);
    EXPECT_EQ(DVAMakeAdSizeFromNSValue(platform::Value()), kDVAAdSizeInvalid);
}

TEST_F(DVAAdSizeTest, SizeStringsReadAsWidthByHeight)
{
    EXPECT_EQ(DVAParseCGSizeFromSizeString("320x50"), (platform::Size{320, 50}));
    EXPECT_EQ(DVAParseCGSizeFromSizeString("300.5x250"), (platform::Size{300.5, 250}));
    // Empty text, no separator, non-numeric parts and two separators all read as zero by zero.
    for (const char* bad : {"", "320", "axb", "320x50x2"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(DVAParseCGSizeFromSizeString(bad), (platform::Size{0, 0}));
    }
}

// Banner types compare by size, so a banner built from matching points equals one built from the
// constant and hashes the same. The three kinds never compare equal to each other, a banner with
// the invalid size is not valid, and descriptions name the size constant.
TEST(DVAAdTypeTest, KindsCompareAndHashConsistently)
{
    auto banner = DVAAdType::bannerAdTypeForSize(kDVAAdSizeBanner);
    EXPECT_EQ(banner, DVAAdType::bannerAdTypeForSize(DVAMakeAdSizeFromCGSize({320, 50})));
    EXPECT_EQ(banner.hash(), DVAAdType::bannerAdTypeForSize(kDVAAdSizeBanner).hash());
    EXPECT_FALSE(banner == DVAAdType::bannerAdTypeForSize(kDVAAdSizeLargeBanner));
    EXPECT_EQ(DVAAdType::interstitialAdType(), DVAAdType::interstitialAdType());
    EXPECT_EQ(DVAAdType::interstitialAdType().hash(), 1u);
    EXPECT_EQ(DVAAdType::rewardBasedVideoAdType(), DVAAdType::rewardBasedVideoAdType());
    EXPECT_FALSE(DVAAdType::rewardBasedVideoAdType() == DVAAdType::interstitialAdType());
    EXPECT_FALSE(DVAAdType::rewardBasedVideoAdType() == DVAAdType::bannerAdTypeForSize(kDVAAdSizeInvalid));
    EXPECT_TRUE(DVAAdType::interstitialAdType().isValid());
    EXPECT_FALSE(DVAAdType::bannerAdTypeForSize(kDVAAdSizeInvalid).isValid());
    EXPECT_EQ(banner.description(), "DVAAdType banner with size: kDVAAdSizeBanner");
    EXPECT_EQ(DVAAdType::interstitialAdType().description(), "DVAAdType interstitial type");
}

} // namespace
} // namespace ads
