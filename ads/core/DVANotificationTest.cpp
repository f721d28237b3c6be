#include "ads/core/DVANotification.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

TEST(DVANotificationTest, ReadsTheNameFromThePathAndTheArgumentsFromTheQuery)
{
    struct Case {
        const char* url;
        std::optional<std::string> name;
        platform::Dictionary parameters;
    };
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
        ASSERT_EQ(notification.has_value(), testCase.name.has_value()) << testCase.url;
        if (!notification)
            continue;
        EXPECT_EQ(notification->name(), *testCase.name) << testCase.url;
        EXPECT_EQ(notification->parameters(), testCase.parameters) << testCase.url;
    }
}

} // namespace
} // namespace ads
