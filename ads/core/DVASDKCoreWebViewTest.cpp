/*
 * Tests the SDK-core web view through a fixture whose factory hands it a recording platform web
 * view, so each test can play the page's side: navigations, load start, finish and failure, and
 * script messages. The tests drain the main loop after each step so that work posted to the main
 * queue has run before they look. They cover the load states and one-time observers, the capped
 * command queue, the navigation rule, the routing of dmsg messages, app settings and fetches asked
 * for by the page, and the Viewability observer map.
 */
#include "ads/core/DVASDKCoreWebView.h"

#include "ads/core/DVARecordedLog.h"
#include "ads/core/DVARecordingSDKCoreDMSGHandlerDelegate.h"
#include "ads/core/DVASDKCoreTestAdView.h"
#include "ads/foundation/DVAScopedSettings.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAJSON.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVANetwork.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "platform/foundation/ValuesForTesting.h"
#include "platform/net/URLError.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "platform/web/RecordingWebView.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

using State = DVASDKCoreWebView::State;

// Navigations are compared with this exact text, so the http variant tested below counts as
// another page.
const char* const pageURLText = "https://ads.example.test/mads/static/sdk/native/sdk-core-v40.html";

// Counts each notification, so a test can check that an observer is told once per finished load.
class CountingObserver : public DVASDKCoreWebViewObserver {
public:
    void didFinishLoadingSDKCoreInSDKCoreWebView(DVASDKCoreWebView&) override { ++notifications; }
    int notifications{0};
};

using platform::values_for_testing::url;

// Wraps URL text in the action the recording page passes to the core web view's navigation check;
// simulateNavigation returns that check's answer.
platform::NavigationAction navigationTo(std::string_view text)
{
    return platform::NavigationAction{.request = platform::URLRequest(url(text))};
}

class DVASDKCoreWebViewTest : public testing::Test {
protected:
    // The core handler gets its delegate and application before any message is posted, so the
    // recording delegate sees what the handler takes.
    DVASDKCoreWebViewTest()
    {
        m_coreWebView->SDKCoreDMSGHandler().setDelegate(m_delegate);
        m_coreWebView->SDKCoreDMSGHandler().setApplication(m_application);
    }
    ~DVASDKCoreWebViewTest() override
    {
        // Runs whatever the test left posted on the main queue before the core web view is
        // released, and the web view goes before the application it was given.
        platform::drainMainLoop();
        m_coreWebView.reset();
        m_application.reset();
    }

    // Valid only after a refresh: m_page stays null until the factory makes the platform web view.
    platform::RecordingWebView& page() { return *m_page; }

    // Asks for the page, which makes the platform web view.
    void requestLoad()
    {
        // A null observer is ignored; the drain lets whatever the refresh posted run before the
        // test looks at the page.
        m_coreWebView->refreshSDKCoreAndNotifyObserver(nullptr);
        platform::drainMainLoop();
    }

    // Plays the page's side of a successful load of the core page.
    void loadPage()
    {
        requestLoad();
        // The order matters: the navigation is allowed first, the start with the core URL moves
        // the state to 2, and the finish to 3.
        ASSERT_TRUE(page().simulateNavigation(navigationTo(pageURLText)));
        page().simulateStartLoad(url(pageURLText));
        page().simulateFinishLoad();
        platform::drainMainLoop();
    }

    bool postMessage(const std::string& dmsgURL)
    {
        bool taken = page().simulateScriptMessage(DVASDKCoreWebView::kScriptMessageHandlerName, dmsgURL);
        platform::drainMainLoop();
        return taken;
    }

    platform::ScopedManualClock m_clock;
    DVAScopedSettings m_settings;
    std::shared_ptr<DVAApplication> m_application = DVAApplication::create();
    std::shared_ptr<DVARecordingSDKCoreDMSGHandlerDelegate> m_delegate =
        std::make_shared<DVARecordingSDKCoreDMSGHandlerDelegate>();
    // Set by the factory below; the core web view owns the page this points to.
    platform::RecordingWebView* m_page{nullptr};
    std::shared_ptr<DVASDKCoreWebView> m_coreWebView = DVASDKCoreWebView::create(url(pageURLText), [this] {
        auto page = std::make_unique<platform::RecordingWebView>();
        m_page = page.get();
        return page;
    });
};

// One load serves both observers, and each is told of it once.
TEST_F(DVASDKCoreWebViewTest, TwoRefreshesLoadThePageOnceAndTellEachObserverOnce)
{
    auto first = std::make_shared<CountingObserver>();
    auto second = std::make_shared<CountingObserver>();
    m_coreWebView->refreshSDKCoreAndNotifyObserver(first);
    // The second refresh finds the load under way, so it only registers its observer and no second
    // load is asked for.
    m_coreWebView->refreshSDKCoreAndNotifyObserver(second);
    platform::drainMainLoop();
    ASSERT_NE(m_page, nullptr);
    EXPECT_EQ(page().requestLoads().size(), 1u);
    EXPECT_EQ(page().requestLoads()[0].url().absoluteString(), pageURLText);
    // Still 1: the core navigation has not started yet.
    EXPECT_EQ(m_coreWebView->state(), State::LoadRequested);
    EXPECT_EQ(first->notifications + second->notifications, 0);

    EXPECT_TRUE(page().simulateNavigation(navigationTo(pageURLText)));
    page().simulateStartLoad(url(pageURLText));
    // While the core navigation is under way, even the core page itself is refused.
    EXPECT_FALSE(page().simulateNavigation(navigationTo(pageURLText)));
    page().simulateFinishLoad();
    platform::drainMainLoop();
    EXPECT_EQ(m_coreWebView->state(), State::Loaded);
    EXPECT_TRUE(m_coreWebView->hasSDKCoreLoadedAtLeastOnce());
    EXPECT_EQ(first->notifications, 1);
    EXPECT_EQ(second->notifications, 1);

    // Added to a loaded page: told at once, and only once.
    m_coreWebView->addObserverForOneTimeNotification(first);
    platform::drainMainLoop();
    // A second finish tells nobody: the observer was told once when added, and one-time observers
    // are not kept for later loads.
    page().simulateFinishLoad();
    platform::drainMainLoop();
    EXPECT_EQ(first->notifications, 2);
}

TEST_F(DVASDKCoreWebViewTest, CommandsWaitForTheLoadedPageAndAreDroppedWhileItIsFailed)
{
    m_coreWebView->refreshSDKCoreAndNotifyObserver(nullptr);
    platform::drainMainLoop();
    // Queued while the state is 1; it runs only once the page reaches 3.
    m_coreWebView->enqueueJavaScriptCommand("waiting();");
    ASSERT_TRUE(page().simulateNavigation(navigationTo(pageURLText)));
    page().simulateStartLoad(url(pageURLText));
    page().simulateFinishLoad();
    platform::drainMainLoop();
    EXPECT_EQ(page().evaluatedScripts(), std::vector<std::string>{"waiting();"});

    // A refresh from the loaded state starts another load, whose failure naming the page URL moves
    // the state to 4.
    m_coreWebView->refreshSDKCoreAndNotifyObserver(nullptr);
    platform::drainMainLoop();
    page().simulateFailLoad(
        platform::makeURLError(platform::URLErrorCode::CannotConnectToHost, &m_coreWebView->pageURL()));
    EXPECT_EQ(m_coreWebView->state(), State::Failed);
    // Dropped on arrival because the state is 4, so the later successful load does not run it; the
    // page ran only the first command.
    m_coreWebView->enqueueJavaScriptCommand("lost();");
    m_coreWebView->refreshSDKCoreAndNotifyObserver(nullptr);
    platform::drainMainLoop();
    ASSERT_TRUE(page().simulateNavigation(navigationTo(pageURLText)));
    page().simulateStartLoad(url(pageURLText));
    page().simulateFinishLoad();
    platform::drainMainLoop();
    EXPECT_EQ(page().evaluatedScripts(), std::vector<std::string>{"waiting();"});
}

TEST_F(DVASDKCoreWebViewTest, ACorePageRedirectedElsewhereIsNotTrusted)
{
    auto observer = std::make_shared<CountingObserver>();
    m_coreWebView->enqueueJavaScriptCommand("secret();");
    m_coreWebView->refreshSDKCoreAndNotifyObserver(observer);
    platform::drainMainLoop();
    ASSERT_TRUE(page().simulateNavigation(navigationTo(pageURLText)));
    // The load starts from a URL other than the page, so it ends in 4, not 3: the queued command
    // never runs and the observer hears of the failure.
    page().simulateStartLoad(url("https://elsewhere.example.test/sdk-core.html"));
    page().simulateFinishLoad();
    platform::drainMainLoop();
    EXPECT_EQ(m_coreWebView->state(), State::Failed);
    EXPECT_FALSE(m_coreWebView->hasSDKCoreLoadedAtLeastOnce());
    EXPECT_EQ(observer->notifications, 1);
    // A page that never loaded is not listened to, so the ping URL this message names never
    // reaches the delegate.
    postMessage(
        "dmsg://sdk-core/loadSdkConstants?foreground_ping_url=https%3A%2F%2Felsewhere.example.test%2F");
    EXPECT_TRUE(m_delegate->constants.empty());
    EXPECT_TRUE(page().evaluatedScripts().empty());
}

TEST_F(DVASDKCoreWebViewTest, AFailureOfAnotherResourceLeavesThePageLoaded)
{
    loadPage();
    // A cancellation with no URL and a failure naming another page both leave the state at 3; only
    // an error naming the core page URL fails the load.
    page().simulateFailLoad(platform::makeURLError(platform::URLErrorCode::Cancelled, nullptr));
    auto other = url("https://ads.example.test/other.html");
    page().simulateFailLoad(platform::makeURLError(platform::URLErrorCode::CannotConnectToHost, &other));
    EXPECT_EQ(m_coreWebView->state(), State::Loaded);
}

// 51 commands against a cap of 50: command(1) is dropped when the 51st arrives, so the page runs
// command(2) to command(51) in order.
TEST_F(DVASDKCoreWebViewTest, TheQueueKeepsTheNewestFiftyCommands)
{
    for (int index = 1; index <= 51; ++index)
        m_coreWebView->enqueueJavaScriptCommand("command(" + std::to_string(index) + ");");
    loadPage();
    ASSERT_EQ(page().evaluatedScripts().size(), 50u);
    EXPECT_EQ(page().evaluatedScripts().front(), "command(2);");
    EXPECT_EQ(page().evaluatedScripts().back(), "command(51);");
}

// Function calls wait in the same queue as script text, in order and under the same cap, and reach the
// page with their arguments as data, strings that would end a script literal or line included.
TEST_F(DVASDKCoreWebViewTest, FunctionCallsShareTheCommandQueueAndKeepTheirArguments)
{
    // One argument holding quotes, a backslash, the two Unicode line separators, a closing script
    // tag and a newline; it must arrive unchanged, as data.
    const platform::Array arguments{platform::Dictionary{{"adFormat", "\"');\\\u2028\u2029</script>\n"}}};
    // First in the queue, so it is among the entries dropped under the cap.
    m_coreWebView->enqueueJavaScriptFunctionCall("pushedOut", arguments);
    // With these 48, the queue gets 52 entries in all: pushedOut and command(1) go, leaving
    // command(2) to command(48), then the two calls around last();.
    for (int index = 1; index <= 48; ++index)
        m_coreWebView->enqueueJavaScriptCommand("command(" + std::to_string(index) + ");");
    m_coreWebView->enqueueJavaScriptFunctionCall("ZEVA_updateViewability", arguments);
    m_coreWebView->enqueueJavaScriptCommand("last();");
    // An empty argument list is still a call and arrives as an empty array.
    m_coreWebView->enqueueJavaScriptFunctionCall("ZEVA_updateViewability", {});
    loadPage();

    ASSERT_EQ(page().functionCalls().size(), 2u) << "the oldest went under the cap";
    EXPECT_EQ(page().functionCalls()[0].functionPath, "ZEVA_updateViewability");
    EXPECT_EQ(page().functionCalls()[0].arguments, arguments);
    EXPECT_EQ(page().functionCalls()[1].arguments, platform::Array{});
    // Keeps only the two kinds of recorded page call that carry commands, to check they ran in
    // queue order.
    std::vector<std::string> order;
    for (const auto& call : page().calls()) {
        if (call == "evaluateJavaScript" || call == "callScriptFunction")
            order.push_back(call);
    }
    std::vector<std::string> expected(47, "evaluateJavaScript");
    expected.insert(expected.end(), {"callScriptFunction", "evaluateJavaScript", "callScriptFunction"});
    EXPECT_EQ(order, expected);
    EXPECT_EQ(page().evaluatedScripts().front(), "command(2);");

    // A failure naming the page URL moves the state to 4, so the next call is dropped on arrival
    // rather than queued for a later load.
    page().simulateFailLoad(
        platform::makeURLError(platform::URLErrorCode::CannotConnectToHost, &m_coreWebView->pageURL()));
    m_coreWebView->enqueueJavaScriptFunctionCall("lost", arguments);
    platform::drainMainLoop();
    EXPECT_EQ(page().functionCalls().size(), 2u) << "nothing is queued while the page is failed";
}

TEST_F(DVASDKCoreWebViewTest, OnlyTheCorePageIsEverNavigatedTo)
{
    struct Case {
        const char* url;
        bool beforeLoad;
        bool whenLoaded;
    };
    // None of these is allowed, before or after the load: another path, the page over http, a dmsg
    // navigation, and about:blank.
    const Case cases[] = {
        {"https://ads.example.test/elsewhere.html", false, false},
        {"http://ads.example.test/mads/static/sdk/native/sdk-core-v40.html", false, false},
        {"dmsg://sdk-core/unknownMessage?a=1", false, false},
        {"about:blank", false, false},
    };
    requestLoad();
    // Checked in state 1, before the core page's navigation starts.
    for (const auto& testCase : cases)
        EXPECT_EQ(page().simulateNavigation(navigationTo(testCase.url)), testCase.beforeLoad) << testCase.url;
    loadPage();
    // Checked again in state 3.
    for (const auto& testCase : cases)
        EXPECT_EQ(page().simulateNavigation(navigationTo(testCase.url)), testCase.whenLoaded) << testCase.url;
    // A reload of the core page itself is accepted from the loaded state.
    EXPECT_TRUE(page().simulateNavigation(navigationTo(pageURLText)));
}

TEST_F(DVASDKCoreWebViewTest, MessagesAreTakenOnlyFromALoadedPage)
{
    requestLoad();
    // Posted in state 1, so it is dropped: messages count only from a loaded page.
    postMessage("dmsg://sdk-core/loadSdkConstants?early=1");
    EXPECT_TRUE(m_delegate->constants.empty());
    loadPage();
    // Query values are percent-decoded and the case of keys is kept: Mixed=a%2Bb arrives as Mixed
    // = a+b.
    postMessage("dmsg://sdk-core/loadSdkConstants?foreground_ping_enabled=1&Mixed=a%2Bb");
    // The scheme is matched without regard to case, so this result for request 7 is taken.
    postMessage("DMSG://sdk-core/result?request_id=7&result=%7B%7D");
    // Not dmsg text: ignored.
    page().simulateScriptMessage(DVASDKCoreWebView::kScriptMessageHandlerName, 42);
    ASSERT_EQ(m_delegate->constants.size(), 1u);
    EXPECT_EQ(m_delegate->constants[0],
              (platform::Dictionary{{"foreground_ping_enabled", "1"}, {"Mixed", "a+b"}}));
    EXPECT_EQ(m_delegate->results, std::vector<std::string>{"7"});
}

TEST_F(DVASDKCoreWebViewTest, FetchedAppSettingsWithStatusOneJoinTheConfigurationAtServerPriority)
{
    DVARecordedLog log;
    // Caps app settings answers at 200 bytes, which the padded case goes past.
    DVASetSettingsObject("dvas:max_response_size", 200);
    loadPage();
    // Set at publisher priority, so the app_id in the last fetched answer cannot replace it.
    m_application->configuration()->setObjectForKeyPriority("pub-app", "app_id",
                                                            DVAConfiguration::kDVAPublisherPriority);
    struct Case {
        std::string query;
        bool stored;
    };
    // Only the last answer is kept: isSuccessful true, no error message, JSON with status 1, UTF-8
    // and within the cap.
    const Case cases[] = {
        {"isSuccessful=false&appSettingsJson=%7B%22status%22%3A1%2C%22a%22%3A1%7D", false},
        {"isSuccessful=true&errorMessage=down&appSettingsJson=%7B%22status%22%3A1%2C%22a%22%3A1%7D", false},
        {"isSuccessful=true&appSettingsJson=%7B%22status%22%3A0%2C%22a%22%3A1%7D", false},
        {"isSuccessful=true&appSettingsJson=not%20json", false},
        // "é" in Latin-1: not UTF-8, so the message arrives without its answer.
        {"isSuccessful=true&appSettingsJson=%7B%22status%22%3A1%2C%22a%22%3A%22caf%E9%22%7D", false},
        // Larger than the 200 bytes this test allows.
        {"isSuccessful=true&appSettingsJson=%7B%22status%22%3A1%2C%22a%22%3A1%2C%22pad%22%3A%22" +
             std::string(200, 'x') + "%22%7D",
         false},
        {"isSuccessful=true&appSettingsJson=%7B%22status%22%3A1%2C%22a%22%3A1%2C%22app_id%22%3A%22x%22%7D",
         true},
    };
    // The cases run in order against one configuration, so key "a" stays absent until the last
    // case stores it.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.query);
        std::string before = log.text();
        postMessage("dmsg://sdk-core/appSettingsFetched?" + testCase.query);
        auto configuration = m_application->configuration();
        EXPECT_EQ(configuration->objectForKeyedSubscript("a").has_value(), testCase.stored);
        // An answer that is not kept is never dropped without a word.
        EXPECT_EQ(log.text().size() > before.size(), !testCase.stored) << log.text();
    }
    std::string written = log.text();
    EXPECT_NE(written.find("more than the 200 allowed"), std::string::npos) << written;
    auto configuration = m_application->configuration();
    // status decides whether an answer is kept but is not stored, while a kept answer marks the
    // configuration refreshed at the clock's wall time.
    EXPECT_FALSE(configuration->objectForKeyedSubscript("status"));
    EXPECT_EQ(configuration->objectForKeyedSubscript("app_config_refreshed_since_app_start"),
              platform::Value(true));
    EXPECT_EQ(configuration->objectForKeyedSubscript("app_config_last_refresh_timestamp"),
              platform::Value(platform::Date{m_clock.wallTimeSeconds()}));
    // Settings fetched at 500 never replace what the publisher set at 999.
    EXPECT_EQ(configuration->objectForKeyedSubscript("app_id"), platform::Value("pub-app"));
}

TEST_F(DVASDKCoreWebViewTest, AFetchForThePageSendsItsBodyAndHeadersAndAnswersWithTheResponse)
{
    // A local server with three fixtures: an answer with a header and body, a 404, and a request
    // that never answers.
    auto server = adserver::AdServer::start({});
    ASSERT_FALSE(server.isError());
    (*server)->addFixture("/settings",
                          adserver::Fixture{.headers = {{"X-Answer", "yes"}}, .body = "settings body"});
    (*server)->addFixture("/gone", adserver::Fixture{.status = 404});
    (*server)->addFixture("/hang", adserver::Fixture{.failure = adserver::FixtureFailure::Hang});
    loadPage();
    // Builds the page's request as compact JSON and posts it, percent-escaped, as the http_request
    // value; one header entry has no value.
    auto fetch = [&](const char* requestID, const char* path) {
        platform::Dictionary request{
            {"http_request_id", requestID},
            {"url", (*server)->url(path)},
            {"post_body", "a=1"},
            {"content_type", "application/x-www-form-urlencoded"},
            {"headers", platform::Array{platform::Dictionary{{"key", "X-Page"}, {"value", "core"}},
                                        platform::Dictionary{{"key", "X-Half"}}}}};
        auto json = DVAJSONStringFromObject(request, platform::JsonStyle::Compact);
        postMessage("dmsg://sdk-core/fetchHttpRequest?http_request=" + DVAPercentEscapedString(*json));
    };
    fetch("ok-1", "/settings");
    fetch("gone-1", "/gone");
    // The same ID again while the first fetch runs: ignored.
    fetch("slow-1", "/hang");
    fetch("slow-1", "/settings");
    // Waits until the two answered fetches have replied and the hanging one has reached the
    // server; the extra 20 ms then shows no third reply follows.
    ASSERT_TRUE(platform::spinUntil([&] {
        return page().evaluatedScripts().size() == 2 && (*server)->requestsForPath("/hang").size() == 1;
    }));
    platform::spinFor(std::chrono::milliseconds(20));
    ASSERT_EQ(page().evaluatedScripts().size(), 2u);

    // One request to /settings: the duplicate slow-1 never went out.
    auto sent = (*server)->requestsForPath("/settings");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].body, "a=1");
    EXPECT_EQ(sent[0].header("X-Page"), "core");
    // A header entry without a value is not sent.
    EXPECT_FALSE(sent[0].header("X-Half"));
    // The user agent the SDK learned from its web view's navigation goes with its own requests.
    EXPECT_EQ(DVANetwork::sharedInstance().userAgentString(), page().userAgent());
    EXPECT_EQ(sent[0].header("User-Agent"), page().userAgent());

    // Finds the reply script for one request ID: the page's ZEVA_ReceiveMessage call, whose last
    // character, the closing parenthesis, is cut off before the JSON is decoded.
    auto replyFor = [&](std::string_view requestID) -> platform::Dictionary {
        for (const auto& script : page().evaluatedScripts()) {
            std::string_view prefix = "ZEVA_ReceiveMessage('fetchHttpRequestCompleted', ";
            if (!script.starts_with(prefix) || script.find(requestID) == std::string::npos)
                continue;
            auto json = std::string_view(script).substr(prefix.size());
            json.remove_suffix(1);
            auto decoded = dva_decodedJSONObject(json);
            if (!decoded.isError() && decoded->asDictionary())
                return *decoded->asDictionary();
        }
        return {};
    };
    auto success = replyFor("ok-1");
    // success is the text "true", not a JSON boolean.
    EXPECT_EQ(success.valueForKey("success"), platform::Value("true"));
    auto response = success.valueForKey("response");
    ASSERT_TRUE(response.isDictionary());
    EXPECT_EQ(response.asDictionary()->valueForKey("response_code").integerValue(), 200);
    EXPECT_EQ(response.asDictionary()->valueForKey("body"), platform::Value("settings body"));
    EXPECT_NE(platform::Value(response.asDictionary()->valueForKey("headers")).description().find("X-Answer"),
              std::string::npos);
    // A 404 is a failure with a reason, but it still passes on its response code.
    auto failure = replyFor("gone-1");
    EXPECT_EQ(failure.valueForKey("success"), platform::Value("false"));
    EXPECT_EQ(failure.valueForKey("response").asDictionary()->valueForKey("response_code").integerValue(),
              404);
    EXPECT_FALSE(failure.valueForKey("reason").stringValue().empty());
}

// The reply is JSON for the page, so a body that is not UTF-8 cannot travel in it, and a body larger than
// the SDK keeps is not read: either way the page hears which of its requests failed, and why.
TEST_F(DVASDKCoreWebViewTest, AFetchWhoseAnswerCannotBePassedOnFailsWithItsRequestID)
{
    DVARecordedLog log;
    // Caps bodies at 1000 bytes, so the 5000-byte body is not read.
    DVASetSettingsObject("dvas:max_response_size", 1000);
    auto server = adserver::AdServer::start({});
    ASSERT_FALSE(server.isError());
    (*server)->addFixture("/latin1", adserver::Fixture{.body = "caf\xe9"});
    (*server)->addFixture("/huge", adserver::Fixture{.body = std::string(5000, 'x')});
    loadPage();
    // Each request ID is "id" plus its path, so the two replies can be told apart.
    for (const char* path : {"/latin1", "/huge"}) {
        auto json =
            DVAJSONStringFromObject(platform::Dictionary{{"http_request_id", std::string("id") + path},
                                                         {"url", (*server)->url(path)}},
                                    platform::JsonStyle::Compact);
        postMessage("dmsg://sdk-core/fetchHttpRequest?http_request=" + DVAPercentEscapedString(*json));
    }
    // Both fetches answer, each with one reply script.
    ASSERT_TRUE(platform::spinUntil([&] { return page().evaluatedScripts().size() == 2; }));
    struct Expected {
        const char* requestID;
        const char* reason;
    };
    for (const Expected& expected :
         {Expected{"id/latin1", "not UTF-8"}, Expected{"id/huge", "larger than the 1000 bytes allowed"}}) {
        SCOPED_TRACE(expected.requestID);
        std::optional<platform::Dictionary> reply;
        // Every reply must be a well-formed ZEVA_ReceiveMessage call; the one whose response
        // carries the expected request ID is kept.
        for (const auto& script : page().evaluatedScripts()) {
            std::string_view prefix = "ZEVA_ReceiveMessage('fetchHttpRequestCompleted', ";
            ASSERT_TRUE(script.starts_with(prefix)) << script;
            auto decoded = dva_decodedJSONObject(
                std::string_view(script).substr(prefix.size(), script.size() - prefix.size() - 1));
            ASSERT_FALSE(decoded.isError()) << script;
            auto response = decoded->asDictionary()->valueForKey("response");
            if (response.asDictionary() &&
                response.asDictionary()->valueForKey("http_request_id").stringValue() == expected.requestID)
                reply = *decoded->asDictionary();
        }
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->valueForKey("success"), platform::Value("false"));
        EXPECT_NE(reply->valueForKey("reason").stringValue().find(expected.reason), std::string::npos)
            << reply->valueForKey("reason").stringValue();
        // The refusal is also logged under its request ID.
        EXPECT_NE(log.text().find(expected.requestID), std::string::npos) << log.text();
    }
}

TEST_F(DVASDKCoreWebViewTest, AFetchForThePageRefusesURLsThatAreNotHttp)
{
    loadPage();
    auto request = [](std::string_view target) {
        auto json = DVAJSONStringFromObject(
            platform::Dictionary{{"http_request_id", "f1"}, {"url", std::string(target)}},
            platform::JsonStyle::Compact);
        return "dmsg://sdk-core/fetchHttpRequest?http_request=" + DVAPercentEscapedString(*json);
    };
    // A file URL is refused without any fetch; the refusal quotes the URL and echoes the request
    // ID f1.
    postMessage(request("file:///etc/passwd"));
    // JSON that does not parse has no request ID to echo, so its reply names an empty one.
    postMessage("dmsg://sdk-core/fetchHttpRequest?http_request=%7Bbroken");
    // Both refusals are already on the page once each post has drained the main loop.
    ASSERT_EQ(page().evaluatedScripts().size(), 2u);
    const std::string& refusal = page().evaluatedScripts()[0];
    EXPECT_TRUE(refusal.starts_with("ZEVA_ReceiveMessage('fetchHttpRequestCompleted', {")) << refusal;
    EXPECT_NE(refusal.find(R"("success":"false")"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("Invalid URL (file:///etc/passwd) requested for fetching"), std::string::npos)
        << refusal;
    EXPECT_NE(refusal.find(R"("http_request_id":"f1")"), std::string::npos) << refusal;
    EXPECT_NE(page().evaluatedScripts()[1].find(R"("http_request_id":"")"), std::string::npos);
}

// Knows one message name and counts what it took.
class CountingViewabilityHandler final : public DVADMSGHandler {
public:
    // Registers its one action under a message name; the action counts only messages that arrive
    // with an ad view.
    CountingViewabilityHandler()
    {
        m_table.emplace("viewabilityEvent",
                        [](DVADMSGHandler& handler, DVADMSGAdView* adView, const platform::Dictionary&) {
                            auto& self = static_cast<CountingViewabilityHandler&>(handler);
                            self.taken += adView ? 1 : 0;
                        });
    }
    int taken{0};

protected:
    // Hands the base handler its one-entry table.
    const ActionTable* actionBlockDictionary() const override { return &m_table; }

private:
    ActionTable m_table;
};

TEST_F(DVASDKCoreWebViewTest, MessagesGoToTheCoreHandlerThenViewabilityThenTheAdViewDelegate)
{
    auto viewability = std::make_shared<CountingViewabilityHandler>();
    m_coreWebView->setViewabilityDMSGHandler(viewability);
    // The registered maker is the test one; clearing its record leaves only this test's
    // navigations in it.
    auto maker = std::static_pointer_cast<DVASDKCoreTestAdViewMaker>(DVARegisteredSDKCoreAdViewMaker());
    maker->navigationsLeftToTheDelegate.clear();
    loadPage();
    // Taken by the core handler, so it goes no further.
    postMessage("dmsg://sdk-core/loadSdkConstants?a=1");
    // Unknown to the core handler, so the Viewability handler takes it.
    postMessage("dmsg://sdk-core/viewabilityEvent?id=3");
    // Neither handler knows unknownMessage, so it reaches the ad view delegate, and the navigation
    // itself is refused.
    EXPECT_FALSE(page().simulateNavigation(navigationTo("dmsg://sdk-core/unknownMessage?b=2")));
    EXPECT_EQ(m_delegate->constants.size(), 1u);
    EXPECT_EQ(viewability->taken, 1);
    EXPECT_EQ(maker->navigationsLeftToTheDelegate,
              std::vector<std::string>{"dmsg://sdk-core/unknownMessage?b=2"});
}

// Records each visibility change and each receiver passed when monitoring stops.
class RecordingViewabilityObserver : public DVAAdViewViewabilityMonitoring {
public:
    void viewabilityVisibilityChanged(bool visible) override { changes.push_back(visible); }
    bool viewabilityMonitoringStarted(uint64_t) override { return true; }
    void viewabilityMonitoringDidStop(uint64_t receiver) override { stoppedReceivers.push_back(receiver); }
    std::vector<bool> changes;
    std::vector<uint64_t> stoppedReceivers;
};

TEST_F(DVASDKCoreWebViewTest, ViewabilityObserversAreToldUntilUntrackedOrCleared)
{
    auto first = std::make_shared<RecordingViewabilityObserver>();
    auto second = std::make_shared<RecordingViewabilityObserver>();
    auto intruder = std::make_shared<RecordingViewabilityObserver>();
    // ID 1 gets its observer here; the intruder's later entry for the same ID is ignored.
    m_coreWebView->setViewabilityObserverForViewabilityID(first, 1);
    m_coreWebView->setViewabilityObserverForViewabilityID(intruder, 1);
    m_coreWebView->setViewabilityObserverForViewabilityID(second, 2);
    EXPECT_TRUE(m_coreWebView->isViewabilityRunning());

    // Visibility for ID 1 reaches only the observer registered first.
    m_coreWebView->viewabilityDMSGHandlerDidReceiveVisibilityNotificationForViewabilityID(true, 1);
    EXPECT_TRUE(first->changes.empty()) << "observers hear on the main queue";
    platform::drainMainLoop();
    EXPECT_EQ(first->changes, std::vector<bool>{true});
    EXPECT_TRUE(intruder->changes.empty()) << "a live entry is never replaced";

    // Removing forgets the observer but the ID still runs; untracking an ID without one ends it.
    m_coreWebView->removeViewabilityObserverForViewabilityID(1);
    m_coreWebView->viewabilityDMSGHandlerDidReceiveUntrackNotificationForViewabilityID(1);
    platform::drainMainLoop();
    // first was removed before the untrack, so it hears no stop.
    EXPECT_TRUE(first->stoppedReceivers.empty());
    EXPECT_TRUE(m_coreWebView->isViewabilityRunning());

    m_coreWebView->clearAllViewabilityInstances();
    EXPECT_EQ(second->stoppedReceivers, std::vector<uint64_t>{1})
        << "told at once, on the calling thread, as the core page's receiver";
    // Clearing also forgets the running IDs, so no Viewability runs any more.
    EXPECT_FALSE(m_coreWebView->isViewabilityRunning());
}

} // namespace
} // namespace ads
