/*
 * Exercises Value and Dictionary only through their public interface, with one GoogleTest case per
 * rule: string and number conversions, cross-type number equality, deep comparison with
 * copy-on-write containers, key ordering, typed access without conversion, object identity and
 * description text. Each case builds values from literals and checks the result directly, so no
 * case depends on another or on shared state.
 */
#include "platform/foundation/Value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace platform {
namespace {

// One table row: an input text and the bool, integer and double readings expected from it.
struct StringConversionCase {
    const char* text;
    bool boolValue;
    std::int64_t integerValue;
    double doubleValue;
};

TEST(ValueTest, StringsConvertAsThePhoneOSReadsThem)
{
    // Worked rows: "0.5" reads false because, after the leading zero, the next character is '.'
    // rather than a non-zero digit. "1e3x" gives integer 1 because the integer parse stops at 'e',
    // while the double parse takes the exponent and gives 1000. "1e" gives double 1 because an
    // exponent with no digits is not consumed. "1e-999" underflows to double 0, yet its bool and
    // integer readings still come from the leading 1.
    const StringConversionCase cases[] = {
        {"", false, 0, 0},
        {"YES", true, 0, 0},
        {"yes", true, 0, 0},
        {"true", true, 0, 0},
        {"T", true, 0, 0},
        {"NO", false, 0, 0},
        {"false", false, 0, 0},
        {"0", false, 0, 0},
        {"000", false, 0, 0},
        {"0007", true, 7, 7},
        {"1", true, 1, 1},
        {"  \t-5", true, -5, -5},
        {"+0001", true, 1, 1},
        {"-0", false, 0, -0.0},
        {"12abc", true, 12, 12},
        {"3.9", true, 3, 3.9},
        {"0.5", false, 0, 0.5},
        {".5", false, 0, 0.5},
        {"5.", true, 5, 5},
        {"1e3x", true, 1, 1000},
        {"1e", true, 1, 1},
        {"2E-2", true, 2, 0.02},
        {"abc", false, 0, 0},
        {"0x10", false, 0, 0},
        {"- 5", false, 0, 0},
        {"99999999999999999999", true, std::numeric_limits<std::int64_t>::max(), 1e20},
        {"-99999999999999999999", true, std::numeric_limits<std::int64_t>::min(), -1e20},
        {"-9223372036854775808", true, std::numeric_limits<std::int64_t>::min(), -9223372036854775808.0},
        {"1e999", true, 1, std::numeric_limits<double>::infinity()},
        {"1e-999", true, 1, 0},
    };
    for (const auto& testCase : cases) {
        // Every row runs in the same loop, so the trace tags any failure with the input text that
        // caused it.
        SCOPED_TRACE(testCase.text);
        Value value(testCase.text);
        EXPECT_EQ(value.boolValue(), testCase.boolValue);
        EXPECT_EQ(value.integerValue(), testCase.integerValue);
        // The tolerance of a few units in the last place keeps results such as 0.02 from depending
        // on exact rounding; two infinities also compare equal under it.
        EXPECT_DOUBLE_EQ(value.doubleValue(), testCase.doubleValue);
    }
}

TEST(ValueTest, NumbersConvertByValue)
{
    EXPECT_EQ(Value(true).integerValue(), 1);
    EXPECT_EQ(Value(true).stringValue(), "1");
    EXPECT_EQ(Value(false).stringValue(), "0");
    // Truncation goes toward zero, so -3.99 becomes -3, not -4.
    EXPECT_EQ(Value(-3.99).integerValue(), -3);
    EXPECT_EQ(Value(1e300).integerValue(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(Value(-1e300).integerValue(), std::numeric_limits<std::int64_t>::min());
    // NaN has no integer value and reads as 0 rather than clamping.
    EXPECT_EQ(Value(std::nan("")).integerValue(), 0);
    EXPECT_TRUE(Value(0.1).boolValue());
    EXPECT_FALSE(Value(0.0).boolValue());
    EXPECT_EQ(Value(3.0).stringValue(), "3");
    EXPECT_EQ(Value(0.1).stringValue(), "0.1");
    EXPECT_EQ(Value(static_cast<std::int64_t>(-42)).stringValue(), "-42");
    // An unsigned value beyond int64 keeps its magnitude instead of wrapping negative.
    EXPECT_GT(Value(std::numeric_limits<std::uint64_t>::max()).doubleValue(), 1e19);
    // Non-scalar values read as false / 0 / "".
    for (const Value& value : {Value(), Value(Array{1}), Value(Dictionary{{"a", 1}}), Value(Date{5})}) {
        EXPECT_FALSE(value.boolValue());
        EXPECT_EQ(value.integerValue(), 0);
        EXPECT_EQ(value.stringValue(), "");
    }
}

TEST(ValueTest, NumberEqualityCrossesRepresentations)
{
    EXPECT_EQ(Value(true), Value(1));
    EXPECT_EQ(Value(1), Value(1.0));
    EXPECT_EQ(Value(false), Value(0.0));
    EXPECT_NE(Value(1), Value(1.5));
    EXPECT_NE(Value(true), Value(2));
    // NaN must equal NaN, or a Value holding it would not equal itself.
    EXPECT_EQ(Value(std::nan("")), Value(std::nan("")));
    // 2^63 as a double must not compare equal to INT64_MAX through a lossy conversion.
    EXPECT_NE(Value(std::numeric_limits<std::int64_t>::max()), Value(9223372036854775808.0));
    // 2^53 is exactly representable as a double, so the integer and the double hold the same
    // number.
    EXPECT_EQ(Value(std::int64_t{1} << 53), Value(9007199254740992.0));
    // A number never equals its text.
    EXPECT_NE(Value(1), Value("1"));
    // Null is not a number, so it never equals zero.
    EXPECT_NE(Value(), Value(0));
}

TEST(ValueTest, ContainersCompareDeeplyAndCopyOnWrite)
{
    Value original = Dictionary{{"list", Array{1, "two", Data{3}}}, {"n", nullptr}};
    Value copy = original;
    EXPECT_EQ(copy, original);
    // The copy shares storage until written.
    EXPECT_EQ(copy.asDictionary(), original.asDictionary());

    // The write reaches two levels down: the outer dictionary is copied first, then the array
    // inside that copy, so the original keeps its three elements.
    copy.mutableDictionary()->getMutable("list")->mutableArray()->push_back(4.0);
    EXPECT_NE(copy, original);
    EXPECT_EQ(original.asDictionary()->get("list")->asArray()->size(), 3u);
    EXPECT_EQ(copy.asDictionary()->get("list")->asArray()->size(), 4u);

    // Key order does not matter; stored null differs from absent.
    EXPECT_EQ(Value(Dictionary{{"a", 1}, {"b", 2}}), Value(Dictionary{{"b", 2.0}, {"a", true}}));
    Dictionary withNull{{"n", nullptr}};
    EXPECT_TRUE(withNull.contains("n"));
    EXPECT_NE(withNull.get("n"), nullptr);
    EXPECT_EQ(withNull.get("missing"), nullptr);
    EXPECT_TRUE(withNull.valueForKey("missing").isNull());
    // A stored null still counts as an entry, so this dictionary is not empty.
    EXPECT_NE(Value(withNull), Value(Dictionary{}));

    // Edit access on a non-array gives null instead of converting the value.
    EXPECT_EQ(Value(1).mutableArray(), nullptr);
}

TEST(ValueTest, DictionaryKeepsKeysOrdered)
{
    Dictionary dictionary;
    dictionary.set("b", 2);
    dictionary.set("a", 1);
    dictionary.set("c", 3);
    // Setting an existing key replaces its value without adding a second entry.
    dictionary.set("a", "replaced");
    EXPECT_EQ(dictionary.keys(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(dictionary.valueForKey("a"), Value("replaced"));
    EXPECT_TRUE(dictionary.remove("b"));
    // A second removal of the same key reports that it was already absent.
    EXPECT_FALSE(dictionary.remove("b"));
    EXPECT_EQ(dictionary.size(), 2u);
}

TEST(ValueTest, TypedAccessDoesNotConvert)
{
    Value text("5");
    EXPECT_TRUE(text.isString());
    // The text "5" would parse as 5, but typed access gives nullopt.
    EXPECT_FALSE(text.asInteger());
    EXPECT_FALSE(Value(5).asString());
    // Bool is a separate alternative, so asInteger is empty here even though isNumber is true.
    EXPECT_FALSE(Value(true).asInteger());
    EXPECT_EQ(Value(true).asBool(), true);
    EXPECT_TRUE(Value(true).isNumber());
    EXPECT_EQ(Value(Point{1, 2}).asPoint(), (Point{1, 2}));
    EXPECT_FALSE(Value(Point{1, 2}).asSize());
    EXPECT_EQ(Value(Rect{1, 2, 3, 4}).type(), Value::Type::Rect);
}

TEST(ValueTest, ObjectsCompareByIdentityAndCheckTheirType)
{
    auto number = std::make_shared<int>(7);
    Value value = Value::object(number, "Counter");
    EXPECT_EQ(value, Value::object(number, "Counter"));
    // An equal value in a separate allocation is a different object.
    EXPECT_NE(value, Value::object(std::make_shared<int>(7), "Counter"));
    EXPECT_EQ(value.objectOfType<int>("Counter"), number);
    EXPECT_EQ(value.objectOfType<int>("Other"), nullptr);
    EXPECT_EQ(Value(1).objectOfType<int>("Counter"), nullptr);
}

TEST(ValueTest, DescriptionsReadLikeThePlatformsOwn)
{
    EXPECT_EQ(Value().description(), "<null>");
    // Bytes print as hex in groups of four, separated by spaces.
    EXPECT_EQ(Value(Data{0x01, 0x02, 0x03, 0x04, 0xab}).description(), "<01020304 ab>");
    EXPECT_EQ(Value(Date{0}).description(), "1970-01-01 00:00:00 +0000");
    EXPECT_EQ(Value(Point{1, 2.5}).description(), "{1, 2.5}");
    EXPECT_EQ(Value(Rect{1, 2, 3, 4}).description(), "{{1, 2}, {3, 4}}");
    // Each element goes on its own line, indented four spaces; "a b" is quoted because it contains
    // a space, and "plain" is not.
    EXPECT_EQ(Value(Array{1, "a b", "plain"}).description(), "(\n    1,\n    \"a b\",\n    plain\n)");
    EXPECT_EQ(Value(Dictionary{{"k", Array{}}}).description(), "{\n    k = (\n    );\n}");
}

} // namespace
} // namespace platform
