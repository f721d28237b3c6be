#pragma once

// The tests' road to our own core page: the loopback ad server serves it (or its test variant, which
// records every call the SDK makes and sends any message it is told to), a controller of the tests'
// own loads it in the script-only engine, and settings and caches live in folders of the test's own.
// Time is a manual clock that moves a millisecond whenever the test waits, so the page's own timers
// run and the SDK's time-outs pass only when a test moves the clock on. Main thread only.

#include "ads/core/DVASDKCoreController.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/ScopedEnvironmentForTesting.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace ads {

class DVASDKCorePageTest : public testing::Test {
protected:
    static inline const std::filesystem::path fixturesFolder = TPC_ADSERVER_FIXTURES;
    // What the constants request carries.
    static inline const platform::Dictionary kPlainRequestParameters{{"js", "test-sdk-1"}, {"adtest", "on"}};

    struct PageCall {
        std::string name;
        platform::Array arguments;
    };

    DVASDKCorePageTest()
        : m_root(std::filesystem::temp_directory_path() / ("dva-core-" + std::to_string(::getpid()))),
          m_environment({{"XDG_CACHE_HOME", (m_root / "cache").string()}})
    {
    }
    ~DVASDKCorePageTest() override
    {
        m_controller.reset();
        platform::drainMainLoop();
        m_server.reset();
        m_application.reset();
        std::filesystem::remove_all(m_root);
    }

    static std::string corePage()
    {
        std::ifstream file(fixturesFolder / "mads/static/sdk/native/sdk-core-v40.html");
        std::stringstream html;
        html << file.rdbuf();
        return html.str();
    }

    // The test variant, silent for the functions named.
    static std::string testVariantPage(const std::vector<std::string>& silent = {})
    {
        platform::Array names(silent.begin(), silent.end());
        auto json = platform::toJson(platform::Dictionary{{"silent", names}});
        auto page = corePage();
        page.insert(page.find("<script>"), "<script>window.ZEVA_TEST = " + json + ";</script>\n");
        return page;
    }

    // Serves the fixtures folder (with `page` in place of the core page when given) and makes the
    // controller, which is not registered anywhere.
    void start(std::optional<std::string> page = std::nullopt)
    {
        auto started = adserver::AdServer::start({.fixturesFolder = fixturesFolder});
        ASSERT_FALSE(started.isError());
        m_server = started.releaseValue();
        if (page)
            m_server->addFixture(DVASDKCoreController::kSDKCorePagePath, adserver::Fixture{.body = *page});
        auto adServer = DVAAdServer::parse(m_server->baseURL() + "/");
        ASSERT_FALSE(adServer.isError());
        auto pageURL = DVASDKCoreController::SDKCorePageURLOnServer(*adServer);
        ASSERT_FALSE(pageURL.isError());
        m_controller =
            DVASDKCoreController::create({.pageURL = *pageURL,
                                          .plainRequestParameters = [] { return kPlainRequestParameters; },
                                          .sdkVersion = "test-sdk-1",
                                          .application = m_application,
                                          .randomIntegerBelow = m_randomIntegerBelow});
    }

    bool spinUntil(const std::function<bool()>& condition)
    {
        return platform::spinUntil([&] {
            m_clock.advance(std::chrono::milliseconds(1));
            return condition();
        });
    }

    // Moves the clock on once the page's script has finished what it was doing: the engine's watchdog
    // stops a script it finds running across its whole time limit, and a jump of the clock gives a
    // script that has only just answered no real time to finish.
    void advanceClock(std::chrono::milliseconds duration)
    {
        platform::spinFor(std::chrono::milliseconds(5));
        m_clock.advance(duration);
    }

    size_t pageLoads() const
    {
        return m_server->requestsForPath(DVASDKCoreController::kSDKCorePagePath).size();
    }

    // Loads the page by running an empty command through it.
    void loadPage()
    {
        // Set on the controller's queue, read here.
        std::atomic<bool> ran = false;
        m_controller->executeJavaScriptFromBlockWhenReadyWithCompletionBlock(
            [&](const std::string&) -> std::optional<std::string> {
                ran = true;
                return std::nullopt;
            },
            nullptr);
        ASSERT_TRUE(spinUntil([&] { return ran.load(); }));
    }

    // Runs a script in the loaded page and gives its JSON-text result decoded.
    platform::Value evaluate(const std::string& script)
    {
        std::optional<platform::Value> result;
        auto* webView = m_controller->activeSDKCoreWebView()->webView();
        if (!webView)
            return {};
        webView->evaluateJavaScript("JSON.stringify(" + script + ")",
                                    [&](platform::ErrorOr<platform::Value> value) {
                                        result = value.isError() ? platform::Value() : *value;
                                    });
        if (!spinUntil([&] { return result.has_value(); }))
            return {};
        auto decoded = platform::parseJson(result->stringValue());
        return decoded.isError() ? platform::Value() : *decoded;
    }

    // What the page was called with so far (test variant only).
    std::vector<PageCall> pageCalls()
    {
        std::vector<PageCall> calls;
        auto recorded = evaluate("ZEVA_TEST.calls");
        if (!recorded.isArray())
            return calls;
        for (const auto& call : *recorded.asArray()) {
            const auto& entry = *call.asDictionary();
            calls.push_back(
                {entry.valueForKey("name").stringValue(), *entry.valueForKey("arguments").asArray()});
        }
        return calls;
    }

    std::vector<std::string> pageCallNames()
    {
        std::vector<std::string> names;
        for (const auto& call : pageCalls())
            names.push_back(call.name);
        return names;
    }

    // The arguments of the page's last call of `name`, once it has been called `count` times (test variant
    // only); empty when it was not.
    platform::Dictionary pageCallArguments(const std::string& name, std::size_t count)
    {
        std::vector<PageCall> calls;
        EXPECT_TRUE(spinUntil([&] {
            calls = pageCalls();
            std::erase_if(calls, [&](const PageCall& call) { return call.name != name; });
            return calls.size() == count;
        })) << name;
        if (calls.size() != count || calls.back().arguments.empty() ||
            !calls.back().arguments[0].asDictionary())
            return {};
        return *calls.back().arguments[0].asDictionary();
    }

    // Answers a call the page left to the test (test variant only), as the page answers it.
    void answerPageCall(const platform::Dictionary& call, const platform::Dictionary& result)
    {
        sendFromPage("result", {{"request_id", call.valueForKey("request_id").stringValue()},
                                {"result", platform::toJson(result)}});
    }

    // Has the page send a dmsg message (test variant only).
    void sendFromPage(const std::string& name, const platform::Dictionary& parameters)
    {
        evaluate("ZEVA_TEST.send(" + platform::toJson(platform::Value(name)) + ", " +
                 platform::toJson(parameters) + ")");
        platform::drainMainLoop();
    }

    std::filesystem::path m_root;
    // Restored last: the controller's web views, which the registrations may keep until they go, start
    // their script hosts with this environment, and a change to it while they do is a race.
    platform::ScopedEnvironment m_environment;
    DVAScopedRegistrations m_registrations;
    platform::ScopedManualClock m_clock;
    DVAScopedSettings m_settings;
    std::shared_ptr<DVAApplication> m_application = DVAApplication::create();
    std::unique_ptr<adserver::AdServer> m_server;
    // The controller's draws, when a test sets them before start().
    DVARandomIntegerBelow m_randomIntegerBelow;
    std::shared_ptr<DVASDKCoreController> m_controller;
};

} // namespace ads
