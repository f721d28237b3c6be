/*
 * Checks how dmsg URLs are parsed and the script built for web content, table-driven so each
 * failure is reported with its URL or name.
 */
#include "ads/core/DVANotification.h"

#include <gtest/gtest.h>

#include <limits>

namespace ads {
namespace {

TEST(DVANotificationTest, ReadsTheNameFromThePathAndTheArgumentsFromTheQuery)
{
    struct Case {
        const char* url;
        std::optional<std::string> name;
        platform::Dictionary parameters;
    };
    // The cases pin the query rules: "+" stays a plus, ";" separates like "&", a key without "="
    // ("td") is dropped, "e=" gives an empty string, a repeated key keeps its last value and keys
    // differ by case; an empty name or another scheme gives no message.
    const Case cases[] = {
        {"dmsg://host/open?a=app&u=https%3A%2F%2Fexample.com%2Fx%3Fy%3D1",
         "open",
         {{"a", "app"}, {"u", "https://example.com/x?y=1"}}},
        {"DMSG://h/open?v=a+b", "open", {{"v", "a+b"}}},
        {"dmsg://h/a/b?tx=1;ty=2&td", "a/b", {{"tx", "1"}, {"ty", "2"}}},
        {"dmsg://h/x?k=1&k=2&K=3&e=", "x", {{"k", "2"}, {"K", "3"}, {"e", ""}}},
        {"dmsg://h/", std::nullopt, {}},
        {"dmsg://h", std::nullopt, {}},
        {"https://h/open?a=1", std::nullopt, {}},
    };
    for (const auto& testCase : cases) {
        auto url = platform::URL::parse(testCase.url);
        ASSERT_FALSE(url.isError()) << testCase.url;
        auto notification = DVANotification::initWithNotificationURL(*url);
        // Presence is asserted first so the name and parameter checks run only for URLs that
        // should parse.
        ASSERT_EQ(notification.has_value(), testCase.name.has_value()) << testCase.url;
        if (!notification)
            continue;
        EXPECT_EQ(notification->name(), *testCase.name) << testCase.url;
        EXPECT_EQ(notification->parameters(), testCase.parameters) << testCase.url;
    }
}

TEST(DVANotificationTest, ReceiveMessageScriptPassesNameAndParametersAsJSON)
{
    struct Case {
        const char* name;
        std::optional<platform::Dictionary> parameters;
        const char* script;
    };
    // The third case keeps a name meant to close the call inside one JSON string; the fourth
    // escapes the quote and the line separator while "</script>" passes as it is; the fifth drops
    // parameters holding an infinite number.
    const Case cases[] = {
        {"animation", platform::Dictionary{{"action", "completed"}},
         R"(ZEVA_ReceiveMessage("animation", {"action":"completed"});)"},
        {"animation", std::nullopt, R"(ZEVA_ReceiveMessage("animation");)"},
        {"a'); alert(1); ('", std::nullopt, R"(ZEVA_ReceiveMessage("a'); alert(1); ('");)"},
        {"onError", platform::Dictionary{{"m", "</script>\u2028\"x"}},
         R"(ZEVA_ReceiveMessage("onError", {"m":"</script>\u2028\"x"});)"},
        {"bad", platform::Dictionary{{"v", std::numeric_limits<double>::infinity()}},
         R"(ZEVA_ReceiveMessage("bad");)"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(DVABuildReceiveMessageJavaScript(test.name, test.parameters), test.script);
    }
}

TEST(DVANotificationTest, DescriptionNamesTheMessage)
{
    auto notification = DVANotification::initWithNameParameters("open", {{"a", "app"}});
    ASSERT_TRUE(notification);
    EXPECT_NE(notification->description().find("> name:open parameters:"), std::string::npos);
    // An empty name is refused even without a URL.
    EXPECT_FALSE(DVANotification::initWithNameParameters("", {}));
}

} // namespace
} // namespace ads
