/*
 * Drives initWithDictionary with a complete string-valued dictionary and single-key variations of
 * it. Checks the name table, then the close-button square and resizing flags for all seven
 * positions and for a value outside the enum. Ends with the on-screen check for frames with and
 * without allowOffscreen.
 */
#include "ads/core/DVAMRAIDResizeProperties.h"

#include <gtest/gtest.h>

#include <limits>

namespace ads {
namespace {

using Position = DVAMRAIDResizeProperties::CustomClosePosition;

platform::Dictionary complete()
{
    // Every value is a string, so string parsing is tested for numbers and flags; the negative
    // offsetX shows offsets may go below zero.
    return {{"width", "300"},
            {"height", "250.5"},
            {"offsetX", "-10"},
            {"offsetY", "20"},
            {"customClosePosition", "bottom-left"},
            {"allowOffscreen", "false"}};
}

TEST(DVAMRAIDResizePropertiesTest, ACompleteSetIsRead)
{
    auto properties = DVAMRAIDResizeProperties::initWithDictionary(complete());
    ASSERT_TRUE(properties);
    EXPECT_EQ(*properties, (DVAMRAIDResizeProperties{300, 250.5, -10, 20, Position::BottomLeft, false}));

    auto numbers = complete();
    // Integer, double and bool values exercise the non-string branches of the number and flag
    // readers.
    numbers.set("width", 320);
    numbers.set("height", 50.0);
    numbers.set("allowOffscreen", true);
    properties = DVAMRAIDResizeProperties::initWithDictionary(numbers);
    ASSERT_TRUE(properties);
    EXPECT_EQ(properties->width, 320);
    EXPECT_TRUE(properties->allowOffscreen);
}

TEST(DVAMRAIDResizePropertiesTest, AnythingMissingOddOrOutOfRangeMakesNone)
{
    struct Case {
        const char* key;
        platform::Value value;
    };
    const double infinity = std::numeric_limits<double>::infinity();
    // Each case replaces one key of an otherwise valid set. A null value, a bool width, an array
    // and a dictionary are neither number nor string; "1e400" overflows, and the 64-digit string
    // exceeds the length limit.
    const Case cases[] = {
        {"width", platform::Value()},
        {"width", "-1"},
        {"height", -0.5},
        {"width", "inf"},
        {"height", "nan"},
        {"offsetX", infinity},
        {"offsetY", std::numeric_limits<double>::quiet_NaN()},
        {"width", "1e400"},
        {"width", "300px"},
        {"width", " 300"},
        {"width", ""},
        {"width", std::string(64, '1')},
        {"width", platform::Array{platform::Value(1)}},
        {"height", platform::Dictionary{{"value", 1}}},
        {"width", true},
        {"customClosePosition", "top-middle"},
        {"customClosePosition", 3},
        {"allowOffscreen", "yes"},
        {"allowOffscreen", 1},
    };
    for (const auto& test : cases) {
        auto dictionary = complete();
        dictionary.set(test.key, test.value);
        SCOPED_TRACE(std::string(test.key) + " = " + test.value.description());
        EXPECT_FALSE(DVAMRAIDResizeProperties::initWithDictionary(dictionary));
    }
    // Each required key, removed alone, is enough to reject the set.
    for (const char* key :
         {"width", "height", "offsetX", "offsetY", "customClosePosition", "allowOffscreen"}) {
        SCOPED_TRACE(std::string("without ") + key);
        auto dictionary = complete();
        dictionary.remove(key);
        EXPECT_FALSE(DVAMRAIDResizeProperties::initWithDictionary(dictionary));
    }
}

TEST(DVAMRAIDResizePropertiesTest, EveryClosePositionHasItsName)
{
    const std::pair<const char*, Position> names[] = {
        {"top-left", Position::TopLeft},         {"top-center", Position::TopCenter},
        {"top-right", Position::TopRight},       {"center", Position::Center},
        {"bottom-left", Position::BottomLeft},   {"bottom-center", Position::BottomCenter},
        {"bottom-right", Position::BottomRight},
    };
    for (const auto& [name, position] : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(DVAMRAIDResizeProperties::customClosePositionFromName(name), position);
    }
    EXPECT_FALSE(DVAMRAIDResizeProperties::customClosePositionFromName("Top-Left"));
}

TEST(DVAMRAIDResizePropertiesTest, TheCloseButtonSitsInItsCornerOfTheContent)
{
    // With a 300 by 250 content frame, the right-hand x is 250, centred x is 125, centred y is 100
    // and bottom y is 200.
    const platform::Rect content(0, 0, 300, 250);
    struct Case {
        Position position;
        platform::Point origin;
        uint32_t resizing;
    };
    // Resizing flags: flexible left margin 1, right 4, top 8, bottom 32.
    const Case cases[] = {
        {Position::TopRight, {250, 0}, 1 | 32},     {Position::TopCenter, {125, 0}, 5 | 32},
        {Position::TopLeft, {0, 0}, 4 | 32},        {Position::Center, {125, 100}, 5 | 40},
        {Position::BottomRight, {250, 200}, 1 | 8}, {Position::BottomCenter, {125, 200}, 5 | 8},
        {Position::BottomLeft, {0, 200}, 4 | 8},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(static_cast<int>(testCase.position));
        EXPECT_EQ(
            DVAMRAIDResizeProperties::closeButtonRectForPositionContentFrame(testCase.position, content),
            platform::Rect(testCase.origin, {50, 50}));
        EXPECT_EQ(DVAMRAIDResizeProperties::resizingFlagsForClosePosition(testCase.position),
                  testCase.resizing);
    }
    // The value 9 lies outside the enum, so the button falls to the frame's origin (10, 20) and
    // the flags are 0.
    auto outside = static_cast<Position>(9);
    EXPECT_EQ(DVAMRAIDResizeProperties::closeButtonRectForPositionContentFrame(outside, {10, 20, 300, 250}),
              platform::Rect(10, 20, 50, 50));
    EXPECT_EQ(DVAMRAIDResizeProperties::resizingFlagsForClosePosition(outside), 0u);
}

TEST(DVAMRAIDResizePropertiesTest, AContentFrameIsValidWhenWhatMustStayOnScreenDoes)
{
    const platform::Rect bounds(0, 0, 320, 480);
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        platform::Rect frame;
        bool allowOffscreen;
        Position position;
        bool valid;
    };
    // Half off screen spans x -150 to 150. A TopRight button at 100 to 150 stays on screen, while
    // a TopLeft one at -150 to -100 does not. A width of 400 exceeds 320, and an infinite width
    // fails even with allowOffscreen.
    const Case cases[] = {
        {"inside", {10, 10, 300, 250}, false, Position::TopRight, true},
        {"filling the bounds", {0, 0, 320, 480}, false, Position::TopRight, true},
        {"half off screen", {-150, 0, 300, 250}, false, Position::TopRight, false},
        {"half off screen, close button on", {-150, 0, 300, 250}, true, Position::TopRight, true},
        {"half off screen, close button off", {-150, 0, 300, 250}, true, Position::TopLeft, false},
        {"wider than the screen", {0, 0, 400, 50}, false, Position::TopLeft, false},
        {"not finite", {0, 0, infinity, 50}, true, Position::TopLeft, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(DVAMRAIDResizeProperties::isContentFrameValidForBoundsAllowOffscreenCloseButtonPosition(
                      testCase.frame, bounds, testCase.allowOffscreen, testCase.position),
                  testCase.valid);
    }
}

} // namespace
} // namespace ads
