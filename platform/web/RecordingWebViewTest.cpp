/*
 * Drives one RecordingWebView through its recording, answering, message and delegate paths in a
 * single test.
 */
#include "platform/web/RecordingWebView.h"

#include "platform/runloop/TestSupport.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(RecordingWebViewTest, RecordsCallsAndPlaysThePageSide)
{
    RecordingWebView view;
    view.setScriptAnswer([](const std::string& script) -> ErrorOr<Value> {
        if (script == "fail()")
            return Error("WKErrorDomain", 4, "boom");
        return Value("answer to " + script);
    });
    view.loadHTMLString("<p>ad</p>", URL::parse("https://ads.example/").releaseValue());
    // No completion is given, so the failing answer is never computed or delivered.
    view.evaluateJavaScript("fail()");
    std::optional<ErrorOr<Value>> result;
    view.callScriptFunction("ZEVA_ReceiveMessage", Array{"a\"b", 1},
                            [&](ErrorOr<Value> answer) { result.emplace(std::move(answer)); });
    // Only one "callScriptFunction" is expected in calls(), so a call with this path is not
    // recorded.
    view.callScriptFunction("not a path", {});
    std::vector<Value> bodies;
    view.addScriptMessageHandler("dvaDMSGHandler",
                                 [&](const ScriptMessage& message) { bodies.push_back(message.body); });

    EXPECT_EQ(view.calls(), (std::vector<std::string>{"loadHTMLString", "evaluateJavaScript",
                                                      "callScriptFunction", "addScriptMessageHandler"}));
    ASSERT_EQ(view.functionCalls().size(), 1u);
    // The quote inside the string survives the JSON round trip into the recorded arguments.
    EXPECT_EQ(view.functionCalls()[0].arguments, (Array{"a\"b", 1}));
    // The answer comes on a later run-loop turn, so the loop is spun until it arrives.
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->value(), Value("answer to ZEVA_ReceiveMessage"));

    EXPECT_TRUE(view.simulateScriptMessage("dvaDMSGHandler", "dmsg://x"));
    EXPECT_FALSE(view.simulateScriptMessage("other", "ignored"));
    EXPECT_EQ(bodies, (std::vector<Value>{"dmsg://x"}));

    // Refuses link clicks only, so the two navigations below get opposite answers.
    struct Refuser : Weakable, WebViewDelegate {
        bool webViewShouldStartLoadWithRequest(WebView&, const NavigationAction& action) override
        {
            return action.navigationType != NavigationType::LinkClicked;
        }
    } refuser;
    view.setDelegate(&refuser);
    URLRequest request(URL::parse("https://ads.example/click").releaseValue());
    EXPECT_FALSE(view.simulateNavigation({request, NavigationType::LinkClicked, true}));
    EXPECT_TRUE(view.simulateNavigation({request, NavigationType::Other}));
}

} // namespace
} // namespace platform
