#include "ads/core/DVAMRAIDResizeProperties.h"

#include <gtest/gtest.h>

#include <limits>

namespace ads {
namespace {

using Position = DVAMRAIDResizeProperties::CustomClosePosition;

platform::Dictionary complete()
{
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

} // namespace
} // namespace ads
