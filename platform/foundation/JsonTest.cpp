/*
 * Tests the JSON reader and writer through parseJson, toJson, isJsonSafe and jsonSafeCopy, each
 * test building its own input inline. Reading cases cover whole documents and bare scalars,
 * malformed text whose error names a column, numbers past a double's range that are refused by
 * default or read as infinities under JsonNumberOverflow::Infinity, and a nesting limit. Writing
 * cases cover compact and pretty output, escaping, round trips through both styles, and values
 * JSON cannot hold, which are written as the safe copy jsonSafeCopy makes.
 */
#include "platform/foundation/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace platform {
namespace {

using namespace std::string_literals;

TEST(JsonTest, ParsesDocumentsAndFragments)
{
    // One document mixes non-ASCII text, an integer larger than any int64, nested empty
    // containers, and an escaped surrogate pair that must combine into a single emoji.
    auto parsed = parseJson(R"( {"name": "你好", "count": 3, "ratio": 0.5, "big": 18446744073709551615,
        "flags": [true, false, null], "nested": {"empty": {}, "list": []}, "escaped": "a\"b\u00e9\ud83d\ude00"} )");
    ASSERT_FALSE(parsed.isError()) << parsed.error().localizedDescription();
    const Dictionary& document = *parsed->asDictionary();
    EXPECT_EQ(document.valueForKey("name"), Value("你好"));
    // Written with no point or exponent, 3 must stay an integer rather than become a double.
    EXPECT_TRUE(document.valueForKey("count").isInteger());
    EXPECT_EQ(document.valueForKey("ratio"), Value(0.5));
    // The value is beyond int64, so it is checked as a double with EXPECT_DOUBLE_EQ's tolerance.
    EXPECT_DOUBLE_EQ(document.valueForKey("big").doubleValue(), 18446744073709551615.0);
    EXPECT_EQ(document.valueForKey("flags"), Value(Array{true, false, nullptr}));
    EXPECT_EQ(document.valueForKey("escaped"), Value("a\"bé😀"));
    EXPECT_TRUE(document.valueForKey("nested").asDictionary()->valueForKey("empty").isDictionary());

    // Bare scalars are accepted at the top level.
    EXPECT_EQ(parseJson("\"text\"").value(), Value("text"));
    EXPECT_EQ(parseJson(" 42 ").value(), Value(42));
    EXPECT_TRUE(parseJson("null").value().isNull());
    // The last of duplicate keys wins.
    EXPECT_EQ(parseJson(R"({"a":1,"a":2})").value(), Value(Dictionary{{"a", 2}}));
}

TEST(JsonTest, BadTextIsAnErrorThatSaysWhere)
{
    // Each case fails for one reason: empty input, an unclosed object, a missing value, a trailing
    // comma, text after the document, a cut-off literal, an unclosed string, a byte that is not
    // UTF-8, single quotes, an embedded NUL (kept only because of the s suffix), NaN, and a
    // leading zero.
    const std::string cases[] = {
        "",
        "{",
        "{\"a\":}",
        "[1,]",
        "{\"a\":1} trailing",
        "tru",
        "\"unterminated",
        "\"bad \xff byte\"",
        "{'single': 1}",
        "[1]\0[2]"s,
        "NaN",
        "01",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        ErrorOr<Value> result = parseJson(text);
        ASSERT_TRUE(result.isError());
        EXPECT_EQ(result.error().domain(), jsonErrorDomain);
        EXPECT_EQ(result.error().code(), jsonErrorCode);
        // Every error message must name a column, so a caller can find the fault in the text.
        EXPECT_NE(result.error().localizedDescription().find("column"), std::string::npos)
            << result.error().localizedDescription();
    }
}

// A number too large for a double is refused with its document, unless the reader asks for it as an
// infinity of its sign; the rest of the document reads as ever, strings that look like numbers included,
// and a number too small for a double is 0 either way.
TEST(JsonTest, ANumberTooLargeForADoubleIsRefusedOrReadAsAnInfinity)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    // Four hundred nines overflow a double through their digits alone, with no exponent.
    std::string huge(400, '9');
    struct Case {
        std::string text;
        Value expected;
    };
    // 0.5e309 overflows although 309 alone is near the limit, 1e308 still fits and stays finite,
    // and 1e-999 underflows to 0.0. In the dictionary case, strings spelling 1e999, including one
    // in a key after an escaped quote, stay text, while 0.0001e9999 overflows because its first
    // significant digit sits at 10^9995 (9999 minus three leading zeros minus one).
    const Case cases[] = {
        {"1e999", Value(infinity)},
        {"-1E+999", Value(-infinity)},
        {"[0.5e309, 1e308, -" + huge + ", 1e-999]", Value(Array{infinity, 1e308, -infinity, 0.0})},
        {R"({"timeout": 1e999, "label": "1e999", "next": 2, "escaped\"1e999": [3, 0.0001e9999]})",
         Value(Dictionary{{"timeout", infinity},
                          {"label", "1e999"},
                          {"next", 2},
                          {"escaped\"1e999", Array{3, infinity}}})},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        auto refused = parseJson(testCase.text);
        // Without the option the same text must fail with a message that mentions overflow.
        ASSERT_TRUE(refused.isError());
        EXPECT_NE(refused.error().localizedDescription().find("overflow"), std::string::npos)
            << refused.error().localizedDescription();
        auto read = parseJson(testCase.text, JsonNumberOverflow::Infinity);
        ASSERT_FALSE(read.isError()) << read.error().localizedDescription();
        EXPECT_EQ(*read, testCase.expected);
    }
    // Underflow is not overflow, so it reads as 0 even without the option.
    EXPECT_EQ(parseJson("1e-999").value(), Value(0.0));
    // Text that is bad for another reason stays an error.
    EXPECT_TRUE(parseJson("[1e999,]", JsonNumberOverflow::Infinity).isError());
}

TEST(JsonTest, DeepNestingIsRefusedNotACrash)
{
    // A hundred thousand opening brackets must produce an error about depth instead of exhausting
    // the stack.
    std::string deep(100000, '[');
    ErrorOr<Value> result = parseJson(deep);
    ASSERT_TRUE(result.isError());
    EXPECT_NE(result.error().localizedDescription().find("deeper"), std::string::npos);

    // Exactly maxJsonNesting levels must still parse, so the limit itself is allowed.
    std::string allowed = std::string(maxJsonNesting, '[') + std::string(maxJsonNesting, ']');
    EXPECT_FALSE(parseJson(allowed).isError());
}

TEST(JsonTest, WritesCompactAndPrettyText)
{
    Value value = Dictionary{{"b", Array{1, 2.5, "x"}}, {"a", true}, {"c", Dictionary{}}, {"d", nullptr}};
    // Keys come out in key order (a, b, c, d), not the order in which the dictionary was built.
    EXPECT_EQ(toJson(value), R"({"a":true,"b":[1,2.5,"x"],"c":{},"d":null})");
    EXPECT_EQ(toJson(value, JsonStyle::Pretty), "{\n  \"a\" : true,\n  \"b\" : [\n    1,\n    2.5,\n    "
                                                "\"x\"\n  ],\n  \"c\" : {},\n  \"d\" : null\n}");
    // A double with no fractional part is written with no point.
    EXPECT_EQ(toJson(Value(3.0)), "3");
    EXPECT_EQ(toJson(Value("tab\tquote\"nul\0"s)), R"("tab\tquote\"nul\u0000")");
}

TEST(JsonTest, WrittenTextIsSafeInsideAScript)
{
    // Line and paragraph separators would end a script string literal.
    EXPECT_EQ(toJson(Value("a\u2028b\u2029c</script>")), R"("a\u2028b\u2029c</script>")");
}

TEST(JsonTest, RoundTripsEveryJsonValue)
{
    // The value holds quotes, a backslash and a newline in a string, a negative integer, a tiny
    // double, the int64 maximum and nested empty containers; each must read back equal from both
    // styles.
    Value value = Dictionary{{"text", "nǐ hǎo \"quoted\" \\ \n"},
                             {"negative", -7},
                             {"small", 1e-300},
                             {"max", std::numeric_limits<std::int64_t>::max()},
                             {"list", Array{Array{}, Dictionary{{"k", false}}}}};
    for (JsonStyle style : {JsonStyle::Compact, JsonStyle::Pretty}) {
        ErrorOr<Value> reparsed = parseJson(toJson(value, style));
        ASSERT_FALSE(reparsed.isError());
        EXPECT_EQ(reparsed.value(), value);
    }
}

TEST(JsonTest, SafetyCheckAndSafeCopy)
{
    double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        Value value;
        bool safe;
        Value safeCopy;
    };
    // Each case gives a value, whether JSON can hold it unchanged, and the copy jsonSafeCopy
    // makes: NaN, dates, data and points become descriptive strings, nested ones are replaced
    // where they sit, and a byte that is not UTF-8 becomes U+FFFD.
    const Case cases[] = {
        {Value(Array{1, "a", nullptr, Dictionary{{"k", 2.5}}}), true,
         Value(Array{1, "a", nullptr, Dictionary{{"k", 2.5}}})},
        {Value("plain"), true, Value("plain")},
        {Value(nan), false, Value("nan")},
        {Value(Date{0}), false, Value("1970-01-01 00:00:00 +0000")},
        {Value(Data{0xca, 0xfe}), false, Value("<cafe>")},
        {Value(Point{1, 2}), false, Value("{1, 2}")},
        {Value(Dictionary{{"when", Date{0}}, {"n", 1}}), false,
         Value(Dictionary{{"when", "1970-01-01 00:00:00 +0000"}, {"n", 1}})},
        {Value(Array{Array{Data{}}}), false, Value(Array{Array{"<>"}})},
        {Value("bad\xff"), false, Value("bad\uFFFD")},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.value.description());
        EXPECT_EQ(isJsonSafe(testCase.value), testCase.safe);
        Value copy = jsonSafeCopy(testCase.value);
        EXPECT_EQ(copy, testCase.safeCopy);
        EXPECT_TRUE(isJsonSafe(copy));
        // Writing an unsafe value writes its safe copy.
        EXPECT_EQ(toJson(testCase.value), toJson(copy));
    }
    Dictionary badKey;
    // A bad key also makes a dictionary unsafe; writing it replaces the bad byte with U+FFFD.
    badKey.set("k\xfe", 1);
    EXPECT_FALSE(isJsonSafe(badKey));
    EXPECT_TRUE(parseJson(toJson(badKey)).value().asDictionary()->contains("k\uFFFD"));
}

} // namespace
} // namespace platform
