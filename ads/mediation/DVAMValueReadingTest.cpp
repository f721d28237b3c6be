/*
 * Runs the four scalar readers over the same inputs, one row per kind of value, so each row shows
 * how one value reads as a double, an integer, a bool and identifier text.
 */
#include "ads/mediation/DVAMValueReading.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// Numbers, numeric text and bools read alike; containers and null read as absent.
TEST(DVAMValueReadingTest, NumbersTextAndBoolsReadLeniently)
{
    struct Case {
        const char* name;
        // An empty optional is passed as a null pointer, as for a missing key.
        std::optional<platform::Value> value;
        std::optional<double> doubleValue;
        std::optional<int64_t> integerValue;
        std::optional<bool> boolValue;
        std::optional<std::string> identifier;
    };
    // For instance 2.5 reads as integer 2 but identifier "2.5"; "1500.7ms" reads its leading
    // 1500.7, integer 1500; "soon" has no leading number, so 0 and false; "YES" reads 0 yet true.
    const Case cases[] = {
        {"absent", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"integer", platform::Value(2500), 2500.0, 2500, true, "2500"},
        {"double", platform::Value(2.5), 2.5, 2, true, "2.5"},
        {"numeric text", platform::Value("1500.7ms"), 1500.7, 1500, true, "1500.7ms"},
        {"text without a number", platform::Value("soon"), 0.0, 0, false, "soon"},
        {"true", platform::Value(true), 1.0, 1, true, "1"},
        {"false", platform::Value(false), 0.0, 0, false, "0"},
        {"yes as text", platform::Value("YES"), 0.0, 0, true, "YES"},
        {"null", platform::Value(), std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"array", platform::Value(platform::Array{1}), std::nullopt, std::nullopt, std::nullopt,
         std::nullopt},
        {"dictionary", platform::Value(platform::Dictionary{{"a", 1}}), std::nullopt, std::nullopt,
         std::nullopt, std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const platform::Value* value = testCase.value ? &*testCase.value : nullptr;
        EXPECT_EQ(DVAMDoubleValue(value), testCase.doubleValue);
        EXPECT_EQ(DVAMIntegerValue(value), testCase.integerValue);
        EXPECT_EQ(DVAMBoolValue(value), testCase.boolValue);
        EXPECT_EQ(DVAMIdentifierText(value), testCase.identifier);
    }
}

} // namespace
} // namespace ads
