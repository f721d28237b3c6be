/*
 * Table tests for each conversion: names to masks, masks to short names, orientation numbers to
 * names and bits, and the containment and both-ways checks. The settings test checks that
 * "vc_so_app_orient" is off by default and follows the values set. The rectangle test traces one
 * rectangle through each orientation on a 7.1.2 system and checks it stays unchanged on 8.0.0.
 */
#include "ads/foundation/DVAOrientation.h"

#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "platform/foundation/SystemVersion.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

TEST(DVAOrientationTest, NamesAndMasksConvertBothWays)
{
    struct NameCase {
        std::string_view name;
        uint32_t mask;
    };
    // Only the three exact long names give a mask. Upper case, empty and the short names give 0.
    const NameCase names[] = {
        {"any", 30}, {"portrait", 6}, {"landscape", 24}, {"PORTRAIT", 0}, {"", 0}, {"p", 0}, {"l", 0},
    };
    for (const auto& testCase : names)
        EXPECT_EQ(DVAInterfaceOrientationMaskFromString(testCase.name), testCase.mask) << testCase.name;

    struct MaskCase {
        uint32_t mask;
        std::optional<std::string> name;
    };
    // 8 alone is landscape "l". 12 holds portrait bit 4 and landscape bit 8, so it is "any". 4
    // (upside-down portrait) and 1 (orientation 0) give nothing.
    const MaskCase masks[] = {
        {30, "any"},       {24, "l"},   {8, "l"},          {6, "p"},          {2, "p"},
        {4, std::nullopt}, {12, "any"}, {0, std::nullopt}, {1, std::nullopt},
    };
    for (const auto& testCase : masks)
        EXPECT_EQ(DVAOrientationStringFromMask(testCase.mask), testCase.name) << testCase.mask;

    // Every name the SDK sends reads back as the mask it came from.
    for (std::string_view name : {"any", "portrait", "landscape"}) {
        // The round trip checks only the first letter: 30 gives "any", 6 gives "p" and 24 gives
        // "l".
        auto mask = DVAInterfaceOrientationMaskFromString(name);
        auto shortName = DVAOrientationStringFromMask(mask);
        ASSERT_TRUE(shortName) << name;
        EXPECT_EQ(shortName->front(), name.front());
    }
}

TEST(DVAOrientationTest, OrientationsMapToNamesAndBits)
{
    struct Case {
        int64_t orientation;
        std::optional<std::string> name;
        uint32_t mask;
    };
    // Orientations 0 and 5 have bits but no name. Orientations -1, 32 and 1000 are beyond any mask
    // and give 0.
    const Case cases[] = {
        {0, std::nullopt, 1},  {1, "p", 2},           {2, "p", 4},
        {3, "l", 8},           {4, "l", 16},          {5, std::nullopt, 32},
        {-1, std::nullopt, 0}, {32, std::nullopt, 0}, {1000, std::nullopt, 0},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(DVAOrientationStringFromInterfaceOrientation(testCase.orientation), testCase.name)
            << testCase.orientation;
        EXPECT_EQ(DVAInterfaceOrientationMaskFromOrientation(testCase.orientation), testCase.mask)
            << testCase.orientation;
    }
    EXPECT_TRUE(DVAInterfaceOrientationMaskContainsOrientation(6, 2));
    EXPECT_FALSE(DVAInterfaceOrientationMaskContainsOrientation(6, 3));
    // The out-of-range orientation has no bit, so a full mask still does not contain it.
    EXPECT_FALSE(DVAInterfaceOrientationMaskContainsOrientation(0xffffffff, -1));

    EXPECT_TRUE(DVAInterfaceOrientationMaskAllowsPortraitAndLandscape(30));
    // One portrait bit and one landscape bit are enough.
    EXPECT_TRUE(DVAInterfaceOrientationMaskAllowsPortraitAndLandscape(4 | 16));
    EXPECT_FALSE(DVAInterfaceOrientationMaskAllowsPortraitAndLandscape(24));
    EXPECT_FALSE(DVAInterfaceOrientationMaskAllowsPortraitAndLandscape(6));
}

TEST(DVAOrientationTest, FollowsAppOrientationsOnlyWhenTheSettingSaysSo)
{
    DVAScopedSettings userDefaults;
    EXPECT_FALSE(DVAUsesAppSupportedOrientations());
    // The string "1" reads as true, and the number 0 reads as false.
    DVASetSettingsObject("vc_so_app_orient", "1");
    EXPECT_TRUE(DVAUsesAppSupportedOrientations());
    DVASetSettingsObject("vc_so_app_orient", 0);
    EXPECT_FALSE(DVAUsesAppSupportedOrientations());
}

TEST(DVAOrientationTest, RectanglesAndSizesBecomeDictionaries)
{
    platform::Rect rect{platform::Point{1.5, -2}, platform::Size{320, 50}};
    EXPECT_EQ(DVADictionaryFromRect(rect),
              (platform::Dictionary{{"x", 1.5}, {"y", -2.0}, {"width", 320.0}, {"height", 50.0}}));
    EXPECT_EQ(DVADictionaryFromSize(rect.size), (platform::Dictionary{{"width", 320.0}, {"height", 50.0}}));
}

TEST(DVAOrientationTest, TurnsRectanglesIntoInterfaceCoordinatesOnlyOnOldSystems)
{
    // With this screen, the rect's distances are top 20, bottom 410, left 10 and right 210.
    const platform::Rect screen(0, 0, 320, 480);
    const platform::Rect rect(10, 20, 100, 50);
    struct Case {
        int64_t orientation;
        platform::Rect expected;
    };
    // Orientations 0, 1 and 9 leave the rect as it is. Orientation 2 mirrors it, and 3 and 4 swap
    // width and height.
    const Case cases[] = {
        {0, rect},
        {1, rect},
        {2, platform::Rect(210, 410, 100, 50)},
        {3, platform::Rect(20, 210, 50, 100)},
        {4, platform::Rect(410, 10, 50, 100)},
        {9, rect},
    };
    // 7.1.2 is below 8.0, so the rotation applies.
    platform::SystemVersion::setCurrent(platform::OperatingSystemVersion{7, 1, 2});
    for (const auto& testCase : cases)
        EXPECT_EQ(DVARectInInterfaceOrientation(testCase.orientation, rect, screen), testCase.expected)
            << testCase.orientation;
    platform::SystemVersion::setCurrent(platform::OperatingSystemVersion{8, 0, 0});
    // At exactly 8.0.0, the rectangle already counts as interface coordinates.
    EXPECT_EQ(DVARectInInterfaceOrientation(3, rect, screen), rect);
    platform::SystemVersion::setCurrent(std::nullopt);
}

} // namespace
} // namespace ads
