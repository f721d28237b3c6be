/*
 * Tests the script-only web view against a local fixture server, plus its page scanner on its own.
 * Each fixture test gets a fresh server, a view with an event-log delegate and a "test" message
 * handler whose bodies are collected in arrival order. Scripts run in a separate host and answer
 * on the main loop later, so every check spins the main loop until the expected events or messages
 * have arrived, not just until loading ends. Tests that drive timers or the watchdog install a
 * manual clock first, so run-loop time passes only when advanced. The suite every engine runs is
 * instantiated at the end with a harness owning its own view.
 */
#include "platform/web/ScriptOnlyWebView.h"

#include "platform/web/WebViewContractTests.h"

#include "platform/net/URLError.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/RunLoop.h"
#include "platform/runloop/TestSupport.h"
#include "platform/web/ScriptHostsForTesting.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

#include <csignal>

namespace platform {
namespace {

using namespace std::chrono_literals;

// The script-only engine in the suite every engine runs: a view of its own, needing no display.
struct ScriptOnlyHarness {
    // Equal to ScriptOnlyWebView::scriptTimeLimit, 5000 ms.
    static constexpr std::chrono::milliseconds patience{5000};
    WebView& view() { return m_view; }

private:
    // Built with a default configuration and no delegate or handlers of its own, unlike the
    // fixture's view.
    ScriptOnlyWebView m_view{WebViewConfiguration{}};
};

// Each test gets its own server and view; m_view is built in SetUp from m_configuration, so
// changing m_configuration afterwards does not affect it.
class ScriptOnlyWebViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A failed start is a fatal failure in SetUp: SetUp ends before the view is made and the
        // test body does not run.
        auto started = adserver::AdServer::start({});
        ASSERT_FALSE(started.isError());
        m_server = started.releaseValue();
        m_view = std::make_unique<ScriptOnlyWebView>(m_configuration);
        // m_log both records events and answers navigation decisions through its `decide`
        // function, which tests swap between allowing and refusing.
        m_view->setDelegate(&m_log);
        m_view->addScriptMessageHandler(
            "test", [this](const ScriptMessage& message) { m_messages.push_back(message.body); });
    }

    // `delay` makes the server answer late, which lets a test check that script order follows the
    // document and not the order responses arrive in.
    void serve(const std::string& path, const std::string& body, std::chrono::milliseconds delay = 0ms)
    {
        adserver::Fixture fixture;
        fixture.body = body;
        fixture.delay = delay;
        m_server->addFixture(path, fixture);
    }

    URL url(const std::string& path) { return URL::parse(m_server->url(path)).releaseValue(); }

    // True once loading has ended within spinUntil's limit; messages posted by the page may still
    // be on their way, so callers spin again for those.
    bool loadAndWait(const std::string& html, const std::optional<URL>& base = std::nullopt)
    {
        m_view->loadHTMLString(html, base);
        return spinUntil([&] { return !m_view->isLoading(); });
    }

    std::vector<std::string> messageTexts() const
    {
        std::vector<std::string> texts;
        for (auto& message : m_messages)
            texts.push_back(message.stringValue());
        return texts;
    }

    std::unique_ptr<adserver::AdServer> m_server;
    WebViewConfiguration m_configuration;
    WebViewEventLog m_log;
    std::unique_ptr<ScriptOnlyWebView> m_view;
    std::vector<Value> m_messages;
};

// Expected results: the title's entity is decoded and its spaces trimmed, body text has runs of
// whitespace collapsed and leaves out script and style contents, and a script typed
// "text/template" is not collected. The split "</scr" + "ipt>" inside a string does not end the
// first script, and an async external script keeps its place with only `src` set.
TEST(PageScannerTest, FindsTitleBodyTextAndScriptsInOrder)
{
    auto page = scanPage(R"(<!DOCTYPE html><html><head><TITLE> Ad &amp; more </TITLE>
        <script>var a = "</scr" + "ipt>";</script>
        <script type="text/template">not code</script>
        <script src='/one.js' async></script></head>
        <body><p>Hello   <b>world</b></p><script type="application/javascript">b()</script><style>p{}</style>!</body></html>)");
    EXPECT_EQ(page.title, "Ad & more");
    EXPECT_EQ(page.bodyText, "Hello world !");
    ASSERT_EQ(page.scripts.size(), 3u);
    EXPECT_EQ(page.scripts[0].source, "var a = \"</scr\" + \"ipt>\";");
    EXPECT_EQ(page.scripts[1].src, "/one.js");
    EXPECT_EQ(page.scripts[2].source, "b()");

    // Empty and cut-off markup must be scanned without a fatal failure.
    for (auto* broken : {"", "<script", "<script src=", "<title>never closed", "<body><script>x"})
        EXPECT_NO_FATAL_FAILURE(scanPage(broken)) << broken;
}

// Trace: the inline head script posts the title; first.js arrives 5 ms late but still runs next,
// while readyState is "loading"; then the body script sees "Hi" and the path; then
// DOMContentLoaded, then load with readyState "complete". That is five messages against three
// delegate events.
TEST_F(ScriptOnlyWebViewTest, LoadsAPageAndRunsItsScriptsInDocumentOrder)
{
    // The external script answers late, yet the inline script after it waits for it.
    serve("/first.js", "window.webkit.messageHandlers.test.postMessage('external ' + document.readyState);",
          5ms);
    serve("/page.html", R"(<html><head><title>Fixture</title><script>
            window.webkit.messageHandlers.test.postMessage('inline ' + document.title);
            document.addEventListener('DOMContentLoaded', () => window.webkit.messageHandlers.test.postMessage('ready'));
            window.addEventListener('load', () => window.webkit.messageHandlers.test.postMessage('load ' + document.readyState));
        </script><script src="first.js"></script></head>
        <body>Hi<script>window.webkit.messageHandlers.test.postMessage('last ' + document.body.textContent + ' ' + location.pathname)</script></body></html>)");

    m_view->loadRequest(URLRequest(url("/page.html")));
    ASSERT_TRUE(spinUntil([&] { return m_log.events.size() == 3 && m_messages.size() == 5; }));
    EXPECT_EQ(m_log.events, (std::vector<std::string>{"start", "commit", "finish"}));
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"inline Fixture", "external loading",
                                                        "last Hi /page.html", "ready", "load complete"}));
    EXPECT_EQ(m_view->url()->absoluteString(), m_server->url("/page.html"));
    ASSERT_EQ(m_log.navigations.size(), 1u);
    EXPECT_EQ(m_log.navigations[0].navigationType, NavigationType::Other);
    // Two loads are reported, the document and then the external script, with the server's status
    // 200.
    ASSERT_EQ(m_log.resourceLoads.size(), 2u);
    EXPECT_EQ(m_log.resourceLoads[0].type, "document");
    EXPECT_EQ(m_log.resourceLoads[1].url.absoluteString(), m_server->url("/first.js"));
    EXPECT_EQ(m_log.resourceLoads[1].statusCode, 200);
}

// Each case loads a fresh page with navigations allowed, then refuses them all, so exactly one
// decision is logged and nothing loads. Relative targets resolve against /ads/page.html:
// "next.html" gives /ads/next.html and "../up.html" gives /up.html. Iframe sources are asked about
// as non-main-frame, whether src is set before or after the frame is appended.
TEST_F(ScriptOnlyWebViewTest, AsksTheDelegateAboutEveryNavigation)
{
    auto base = url("/ads/page.html");
    struct Case {
        const char* script;
        const char* expectedURL;
        NavigationType type;
        bool isMainFrame;
    };
    for (auto& [script, expectedURL, type, isMainFrame] : std::initializer_list<Case>{
             {"location.href = 'dmsg://notify?name=x'", "dmsg://notify?name=x", NavigationType::Other, true},
             {"window.location = 'next.html'", "/ads/next.html", NavigationType::Other, true},
             {"location.assign('/other?q=1')", "/other?q=1", NavigationType::Other, true},
             {"location.reload()", "/ads/page.html", NavigationType::Reload, true},
             {"var f = document.createElement('iframe'); f.src = 'dmsg://frame'; "
              "document.body.appendChild(f)",
              "dmsg://frame", NavigationType::Other, false},
             {"var g = document.createElement('iframe'); document.body.appendChild(g); g.src = '../up.html'",
              "/up.html", NavigationType::Other, false},
         }) {
        m_log.decide = [](const NavigationAction&) { return true; };
        ASSERT_TRUE(loadAndWait("<p>page</p>", base));
        m_log.navigations.clear();
        m_log.events.clear();
        m_log.decide = [](const NavigationAction&) { return false; };
        bool answered = false;
        m_view->evaluateJavaScript(script, [&](ErrorOr<Value>) { answered = true; });
        ASSERT_TRUE(spinUntil([&] { return answered; })) << script;
        ASSERT_EQ(m_log.navigations.size(), 1u) << script;
        auto& action = m_log.navigations[0];
        // Targets starting with "/" are server paths, made absolute on the fixture server; the
        // others are compared as written.
        std::string expected =
            std::string(expectedURL).starts_with("/") ? m_server->url(expectedURL) : expectedURL;
        EXPECT_EQ(action.request.url().absoluteString(), expected) << script;
        EXPECT_EQ(action.navigationType, type) << script;
        EXPECT_EQ(action.isMainFrame, isMainFrame) << script;
        EXPECT_FALSE(action.isUserGesture) << script;
        EXPECT_EQ(action.request.mainDocumentURL(), base) << script;
        // Lets any work the refused navigation might have queued run, so a load it wrongly started
        // would show up in the events.
        drainMainLoop();
        EXPECT_TRUE(m_log.events.empty()) << "a refused navigation loads nothing: " << script;
    }

    // Allowed, a main-frame navigation loads the new page.
    serve("/next.html", "<script>window.webkit.messageHandlers.test.postMessage(location.href)</script>");
    // Allowed, the navigation pushes a history entry, so canGoBack becomes true.
    m_log.decide = [](const NavigationAction&) { return true; };
    m_view->evaluateJavaScript("location.href = '/next.html'");
    ASSERT_TRUE(spinUntil([&] { return m_log.events.size() == 3 && m_messages.size() == 1; }));
    EXPECT_EQ(m_log.events, (std::vector<std::string>{"start", "commit", "finish"}));
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{m_server->url("/next.html")}));
    EXPECT_TRUE(m_view->canGoBack());
}

// Worked timeline: at time 0 only the zero-delay timeout fires. Advancing 99 ms fires the interval
// at 40 and 80 ms; the cancelled 50 ms timeout never fires, and the 100 ms one is not yet due.
// Advancing 1 s fires the timeout at 100 ms and then tick 3 at 120 ms, after which the interval is
// cleared. The string-callback timer posts nothing.
TEST_F(ScriptOnlyWebViewTest, TimersRunOnTheManualClock)
{
    ScopedManualClock clock;
    ASSERT_TRUE(loadAndWait(R"(<script>
        const post = (text) => window.webkit.messageHandlers.test.postMessage(text);
        setTimeout((word) => post('timeout ' + word), 100, 'fired');
        const cancelled = setTimeout(() => post('cancelled'), 50);
        clearTimeout(cancelled);
        let ticks = 0;
        const interval = setInterval(() => { post('tick ' + (++ticks)); if (ticks === 3) clearInterval(interval); }, 40);
        setTimeout(() => post('zero'), 0);
        setTimeout('not a function', 10);
    </script>)"));
    // The scripts run on their own thread, so each step waits for what it expects to arrive.
    ASSERT_TRUE(spinUntil([&] { return m_messages.size() == 1; }));
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"zero"}));
    clock.advance(99ms);
    ASSERT_TRUE(spinUntil([&] { return m_messages.size() == 3; }));
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"zero", "tick 1", "tick 2"}));
    clock.advance(1s);
    ASSERT_TRUE(spinUntil([&] { return m_messages.size() >= 5; }));
    // Draining before the exact check confirms that nothing fires after clearInterval.
    drainMainLoop();
    EXPECT_EQ(messageTexts(),
              (std::vector<std::string>{"zero", "tick 1", "tick 2", "timeout fired", "tick 3"}));
}

// A path that is not a plain dotted path is refused before the call returns, with no spin needed
// and code 5. A well-formed path naming no function is answered later, with code 4.
TEST_F(ScriptOnlyWebViewTest, OnlyPlainFunctionPathsAreCalledAndMissingOnesFail)
{
    // Hostile arguments are in the suite every engine runs; here, what the path may be.
    ASSERT_TRUE(loadAndWait(R"(<script>
        window.echo = { back: function (value) { return value; } };
    </script>)"));
    std::optional<ErrorOr<Value>> refused;
    m_view->callScriptFunction("echo.back(1);alert", {},
                               [&](ErrorOr<Value> answer) { refused.emplace(std::move(answer)); });
    ASSERT_TRUE(refused && refused->isError());
    EXPECT_EQ(refused->error().code(), 5);

    std::optional<ErrorOr<Value>> missing;
    m_view->callScriptFunction("echo.nothing", {},
                               [&](ErrorOr<Value> answer) { missing.emplace(std::move(answer)); });
    ASSERT_TRUE(spinUntil([&] { return missing.has_value(); }));
    ASSERT_TRUE(missing->isError());
    EXPECT_EQ(missing->error().code(), 4);
}

// Each answer must arrive only after evaluateJavaScript has returned. Both undefined and a
// function come back as a null Value; thrown exceptions and syntax errors come back as
// WKErrorDomain errors.
TEST_F(ScriptOnlyWebViewTest, EvaluatesScriptsAndReportsExceptions)
{
    ASSERT_TRUE(loadAndWait("<p>x</p>"));
    struct Case {
        const char* script;
        std::optional<Value> expected;
    };
    for (auto& [script, expected] : std::initializer_list<Case>{
             {"1 + 2", Value(3)},
             {"({ a: [true, null, 'x'] })", Value(Dictionary{{"a", Value(Array{true, Value(), "x"})}})},
             {"undefined", Value()},
             {"(function () {})", Value()},
             {"throw new Error('boom')", std::nullopt},
             {"syntax error here", std::nullopt},
         }) {
        std::optional<ErrorOr<Value>> result;
        m_view->evaluateJavaScript(script, [&](ErrorOr<Value> answer) { result.emplace(std::move(answer)); });
        EXPECT_FALSE(result.has_value()) << "answered later, as the full engine does";
        ASSERT_TRUE(spinUntil([&] { return result.has_value(); })) << script;
        if (!expected) {
            ASSERT_TRUE(result->isError()) << script;
            EXPECT_EQ(result->error().domain(), "WKErrorDomain");
            continue;
        }
        ASSERT_FALSE(result->isError()) << script << ": " << result->error().debugDescription();
        EXPECT_EQ(result->value(), *expected) << script;
    }
}

// The 100 messages must arrive in posting order, and the nested object must reach only the "other"
// handler. A name with no handler has no entry under messageHandlers, so typeof reports
// "undefined".
TEST_F(ScriptOnlyWebViewTest, MessagesArriveInOrderOnlyForRegisteredHandlers)
{
    std::vector<std::string> other;
    m_view->addScriptMessageHandler("other", [&](const ScriptMessage& message) {
        other.push_back(message.name + " " + message.body.description());
    });
    ASSERT_TRUE(loadAndWait(R"(<script>
        for (let i = 0; i < 100; ++i) window.webkit.messageHandlers.test.postMessage(i);
        window.webkit.messageHandlers.other.postMessage({ nested: [1, 'two'] });
        window.missingHandler = typeof window.webkit.messageHandlers.nobody;
    </script>)"));
    ASSERT_TRUE(spinUntil([&] { return m_messages.size() == 100 && other.size() == 1; }));
    for (int index = 0; index < 100; ++index)
        EXPECT_EQ(m_messages[static_cast<std::size_t>(index)].integerValue(), index);

    // Removing a handler also removes it from the document already loaded, not only from later
    // ones.
    m_view->removeScriptMessageHandler("other");
    std::optional<ErrorOr<Value>> result;
    m_view->evaluateJavaScript("typeof window.webkit.messageHandlers.other + ' ' + window.missingHandler",
                               [&](ErrorOr<Value> answer) { result.emplace(std::move(answer)); });
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->value(), Value("undefined undefined"));
}

// The log holds only "start" and the failure, so the page never commits.
TEST_F(ScriptOnlyWebViewTest, AFileURLFailsToLoad)
{
    // Replaced and failed loads are in the suite every engine runs; this engine refuses file: itself.
    m_view->loadRequest(URLRequest(URL::fileURL("/etc/passwd")));
    ASSERT_TRUE(spinUntil([&] { return m_log.events.size() == 2; }));
    EXPECT_EQ(m_log.events[1], "fail -1002");
}

// A page or script whose body stops short of what its server announced never runs as if it were whole.
TEST_F(ScriptOnlyWebViewTest, APageOrScriptCutShortIsALostConnection)
{
    // The server announces the whole body, sends 100 bytes and closes the connection. The load
    // must fail with -1005 rather than commit the partial page, so its script never posts "ran".
    adserver::Fixture cut;
    cut.body = "<html><body><script>window.webkit.messageHandlers.test.postMessage('ran')</script>" +
               std::string(2000, ' ') + "</body></html>";
    cut.headers.emplace_back("Connection", "close");
    cut.failure = adserver::FixtureFailure::CutBody;
    cut.cutAfterBytes = 100;
    m_server->addFixture("/cut.html", cut);
    m_view->loadRequest(URLRequest(url("/cut.html")));
    ASSERT_TRUE(spinUntil([&] { return m_log.events.size() == 2; }));
    EXPECT_EQ(m_log.events[1], "fail -1005");

    // A chunked script cut short is skipped, and the inline script after it still runs, so "after"
    // is the only message.
    adserver::Fixture cutScript;
    cutScript.body = "window.webkit.messageHandlers.test.postMessage('script ran');" + std::string(2000, ' ');
    cutScript.failure = adserver::FixtureFailure::CutChunkedBody;
    m_server->addFixture("/cut.js", cutScript);
    ASSERT_TRUE(loadAndWait(
        R"(<script src="cut.js"></script><script>window.webkit.messageHandlers.test.postMessage('after')</script>)",
        url("/page.html")));
    ASSERT_TRUE(spinUntil([&] { return m_messages.size() == 1; }));
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"after"}));
}

TEST_F(ScriptOnlyWebViewTest, DialogsAreAnsweredOnceThroughTheDelegate)
{
    ASSERT_TRUE(loadAndWait(R"(<script>
        alert('hello');
        window.webkit.messageHandlers.test.postMessage([confirm('sure?'), prompt('name?', 'guest')]);
    </script>)",
                            url("/dialogs.html")));
    ASSERT_TRUE(spinUntil([&] { return m_messages.size() == 1; }));
    EXPECT_EQ(m_messages[0], Value(Array{true, Value()}));
    EXPECT_EQ(m_log.events,
              (std::vector<std::string>{"start", "commit", "alert 127.0.0.1 hello", "confirm 127.0.0.1 sure?",
                                        "prompt name? guest", "finish"}));
}

// The document-start script sees readyState "loading"; the document-end script runs after the
// page's own script, with readyState "interactive".
TEST_F(ScriptOnlyWebViewTest, UserScriptsWrapThePageAndJavaScriptCanBeOff)
{
    m_view->addUserScript({"window.webkit.messageHandlers.test.postMessage('start ' + document.readyState)",
                           UserScript::InjectionTime::AtDocumentStart});
    m_view->addUserScript({"window.webkit.messageHandlers.test.postMessage('end ' + document.readyState)",
                           UserScript::InjectionTime::AtDocumentEnd});
    ASSERT_TRUE(loadAndWait("<script>window.webkit.messageHandlers.test.postMessage('page')</script>"));
    ASSERT_TRUE(spinUntil([&] { return m_messages.size() == 3; }));
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"start loading", "page", "end interactive"}));

    // With JavaScript off, neither the page's script nor the configured user script posts
    // anything, though the load still ends.
    WebViewConfiguration off;
    off.javaScriptEnabled = false;
    off.userScripts.push_back(
        {"window.webkit.messageHandlers.test.postMessage('user')", UserScript::InjectionTime::AtDocumentEnd});
    ScriptOnlyWebView silent(off);
    std::vector<Value> silentMessages;
    silent.addScriptMessageHandler(
        "test", [&](const ScriptMessage& message) { silentMessages.push_back(message.body); });
    silent.loadHTMLString("<script>window.webkit.messageHandlers.test.postMessage('page')</script>",
                          std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return !silent.isLoading(); }));
    drainMainLoop();
    EXPECT_TRUE(silentMessages.empty());
}

TEST_F(ScriptOnlyWebViewTest, CustomSchemesServePagesAndScripts)
{
    // Registration is static, not tied to a view. An error from the handler makes that script fail
    // to load; it is skipped and later scripts still run.
    WebView::registerURISchemeHandler("tpc-test", [](const URL& url) -> ErrorOr<URISchemeResponse> {
        if (url.path() == "/lib.js")
            return URISchemeResponse{"window.webkit.messageHandlers.test.postMessage('from the scheme')",
                                     "application/javascript"};
        return Error("test", 1, "no such resource");
    });
    ASSERT_TRUE(loadAndWait(
        R"(<script src="tpc-test://local/lib.js"></script><script src="tpc-test://local/missing.js"></script>
        <script>window.webkit.messageHandlers.test.postMessage('after')</script>)"));
    ASSERT_TRUE(spinUntil([&] { return m_messages.size() == 2; }));
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"from the scheme", "after"}));
}

// The delegate destroys the view from inside the commit callback while a zero-delay timer is still
// pending, so the view must let go of its queued work and the drained loop must run without
// reaching the destroyed view.
TEST_F(ScriptOnlyWebViewTest, ADelegateMayDestroyTheViewFromAnEvent)
{
    class Destroyer : public Weakable, public WebViewDelegate {
    public:
        std::unique_ptr<ScriptOnlyWebView>* view{nullptr};
        void webViewDidCommitLoad(WebView&) override { view->reset(); }
    } destroyer;
    destroyer.view = &m_view;
    m_view->setDelegate(&destroyer);
    m_view->loadHTMLString("<script>setTimeout(() => {}, 0)</script>", std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return !m_view; }));
    drainMainLoop();
}

// The page's script runs in the view's script host: while it spins, the main loop keeps turning; once
// the watchdog has seen no sign of life for a whole time limit, the host is ended (and its CPU with it),
// the page fails and waiting callers are answered.
TEST_F(ScriptOnlyWebViewTest, AScriptThatNeverReturnsFailsThePageWhileTheMainLoopGoesOn)
{
    // The manual clock keeps the watchdog from acting until the test advances time.
    ScopedManualClock clock;
    m_view->loadHTMLString(
        "<script>window.webkit.messageHandlers.test.postMessage('spinning'); while (true) {}</script>",
        url("/runaway.html"));
    // The message is handed over while the script is still in its loop.
    ASSERT_TRUE(spinUntil([&] { return m_messages.size() == 1; }));
    std::optional<ErrorOr<Value>> answer;
    // Queued behind the endless loop, this evaluation stays unanswered until the script is given
    // up on.
    m_view->evaluateJavaScript("1 + 1", [&](ErrorOr<Value> result) { answer.emplace(std::move(result)); });

    bool nextFrame = false;
    // A main-loop timer still fires at 16 ms while the script spins, showing the script does not
    // hold up the main loop.
    auto frame = RunLoop::main().performAfterDelay(16ms, [&] { nextFrame = true; });
    clock.advance(16ms);
    ASSERT_TRUE(spinUntil([&] { return nextFrame; }));
    EXPECT_TRUE(m_view->isLoading());
    EXPECT_FALSE(answer.has_value());
    // Until then the spinning script costs a core, and the measure below sees it.
    EXPECT_TRUE(spinUntil([] { return cpuTimeSpentWhileTheMainLoopWaits(20ms) > 10ms; }));

    // The watchdog also wants a little real time without progress, so time limits pass until it acts.
    ASSERT_TRUE(spinUntil([&] {
        clock.advance(ScriptOnlyWebView::scriptTimeLimit);
        return !m_view->isLoading();
    }));
    // The page commits and then fails with code 2; "finish" never comes.
    EXPECT_EQ(m_log.events, (std::vector<std::string>{"start", "commit", "fail 2"}));
    // Nothing of the page goes on spending CPU: its script host has ended, and no thread of ours spins.
    EXPECT_TRUE(runningScriptHostsForTesting().empty());
    EXPECT_LT(cpuTimeSpentWhileTheMainLoopWaits(20ms), 5ms);
    // The queued evaluation is answered with the same failure, whose user info carries the page's
    // URL.
    ASSERT_TRUE(answer.has_value() && answer->isError());
    EXPECT_EQ(answer->error().domain(), "WKErrorDomain");
    EXPECT_EQ(answer->error().userInfo().valueForKey(URLErrorFailingURLStringKey).stringValue(),
              m_server->url("/runaway.html"));

    // The view takes the next page on a fresh thread.
    m_log.events.clear();
    // The next load starts a new script host, so scripts run again.
    ASSERT_TRUE(loadAndWait("<script>window.webkit.messageHandlers.test.postMessage('next page')</script>"));
    ASSERT_TRUE(spinUntil([&] { return m_messages.size() == 2; }));
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"spinning", "next page"}));
    EXPECT_EQ(m_log.events, (std::vector<std::string>{"start", "commit", "finish"}));
}

// A script host that dies on its own (its engine crashed, or someone killed it) takes the page's scripts
// with it: the page fails as a stopped one does, and the next page gets a host of its own.
TEST_F(ScriptOnlyWebViewTest, AScriptHostThatDiesFailsThePageAndTheNextPageGetsANewOne)
{
    // After one page the view has exactly one host, found by process id.
    ASSERT_TRUE(loadAndWait("<script>window.webkit.messageHandlers.test.postMessage('first')</script>",
                            url("/first.html")));
    auto hosts = runningScriptHostsForTesting();
    ASSERT_EQ(hosts.size(), 1u);
    std::optional<ErrorOr<Value>> answer;
    // The endless script keeps the host busy, so its death must answer a call that is still
    // waiting.
    m_view->evaluateJavaScript("while (true) {}",
                               [&](ErrorOr<Value> result) { answer.emplace(std::move(result)); });
    ASSERT_EQ(kill(hosts[0], SIGKILL), 0);
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->isError());
    EXPECT_EQ(answer->error().domain(), "WKErrorDomain");
    // A host killed from outside fails the page with the same code 2 as a runaway script.
    EXPECT_EQ(m_log.events.back(), "fail 2");

    m_log.events.clear();
    ASSERT_TRUE(loadAndWait("<script>window.webkit.messageHandlers.test.postMessage('next')</script>"));
    ASSERT_TRUE(spinUntil([&] { return m_messages.size() == 2; }));
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"first", "next"}));
    EXPECT_EQ(m_log.events, (std::vector<std::string>{"start", "commit", "finish"}));
    EXPECT_EQ(runningScriptHostsForTesting().size(), 1u);
    // A different process id shows the next page got a new host, not a revived one.
    EXPECT_NE(runningScriptHostsForTesting()[0], hosts[0]);
}

// Reloading a page loaded from a string runs its stored HTML again without asking the server for
// it. The navigation is a Reload, which adds no history entry, so canGoBack stays false.
TEST_F(ScriptOnlyWebViewTest, AReloadRunsTheSameHTMLAgain)
{
    ASSERT_TRUE(loadAndWait("<script>window.webkit.messageHandlers.test.postMessage('run')</script>",
                            url("/inline.html")));
    m_view->evaluateJavaScript("location.reload()");
    ASSERT_TRUE(spinUntil([&] { return m_messages.size() == 2 && !m_view->isLoading(); }));
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"run", "run"}));
    EXPECT_EQ(m_log.navigations.back().navigationType, NavigationType::Reload);
    EXPECT_TRUE(m_server->requestsForPath("/inline.html").empty());
    EXPECT_FALSE(m_view->canGoBack());
}

} // namespace

// Runs the suite every engine shares on this engine, each test using its own ScriptOnlyHarness
// view.
INSTANTIATE_TYPED_TEST_SUITE_P(ScriptOnly, WebViewContractTest, ScriptOnlyHarness);

} // namespace platform
