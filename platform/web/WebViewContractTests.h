#pragma once

// What every web view engine does alike, as one suite each engine's test program runs: loading a
// served page with its events in order, messages from the page, scripts evaluated and functions
// called with hostile strings as data, loads that are replaced or fail and never finish, and script
// dialogs answered through the delegate, and a page ended from outside.
//
// An engine takes part with a harness type: default-constructible, making one view of that engine
// (placed wherever the engine needs it), with `WebView& view()` and `static constexpr
// std::chrono::milliseconds patience`, how long a load may take on that engine. Its program then says
//   INSTANTIATE_TYPED_TEST_SUITE_P(Engine, WebViewContractTest, HarnessType);
//
// Test support (platform_web_testsupport): included by test programs only.

#include "platform/runloop/TestSupport.h"
#include "platform/web/WebView.h"
#include "platform/web/WebViewEventLog.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

template<typename Harness> class WebViewContractTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto started = adserver::AdServer::start({});
        ASSERT_FALSE(started.isError()) << started.error().debugDescription();
        m_server = started.releaseValue();
        m_harness = std::make_unique<Harness>();
        view().setDelegate(&m_log);
        view().addScriptMessageHandler(
            "test", [this](const ScriptMessage& message) { m_messages.push_back(message.body); });
    }

    void TearDown() override
    {
        m_harness.reset();
        drainMainLoop();
    }

    WebView& view() { return m_harness->view(); }
    URL url(const std::string& path) const { return URL::parse(m_server->url(path)).releaseValue(); }

    void serve(const std::string& path, adserver::Fixture fixture)
    {
        fixture.contentType = fixture.contentType.value_or("text/html; charset=utf-8");
        m_server->addFixture(path, std::move(fixture));
    }
    void serve(const std::string& path, const std::string& html)
    {
        adserver::Fixture fixture;
        fixture.body = html;
        serve(path, std::move(fixture));
    }

    bool waitFor(const std::function<bool()>& condition) { return spinUntil(condition, Harness::patience); }

    ErrorOr<Value> evaluate(const std::string& script)
    {
        std::optional<ErrorOr<Value>> result;
        view().evaluateJavaScript(script, [&](ErrorOr<Value> answer) { result.emplace(std::move(answer)); });
        EXPECT_TRUE(waitFor([&] { return result.has_value(); })) << script;
        return result ? std::move(*result) : ErrorOr<Value>(Error("test", 0, "no answer"));
    }

    std::unique_ptr<adserver::AdServer> m_server;
    WebViewEventLog m_log;
    std::vector<Value> m_messages;

private:
    std::unique_ptr<Harness> m_harness;
};

TYPED_TEST_SUITE_P(WebViewContractTest);

TYPED_TEST_P(WebViewContractTest, LoadsAServedPageAndTalksToIt)
{
    this->serve("/page.html", R"(<!DOCTYPE html><html><head><title>Fixture</title></head><body>Hi
        <script>window.echo = { back: function (value, count) { return [value, count, this === window.echo]; } };
        window.webkit.messageHandlers.test.postMessage({ title: document.title, top: window === window.top });</script></body></html>)");

    this->view().loadRequest(URLRequest(this->url("/page.html")));
    ASSERT_TRUE(
        this->waitFor([&] { return this->m_log.events.size() == 3 && this->m_messages.size() == 1; }));
    EXPECT_EQ(this->m_log.events, (std::vector<std::string>{"start", "commit", "finish"}));
    EXPECT_EQ(this->m_messages[0], Value(Dictionary{{"title", "Fixture"}, {"top", true}}));
    EXPECT_EQ(this->m_server->requestsForPath("/page.html").size(), 1u);
    EXPECT_EQ(this->view().url(), this->url("/page.html"));
    ASSERT_FALSE(this->m_log.navigations.empty());
    EXPECT_EQ(this->m_log.navigations[0].navigationType, NavigationType::Other);
    EXPECT_TRUE(this->m_log.navigations[0].isMainFrame);
    ASSERT_TRUE(this->waitFor([&] { return !this->m_log.resourceLoads.empty(); }));
    EXPECT_EQ(this->m_log.resourceLoads[0].type, "document");
    EXPECT_EQ(this->m_log.resourceLoads[0].statusCode, 200);

    auto sum = this->evaluate("1 + 2");
    ASSERT_FALSE(sum.isError()) << sum.error().debugDescription();
    EXPECT_EQ(sum.value(), Value(3));
    EXPECT_TRUE(this->evaluate("throw new Error('boom')").isError());

    // Hostile strings cross as data, both ways.
    for (std::string text :
         {"quote \" and ' and `backtick` ${template}", "</script><script>alert(1)</script>",
          "line\u2028separator\u2029paragraph", "back\\slash\\\" \\u0041",
          "'); window.webkit.messageHandlers.test.postMessage('injected'); ('", "中文 pīnyīn 🎉",
          "new\nline\ttab\r"}) {
        SCOPED_TRACE(text);
        std::optional<ErrorOr<Value>> echoed;
        this->view().callScriptFunction("echo.back", Array{text, 42},
                                        [&](ErrorOr<Value> answer) { echoed.emplace(std::move(answer)); });
        ASSERT_TRUE(this->waitFor([&] { return echoed.has_value(); }));
        ASSERT_FALSE(echoed->isError()) << echoed->error().debugDescription();
        EXPECT_EQ(echoed->value(), Value(Array{text, 42, true}));
    }
    EXPECT_EQ(this->m_messages.size(), 1u) << "nothing injected ran";
}

TYPED_TEST_P(WebViewContractTest, ReplacedAndFailedLoadsNeverFinish)
{
    adserver::Fixture hang;
    hang.failure = adserver::FixtureFailure::Hang;
    this->serve("/hang.html", hang);
    this->view().loadRequest(URLRequest(this->url("/hang.html")));
    ASSERT_TRUE(this->waitFor([&] { return !this->m_server->requestsForPath("/hang.html").empty(); }));
    this->view().loadHTMLString("<p>replacement</p>", this->url("/replacement.html"));
    ASSERT_TRUE(
        this->waitFor([&] { return !this->m_log.events.empty() && this->m_log.events.back() == "finish"; }));
    EXPECT_EQ(this->m_log.events,
              (std::vector<std::string>{"start", "fail -999", "start", "commit", "finish"}));

    this->m_log.events.clear();
    adserver::Fixture drop;
    drop.failure = adserver::FixtureFailure::CloseConnection;
    this->serve("/drop.html", drop);
    this->view().loadRequest(URLRequest(this->url("/drop.html")));
    ASSERT_TRUE(this->waitFor([&] { return this->m_log.events.size() >= 2; }));
    // A failed load says so once, and nothing follows it.
    spinFor(std::chrono::milliseconds(50));
    ASSERT_EQ(this->m_log.events.size(), 2u);
    EXPECT_EQ(this->m_log.events[0], "start");
    EXPECT_TRUE(this->m_log.events[1].starts_with("fail ")) << this->m_log.events[1];
    EXPECT_FALSE(this->view().isLoading());
}

TYPED_TEST_P(WebViewContractTest, ConfirmDialogsAreAnsweredThroughTheDelegate)
{
    this->view().loadHTMLString("<p>dialogs</p>", this->url("/dialogs.html"));
    ASSERT_TRUE(this->waitFor([&] { return this->m_log.events.size() == 3; }));
    this->m_log.events.clear();
    for (bool answer : {true, false}) {
        this->m_log.confirmAnswer = answer;
        auto confirmed = this->evaluate("confirm('sure?')");
        ASSERT_FALSE(confirmed.isError()) << confirmed.error().debugDescription();
        EXPECT_EQ(confirmed.value(), Value(answer));
    }
    EXPECT_EQ(this->m_log.events,
              (std::vector<std::string>{"confirm 127.0.0.1 sure?", "confirm 127.0.0.1 sure?"}));
}

// A page ended from outside (one that asks too much of the app) ends as a crashed one does: the delegate
// hears it once the call has returned, and the view takes the next page.
TYPED_TEST_P(WebViewContractTest, APageEndedFromOutsideEndsAsACrashedOneDoes)
{
    this->view().loadHTMLString("<script>setInterval(() => {}, 10)</script>", this->url("/ended.html"));
    ASSERT_TRUE(this->waitFor([&] { return this->m_log.events.size() == 3; }));
    this->view().terminateWebContentProcess();
    EXPECT_FALSE(this->m_log.terminated) << "told after the call returns";
    ASSERT_TRUE(this->waitFor([&] { return this->m_log.terminated; }));

    this->m_log.events.clear();
    this->view().loadHTMLString("<script>window.webkit.messageHandlers.test.postMessage('next')</script>",
                                this->url("/next.html"));
    ASSERT_TRUE(this->waitFor([&] { return this->m_messages.size() == 1 && !this->view().isLoading(); }));
    EXPECT_EQ(this->m_messages[0], Value("next"));
}

REGISTER_TYPED_TEST_SUITE_P(WebViewContractTest, LoadsAServedPageAndTalksToIt,
                            ReplacedAndFailedLoadsNeverFinish, ConfirmDialogsAreAnsweredThroughTheDelegate,
                            APageEndedFromOutsideEndsAsACrashedOneDoes);

} // namespace platform
