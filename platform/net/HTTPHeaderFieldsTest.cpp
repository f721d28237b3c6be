/*
 * Checks lookup under any name case, replacement in place, folding by add, equality whatever the
 * order and name case, and the name and value checks that keep a field from breaking a message.
 */
#include "platform/net/HTTPHeaderFields.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(HTTPHeaderFieldsTest, NamesMatchWhateverTheirCase)
{
    HTTPHeaderFields fields;
    fields.set("Content-Type", "text/plain");
    fields.set("x-token", "one");

    EXPECT_EQ(fields.get("content-type"), "text/plain");
    EXPECT_EQ(fields.get("CONTENT-TYPE"), "text/plain");
    EXPECT_EQ(fields.get("X-Token"), "one");
    EXPECT_FALSE(fields.get("Content-Length"));

    // Setting under another case replaces the value and keeps the first spelling and position.
    fields.set("CONTENT-type", "text/html");
    ASSERT_EQ(fields.size(), 2u);
    // begin() is the first field set, so this shows the replacement kept both its position and its
    // original spelling.
    EXPECT_EQ(fields.begin()->first, "Content-Type");
    EXPECT_EQ(fields.begin()->second, "text/html");

    fields.remove("X-TOKEN");
    EXPECT_FALSE(fields.contains("x-token"));
    EXPECT_EQ(fields.size(), 1u);
}

TEST(HTTPHeaderFieldsTest, AddFoldsRepeatedFieldsIntoOneValue)
{
    HTTPHeaderFields fields;
    fields.add("Accept", "text/html");
    // The lower-case name still folds into the pair set as "Accept" rather than making a second
    // one.
    fields.add("accept", "application/json");
    EXPECT_EQ(fields.get("Accept"), "text/html, application/json");
    EXPECT_EQ(fields.size(), 1u);
}

TEST(HTTPHeaderFieldsTest, EqualityIgnoresNameCaseAndOrder)
{
    HTTPHeaderFields first{{"A", "1"}, {"B", "2"}};
    HTTPHeaderFields second{{"b", "2"}, {"a", "1"}};
    HTTPHeaderFields third{{"a", "1"}, {"b", "3"}};
    EXPECT_EQ(first, second);
    // Same names, one value differs, so the blocks are unequal.
    EXPECT_NE(first, third);
}

TEST(HTTPHeaderFieldsTest, RefusesNamesAndValuesThatWouldBreakTheMessage)
{
    struct Case {
        const char* name;
        std::string value;
        bool valid;
    };
    const Case cases[] = {
        {"X-Plain", "value with spaces, commas; and = signs", true},
        {"X-Injected", "a\r\nSet-Cookie: stolen=1", false},
        {"X-Newline", "a\nb", false},
        {"X-Nul", std::string("a\0b", 3), false},
        {"Bad Name", "v", false},
        {"Bad:Name", "v", false},
        {"", "v", false},
    };
    for (const auto& testCase : cases) {
        // Name and value are judged together; each invalid case breaks only one of the two.
        bool valid =
            HTTPHeaderFields::isValidName(testCase.name) && HTTPHeaderFields::isValidValue(testCase.value);
        // Streaming the name labels which case failed.
        EXPECT_EQ(valid, testCase.valid) << testCase.name;
    }
}

} // namespace
} // namespace platform
