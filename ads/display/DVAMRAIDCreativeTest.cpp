// An MRAID creative from the loopback ad server, in an ad view over the script-only engine (real
// JavaScriptCore): it loads "mraid.js" by a relative address and must get the SDK's own banner
// implementation, hear "ready", and have every refused action answered with its MRAID error.

#include "ads/core/DVAMRAIDInterceptor.h"
#include "ads/core/DVAScopedCoreRegistration.h"
#include "ads/display/DVAAdView.h"
#include "ads/display/DVAAdViewDelegate.h"
#include "ads/display/DVADisplayTestSupport.h"
#include "ads/display/DVARecordingOpener.h"
#include "platform/web/ScriptOnlyWebView.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ads {
namespace {

// Plays the slot's side of an MRAID creative as the slot does it: it answers the creative's load with
// "ready" and passes each MRAID error on to the page, and records the rest.
class MRAIDSlot final : public DVARecordingDMSGSlot<DVAOpenerSlot> {
public:
    // The slot reports a valid ad with no load time, statistics or parent slot, and its click and
    // leave hooks do nothing, so only the two MRAID callbacks below shape what the page hears.
    DVASlotState state() const override { return DVASlotState::ValidAd; }
    uint64_t timeLastLoaded() const override { return 0; }
    void pingClickURLs() override {}
    void adWillLeaveApplication() override {}
    void willLeaveAppDueToClick() override {}
    std::shared_ptr<DVAStatisticDictionary> adStatistics() const override { return nullptr; }
    std::shared_ptr<DVASlot> slot() const override { return nullptr; }
    // Records the call through the base class first, which is what the first test's check of
    // `calls` counts, then posts "onReadyEventReceived" to the page; the creative's "ready" log
    // line waits on that notification.
    void MRAIDAdDidLoad() override
    {
        DVARecordingDMSGSlot::MRAIDAdDidLoad();
        adView->postJSNotificationUserInfo("onReadyEventReceived", platform::Dictionary{{"js", "test"}});
    }
    // Records the error, then forwards its message and action to the page as "onError"; the tests
    // expect this to reach the creative's log as "error <action>: <message>".
    void handleErrorAction(const std::string& message, const std::string& action) override
    {
        DVARecordingDMSGSlot::handleErrorAction(message, action);
        adView->postJSNotificationUserInfo("onError",
                                           platform::Dictionary{{"message", message}, {"action", action}});
    }

    // Set by SetUp to the fixture's ad view before any page loads; both callbacks above post
    // through it.
    DVAAdView* adView{nullptr};
};

class DVAMRAIDCreativeTest : public testing::Test {
protected:
    // Order matters: the server must be up before a load can name its address, and the slot,
    // opener and delegate are wired to the view before any test loads a page, so the first MRAID
    // callback already finds them. The factory ignores the configured class key and always builds
    // a ScriptOnlyWebView from the settings it is given.
    void SetUp() override
    {
        auto server = adserver::AdServer::start({.fixturesFolder = TPC_ADSERVER_FIXTURES});
        ASSERT_FALSE(server.isError());
        m_server = std::move(server.value());
        DVAWebViewConfiguration configuration;
        configuration.setWebViewClassKey(std::string(DVAWebViewConfiguration::kWebKitClassKey));
        m_adView = DVAAdView::create(
            {0, 0, 320, 50}, configuration, [](const platform::WebViewConfiguration& settings) {
                return std::unique_ptr<platform::WebView>(new platform::ScriptOnlyWebView(settings));
            });
        ASSERT_TRUE(m_adView);
        m_slot.adView = m_adView.get();
        m_slot.ownAdView = &m_adView->DMSGAdView();
        m_opener->setSlot(&m_slot);
        m_opener->setAdView(m_adView.get());
        m_adView->setDelegate(&m_delegate);
    }
    void TearDown() override
    {
        // The view goes first and the loop is drained after, so any work it queued while being
        // torn down runs while the slot, delegate and server still exist.
        m_adView.reset();
        platform::drainMainLoop();
    }

    void load(const std::string& path)
    {
        m_adView->loadRequest(platform::URLRequest(platform::URL::parse(m_server->url(path)).value()));
    }
    // Spins the main loop until the engine answers; a script error gives an empty Value, as does a
    // timeout, which also fails the current test through EXPECT_TRUE.
    platform::Value evaluate(const std::string& expression)
    {
        std::optional<platform::Value> answer;
        m_adView->webView().webView().evaluateJavaScript(
            expression, [&](platform::ErrorOr<platform::Value> result) {
                answer = result.isError() ? platform::Value() : result.value();
            });
        EXPECT_TRUE(platform::spinUntil([&] { return answer.has_value(); }));
        return answer.value_or(platform::Value());
    }
    // Whether the page's expression comes to have the value (the SDK's events reach it later).
    bool becomes(const std::string& expression, const std::string& value)
    {
        // Re-evaluates on every spin for up to ten seconds and compares string forms, so a number
        // or boolean result is matched through its text.
        return platform::spinUntil([&] { return evaluate(expression).stringValue() == value; },
                                   std::chrono::seconds(10));
    }
    // The creative's own log of what it heard.
    std::vector<std::string> log()
    {
        // A page that has not yet defined `dvaLog`, or an evaluation that failed, gives no array
        // and so an empty list.
        auto answer = std::optional<platform::Value>(evaluate("dvaLog"));
        std::vector<std::string> lines;
        if (const auto* array = answer ? answer->asArray() : nullptr) {
            for (const auto& line : *array)
                lines.push_back(line.stringValue());
        }
        return lines;
    }
    bool logEndsWith(const std::string& line)
    {
        // Only the last line counts, so each action in the tests is followed by a wait for its own
        // line before the next one runs.
        return platform::spinUntil(
            [&] {
                auto lines = log();
                return !lines.empty() && lines.back() == line;
            },
            std::chrono::seconds(10));
    }
    // Fire and forget: no result is awaited, so every call here is followed by a wait on the
    // page's log or on the opener.
    void run(const std::string& script) { m_adView->webView().webView().evaluateJavaScript(script); }

    // The scoped objects are declared first, so they are built before and destroyed after every
    // member below.
    DVAScopedSettings m_settings;
    DVAScopedCoreRegistration m_coreRegistration;
    std::unique_ptr<adserver::AdServer> m_server;
    std::vector<std::string> m_opened;
    MRAIDSlot m_slot;
    // `m_opened` is declared above so it exists when the opener takes a reference to it. The raw
    // pointer stays usable because `m_delegate`, built next, owns the opener for the fixture's
    // life.
    DVARecordingOpener* m_opener = new DVARecordingOpener(m_opened);
    DVAAdViewDelegate m_delegate{std::unique_ptr<DVAOpener>(m_opener)};
    std::unique_ptr<DVAAdView> m_adView;
};

TEST_F(DVAMRAIDCreativeTest, ARelativeMRAIDScriptGetsTheBannerImplementationAndItsActionsAnswer)
{
    load("/mraid/banner.html");
    ASSERT_TRUE(logEndsWith("ready default inline 2.0"))
        << testing::PrintToString(log()) << testing::PrintToString(log());
    // Exactly one slot callback, the load, has happened by the time "ready" is logged.
    EXPECT_EQ(m_slot.calls, std::vector<std::string>{"MRAIDAdDidLoad"});

    // Before the user's touch, expanding and resizing are refused; pictures and calendars always are.
    run("mraid.expand()");
    EXPECT_TRUE(logEndsWith(std::string("error expand: ") + DVADMSGOpener::kExpandBeforeInteractionMessage));
    run("resizeAd()");
    EXPECT_TRUE(logEndsWith(std::string("error resize: ") + DVADMSGOpener::kResizeBeforeInteractionMessage));
    run("mraid.storePicture('https://landing.example.test/p.png')");
    EXPECT_TRUE(
        logEndsWith(std::string("error storePicture: ") + DVADMSGOpener::kStorePictureRefusalMessage));
    run("mraid.createCalendarEvent({description: 'class', start: '2026-12-24T10:00:00Z'})");
    EXPECT_TRUE(
        logEndsWith(std::string("error createCalendarEvent: ") + DVADMSGOpener::kCalendarRefusalMessage));
    // None of the refused actions reached the opener.
    EXPECT_TRUE(m_opened.empty());

    // After a touch the expand goes to the opener; once expanded, close brings the ad back to default.
    m_adView->setTouched(true);
    run("mraid.expand()");
    ASSERT_TRUE(platform::spinUntil([&] { return !m_opened.empty(); }));
    EXPECT_EQ(m_opened, std::vector<std::string>{"expand 30 0"});
    // The test plays the container here, posting the expanded state by hand; only from that state
    // does close bring the ad back to "default".
    m_adView->postJSNotificationUserInfo("onStateChanged", platform::Dictionary{{"state", "expanded"}});
    EXPECT_TRUE(logEndsWith("stateChange expanded"));
    run("mraid.close()");
    EXPECT_TRUE(logEndsWith("stateChange default"));
}

TEST_F(DVAMRAIDCreativeTest, TheCreativeKeepsTheImplementationAndHearsTheSDKsEvents)
{
    load("/mraid/banner.html");
    ASSERT_TRUE(logEndsWith("ready default inline 2.0"));
    // Both the window property and a global `var` are overwritten, yet the log must show the SDK's
    // state and a real `expand`, so neither assignment replaces the implementation.
    run("window.mraid = {getState: function () { return 'forged'; }}; var mraid = null;"
        "dvaLog.push('kept ' + window.mraid.getState() + ' ' + typeof mraid.expand)");
    EXPECT_TRUE(logEndsWith("kept default function"));

    // The visible flag arrives as the string "1" and must still read as true.
    m_adView->postJSNotificationUserInfo("onAdVisibilityChanged", platform::Dictionary{{"visible", "1"}});
    EXPECT_TRUE(logEndsWith("viewableChange true"));
    m_adView->postJSNotificationUserInfo(
        "onSizeChanged", platform::Dictionary{{"x", 0}, {"y", 10}, {"width", 320}, {"height", 50}});
    EXPECT_TRUE(logEndsWith("sizeChange 320x50"));
    // A size the SDK never sends (negative, not a number) changes nothing.
    m_adView->postJSNotificationUserInfo(
        "onSizeChanged", platform::Dictionary{{"x", 0}, {"y", 0}, {"width", -5}, {"height", "tall"}});
    m_adView->postJSNotificationUserInfo(
        "onScreenInfoChanged",
        platform::Dictionary{{"width", 375}, {"height", 667}, {"maxSizeWidth", 375}, {"maxSizeHeight", 647}});
    m_adView->postJSNotificationUserInfo(
        "onDeviceFeaturesReceived",
        platform::Dictionary{
            {"sms", 1}, {"tel", 0}, {"calendar", 0}, {"storePicture", 0}, {"inlineVideo", 1}});
    // Polls because the notifications reach the page later. The expected position is the earlier
    // valid one, the screen and maximum sizes come from the screen info, sms reads true from 1 and
    // calendar false from 0, and viewable is still true from the visibility notification.
    EXPECT_TRUE(becomes(
        "[JSON.stringify(mraid.getCurrentPosition()), JSON.stringify(mraid.getScreenSize()),"
        " JSON.stringify(mraid.getMaxSize()), mraid.supports('sms'), mraid.supports('calendar'),"
        " mraid.isViewable()].join(' ')",
        R"({"x":0,"y":10,"width":320,"height":50} {"width":375,"height":667} {"width":375,"height":647})"
        " true false true"));
}

TEST_F(DVAMRAIDCreativeTest, AnInterstitialSlotsPageGetsTheInterstitialImplementation)
{
    // Set before the load, so the page's first request already gets the interstitial
    // implementation.
    m_slot.interstitial = true;
    load("/mraid/interstitial.html");
    ASSERT_TRUE(logEndsWith("ready default interstitial")) << testing::PrintToString(log());
    run("mraid.expand()");
    EXPECT_TRUE(logEndsWith("error expand: An ad can only expand from its default or resized state."));
    run("mraid.close()");
    // An interstitial's close hides it, where a banner's close returned it to "default".
    EXPECT_TRUE(logEndsWith("stateChange hidden"));
}

TEST_F(DVAMRAIDCreativeTest, WithRedirectionOffThePageHasNoMRAID)
{
    DVAMRAIDInterceptor::sharedInstance().setEnabled(false);
    load("/mraid/banner.html");
    // The result is kept and the interceptor reset before the expectation, so a failure here
    // cannot leave redirection off for the tests that run after it.
    bool answered = logEndsWith("no mraid");
    DVAMRAIDInterceptor::sharedInstance().resetForTesting();
    EXPECT_TRUE(answered) << testing::PrintToString(log());
}

TEST(DVAMRAIDImplementationAddressTest, TheSDKAnswersItsOwnImplementationAddresses)
{
    // Registers the handler for the SDK's own scheme so that a page loaded outside an ad view can
    // still fetch the implementations.
    DVAMRAIDInterceptor::registerURISchemeHandler();
    platform::ScriptOnlyWebView page;
    page.loadHTMLString(
        "<script src=\"dvamraid://mraid/mraid_app_interstitial.js\"></script>"
        "<script src=\"dvamraid://mraid/mraid_app_other.js\"></script>"
        "<script>window.kind = typeof mraid === 'object' ? mraid.getPlacementType() : 'none';</script>",
        platform::URL::parse("https://ads.example.test/creative").value());
    std::optional<std::string> kind;
    // Each pass drains the main loop, because the evaluation's answer arrives there; `kind` stays
    // empty until the page's last script has run.
    ASSERT_TRUE(platform::spinUntil([&] {
        page.evaluateJavaScript("window.kind", [&](platform::ErrorOr<platform::Value> result) {
            if (!result.isError() && result->asString())
                kind = *result->asString();
        });
        platform::drainMainLoop();
        return kind.has_value();
    }));
    // The second address under the scheme names no implementation, so `mraid` comes only from the
    // interstitial script.
    EXPECT_EQ(kind, "interstitial");
    const auto& messages = page.consoleMessages();
    EXPECT_EQ(std::count_if(
                  messages.begin(), messages.end(),
                  [](const std::string& message) { return message.starts_with("Failed to load script"); }),
              1)
        << "an address under the scheme that names no implementation is not answered";
}

} // namespace
} // namespace ads
