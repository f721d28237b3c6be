/*
 * Drives the debug options menu end to end. Each test presents it over a window's root controller,
 * has a loopback ad server answer its status requests with JSON fixtures, taps dialog buttons by
 * title, and checks the resulting dialogs, pasteboard, shared application state and delegate
 * dismissals. The helpers work as a chain: showMenu presents the menu and settles, dialog() finds
 * the alert the menu presents, tap() chooses a button and settles again, and waitForDialogTitled
 * polls while asynchronous status answers arrive. Every test sets its settings and fixtures before
 * calling showMenu.
 */
#include "ads/display/DVADebugOptionsViewController.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "platform/services/Pasteboard.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Window.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// Counts how often the menu tells its delegate that the flow was dismissed; the tests that end a
// flow expect exactly one.
class RecordingMenuDelegate final : public platform::Weakable, public DVADebugOptionsViewControllerDelegate {
public:
    void debugOptionsViewControllerDidDismiss(DVADebugOptionsViewController&) override { ++dismissals; }
    int dismissals{0};
};

// The menu presented over a screen in a window, with the loopback server answering the status
// requests (fixtures added per test).
class DVADebugOptionsViewControllerTest : public testing::Test {
protected:
    DVADebugOptionsViewControllerTest()
    {
        auto started = adserver::AdServer::start({});
        EXPECT_FALSE(started.isError());
        m_server = std::move(started.value());
        m_window.setRootViewController(std::make_unique<platform::ViewController>());
        m_window.makeKeyAndVisible();
        // The application is a shared instance, so debug mode and the preview token are reset
        // here; otherwise one test's linking result would carry into the next, and the preview
        // test checks the token it stores.
        DVAApplication::sharedInstance().setDebugModeEnabled(false);
        DVAApplication::sharedInstance().setInAppPreviewCreativeToken("");
    }
    ~DVADebugOptionsViewControllerTest() override
    {
        // Runs before any member is destroyed, so the menu and its dialog are dismissed without
        // animation, and the main loop is drained, while the delegate, window and server still
        // exist.
        m_window.rootViewController()->dismissViewControllerAnimated(false);
        platform::drainMainLoop();
    }

    // Turns on one linking feature flag and points linking at the loopback server with a fixed
    // device identifier; the other feature flag stays off, which the last test relies on.
    void allowLinking(const char* feature)
    {
        m_settings.set(feature, true);
        m_settings.set("debug_device_linking_url", m_server->url("/link"));
        m_settings.set("debug_device_identifier", "device-1");
    }
    // Registers the status code and JSON body that the loopback server returns for requests to the
    // path.
    void answerStatus(const char* path, std::string body, int status = 200)
    {
        adserver::Fixture fixture;
        fixture.status = status;
        fixture.body = std::move(body);
        fixture.contentType = "application/json";
        m_server->addFixture(path, fixture);
    }
    // Presents a freshly made menu for the ad unit "/1/banner" and returns a reference to it after
    // ownership has moved to the root controller, so the reference holds only while the menu stays
    // presented; nullopt stands for an ad without creative information.
    DVADebugOptionsViewController& showMenu(std::optional<std::string> debugText = "Creative: 12")
    {
        auto menu = DVADebugOptionsViewController::debugOptionsViewControllerWithAdUnitID("/1/banner");
        menu->setAdDebugDialogString(std::move(debugText));
        menu->setDelegate(&m_delegate);
        auto& shown = *menu;
        m_window.rootViewController()->presentViewController(std::move(menu), false);
        settle();
        return shown;
    }
    // The first drain runs posted presentation work, finishing the animations completes the
    // transitions at once, and the second drain runs what their completions post.
    void settle()
    {
        platform::drainMainLoop();
        platform::Animation::finishAllForTesting();
        platform::drainMainLoop();
    }
    // The alert is presented by the menu, which the root presents; this returns null when no menu
    // is shown or when what the menu presents is not an alert.
    platform::AlertController* dialog()
    {
        auto* menu = m_window.rootViewController()->presentedViewController();
        return menu ? dynamic_cast<platform::AlertController*>(menu->presentedViewController()) : nullptr;
    }
    std::vector<std::string> buttons()
    {
        std::vector<std::string> titles;
        if (auto* shown = dialog())
            for (auto* action : shown->actions())
                titles.push_back(action->title());
        return titles;
    }
    void tap(const std::string& title)
    {
        auto* shown = dialog();
        // On failure, ASSERT_TRUE returns from this void helper; a missing title is recorded by
        // ADD_FAILURE below, and the test goes on.
        ASSERT_TRUE(shown) << "no dialog to tap " << title;
        for (auto* action : shown->actions()) {
            if (action->title() == title) {
                shown->chooseAction(*action);
                settle();
                return;
            }
        }
        ADD_FAILURE() << "no button " << title;
    }
    // Waits for the dialog a status request leads to.
    bool waitForDialogTitled(const std::string& title)
    {
        // Status answers come back asynchronously from the server, so each poll settles before it
        // looks at the dialog's title.
        return platform::spinUntil([&] {
            settle();
            return dialog() && dialog()->alertTitle() == title;
        });
    }
    bool menuIsShown() { return m_window.rootViewController()->presentedViewController() != nullptr; }

    DVAScopedSettings m_settings;
    std::unique_ptr<adserver::AdServer> m_server;
    platform::Window m_window;
    RecordingMenuDelegate m_delegate;
};

// With no linking feature on, showing the menu opens the ad information dialog directly; Copy puts
// the message on the pasteboard, ends the whole flow and tells the delegate once.
TEST_F(DVADebugOptionsViewControllerTest, WithoutLinkingTheMenuShowsTheAdInformationAtOnce)
{
    showMenu();
    ASSERT_TRUE(dialog());
    EXPECT_EQ(dialog()->alertTitle(), "Debug Ad Information");
    EXPECT_EQ(dialog()->message(), "Creative: 12");
    EXPECT_EQ(buttons(), (std::vector<std::string>{"OK", "Copy", "Report"}));
    tap("Copy");
    EXPECT_EQ(platform::Pasteboard::general().string(), "Creative: 12");
    EXPECT_FALSE(menuIsShown());
    EXPECT_EQ(m_delegate.dismissals, 1);
}

TEST_F(DVADebugOptionsViewControllerTest, WithoutCreativeInformationOnlyOKIsOffered)
{
    showMenu(std::nullopt);
    // Without debug text the dialog shows a fixed notice and offers neither Copy nor Report.
    EXPECT_EQ(dialog()->message(), "Creative information is not available");
    EXPECT_EQ(buttons(), std::vector<std::string>{"OK"});
}

TEST_F(DVADebugOptionsViewControllerTest, ReportingTheAdSendsTheReportAndEndsTheFlow)
{
    // The report goes to the server's sink path, so the test can count that exactly one report
    // arrives.
    m_settings.set("bad_ad_report_path", m_server->url("/sink/reportAd"));
    showMenu();
    tap("Report");
    EXPECT_TRUE(platform::spinUntil([&] { return m_server->sinkHits("/sink/reportAd") == 1; }));
    EXPECT_EQ(m_delegate.dismissals, 1);
}

TEST_F(DVADebugOptionsViewControllerTest, TroubleshootingLinksTheDeviceWhenTheServiceSaysDebugModeIsOn)
{
    allowLinking("enable_debug_signals");
    m_settings.set("debug_signal_status_url", m_server->url("/debug-status"));
    // Here debug_mode is the string "1"; the next test shows that the number 1 is read as off.
    answerStatus("/debug-status", R"({"debug_mode":"1"})");
    showMenu();
    EXPECT_EQ(dialog()->alertTitle(), "Debug Options");
    EXPECT_EQ(buttons(),
              (std::vector<std::string>{"Dismiss", "Ad Information", "Creative Preview", "Troubleshooting"}));
    tap("Troubleshooting");
    ASSERT_TRUE(waitForDialogTitled("The device is successfully linked for troubleshooting."));
    EXPECT_TRUE(DVAApplication::sharedInstance().debugModeEnabled());
    auto requests = m_server->requestsForPath("/debug-status");
    ASSERT_EQ(requests.size(), 1u);
    // The ad unit "/1/banner" is percent-encoded as "%2F1%2Fbanner", and the device identifier
    // comes from allowLinking; exactly one status request is made.
    EXPECT_EQ(requests.front().query, "adSlotPath=%2F1%2Fbanner&linkedDeviceId=device-1");
}

TEST_F(DVADebugOptionsViewControllerTest, AStatusAnswerThatIsNoStringOneSwitchesDebugModeOff)
{
    allowLinking("enable_debug_signals");
    m_settings.set("debug_signal_status_url", m_server->url("/debug-status"));
    answerStatus("/debug-status", R"({"debug_mode":1})");
    // Debug mode starts on, so the test can see the answer turn it off.
    DVAApplication::sharedInstance().setDebugModeEnabled(true);
    showMenu();
    tap("Troubleshooting");
    // There is no success dialog to wait for here, so the test waits for the menu to go away.
    ASSERT_TRUE(platform::spinUntil([&] {
        settle();
        return !menuIsShown();
    })) << "device linking ends the flow";
    EXPECT_FALSE(DVAApplication::sharedInstance().debugModeEnabled());
}

TEST_F(DVADebugOptionsViewControllerTest, CreativePreviewAnswersLeadToTheirDialogs)
{
    // Each case pairs a response body and HTTP status with the expected dialog title: status "1"
    // links, status "2" has its own notice, and an unknown status, a non-object body or a server
    // error each give the system error dialog.
    const std::vector<std::tuple<std::string, int, std::string>> answers = {
        {R"({"gct":"token-7","status":"1"})", 200, "The device is successfully linked for creative preview."},
        {R"({"status":"2"})", 200, "There was no creative pushed from ZAR to the device."},
        {R"({"status":"3"})", 200, DVADebugOptionsViewController::kSystemErrorTitle},
        {"[]", 200, DVADebugOptionsViewController::kSystemErrorTitle},
        {R"({"gct":"x"})", 500, DVADebugOptionsViewController::kSystemErrorTitle},
    };
    allowLinking("enable_in_app_preview");
    m_settings.set("in_app_preview_status_url", m_server->url("/preview-status"));
    for (const auto& [body, status, title] : answers) {
        SCOPED_TRACE(body);
        answerStatus("/preview-status", body, status);
        // Each case shows a new menu, since Dismiss ends the flow.
        showMenu();
        tap("Creative Preview");
        EXPECT_TRUE(waitForDialogTitled(title));
        tap("Dismiss");
        EXPECT_FALSE(menuIsShown());
    }
    // Only the first answer stores its gct; the 500 answer carries gct "x" yet the token is still
    // "token-7", so a failed answer sets no token.
    EXPECT_EQ(DVAApplication::sharedInstance().inAppPreviewCreativeToken(), "token-7");
}

TEST_F(DVADebugOptionsViewControllerTest, AFeatureThatIsOffSaysSo)
{
    // Only in-app preview is enabled, so the Troubleshooting button is still offered but answers
    // at once with a notice.
    allowLinking("enable_in_app_preview");
    showMenu();
    tap("Troubleshooting");
    EXPECT_EQ(dialog()->alertTitle(), "Feature Not Enabled");
}

} // namespace
} // namespace ads
