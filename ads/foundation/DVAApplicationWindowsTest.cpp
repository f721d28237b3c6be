/*
 * Checks DVAApplication's window, orientation and URL answers against the platform Application's
 * test hooks. Each test starts from a reset shared Application whose URL launcher records the
 * strings it is asked to open and reports success. The tests build windows, delegates and
 * presented controllers, drain the main loop so that presentations and queued opens finish, and
 * then compare results. The URL tests run under two system versions so that both openURL code
 * paths are covered.
 */
#include "ads/foundation/DVAApplication.h"

#include "ads/foundation/DVAForcedAdOrientationProvider.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

class OrientationDelegate : public platform::ApplicationDelegate {
public:
    unsigned applicationSupportedInterfaceOrientationsForWindow(platform::Application&,
                                                                platform::Window*) override
    {
        // Nonzero, so mainWindowSupportedInterfaceOrientations returns it as is; 24 is 8 + 16.
        return 24;
    }
};

class DVAApplicationWindowsTest : public testing::Test {
protected:
    DVAApplicationWindowsTest()
    {
        platform::Application::shared().resetForTesting();
        // Opening a URL only records it here, so tests can see which URLs reached the launcher.
        platform::Application::shared().setURLLauncherForTesting([this](const std::string& url) {
            m_launched.push_back(url);
            return true;
        });
    }
    ~DVAApplicationWindowsTest() override
    {
        // Lets blocks the test queued, such as open completions and orientation refreshes, run
        // before the shared state is reset.
        platform::drainMainLoop();
        platform::Application::shared().resetForTesting();
    }

    // releaseValue assumes the parse succeeded, so this helper suits only literal URLs that are
    // known to be valid.
    platform::URL url(std::string_view text) { return platform::URL::parse(text).releaseValue(); }

    DVAScopedSettings m_settings;
    std::shared_ptr<DVAApplication> m_application = DVAApplication::create();
    std::vector<std::string> m_launched;
};

TEST_F(DVAApplicationWindowsTest, FindsTheMainWindowAndTheTopMostPresentedController)
{
    // A fresh Application has no delegate and no key window, so both lookups come back empty.
    EXPECT_EQ(m_application->mainWindow(), nullptr);
    EXPECT_EQ(m_application->topViewController(), nullptr);

    // Before any window is key, the delegate's window stands in.
    auto delegate = std::make_unique<OrientationDelegate>();
    // The raw pointer is kept before ownership moves into the Application.
    auto* delegateRaw = delegate.get();
    platform::Application::shared().setDelegate(std::move(delegate));
    delegateRaw->setWindow(std::make_unique<platform::Window>(platform::Rect(0, 0, 320, 480)));
    auto* window = delegateRaw->window();
    EXPECT_EQ(m_application->mainWindow(), window);

    auto root = std::make_unique<platform::ViewController>();
    auto* rootRaw = root.get();
    window->setRootViewController(std::move(root));
    window->makeKeyAndVisible();
    EXPECT_EQ(m_application->mainWindow(), window);
    EXPECT_EQ(m_application->topViewController(), rootRaw);

    auto sheet = std::make_unique<platform::ViewController>();
    auto* sheetRaw = sheet.get();
    rootRaw->presentViewController(std::move(sheet), false);
    // Drains so the presentation is complete before topViewController walks the chain.
    platform::drainMainLoop();
    EXPECT_EQ(m_application->topViewController(), sheetRaw);
    // The sheet does not force an orientation, so the value comes from the status bar after the
    // reset.
    EXPECT_EQ(m_application->topViewControllerOrientation(), 1);

    // The delegate's landscape-only mask decides, unless the app runs in split screen.
    EXPECT_EQ(m_application->mainWindowSupportedInterfaceOrientations(), 24u);
    EXPECT_TRUE(m_application->supportsOrientations(8));
    EXPECT_FALSE(m_application->supportsOrientations(6));
}

// A full-screen ad's controller, as the formats library makes it.
class ForcingAdController : public platform::ViewController, public DVAForcedAdOrientationProvider {
public:
    explicit ForcingAdController(int64_t orientation) : m_orientation(orientation) {}
    int64_t forcedAdOrientation() const override { return m_orientation; }

private:
    int64_t m_orientation;
};

TEST_F(DVAApplicationWindowsTest, APresentedAdForcingAnOrientationWinsOverTheStatusBar)
{
    platform::Application::shared().setStatusBarOrientation(platform::InterfaceOrientation::LandscapeLeft);
    const int64_t statusBar = static_cast<int64_t>(platform::InterfaceOrientation::LandscapeLeft);
    EXPECT_EQ(m_application->topViewControllerOrientation(), statusBar) << "no key window";

    struct Case {
        int64_t forced;
        bool presentedOverASheet;
        int64_t expected;
    };
    // Covers a zero forced value falling back, a forced value winning, and both of these with the
    // ad presented over a sheet, so it sits two levels down.
    const Case cases[] = {{0, false, statusBar}, {1, false, 1}, {3, true, 3}, {0, true, statusBar}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.forced);
        // Each iteration makes a new stack window key, so no presented chain carries over from the
        // previous case.
        platform::Window window(platform::Rect(0, 0, 320, 480));
        auto root = std::make_unique<platform::ViewController>();
        auto* presenter = root.get();
        window.setRootViewController(std::move(root));
        window.makeKeyAndVisible();
        if (testCase.presentedOverASheet) {
            presenter->presentViewController(std::make_unique<platform::ViewController>(), false);
            platform::drainMainLoop();
            // The ad is presented from the sheet, which gives the chain root, sheet, ad.
            presenter = presenter->presentedViewController();
        }
        presenter->presentViewController(std::make_unique<ForcingAdController>(testCase.forced), false);
        platform::drainMainLoop();
        EXPECT_EQ(m_application->topViewControllerOrientation(), testCase.expected);
    }
}

TEST_F(DVAApplicationWindowsTest, OpensOnlyAllowedSchemes)
{
    m_application->openURL(url("javascript:alert(1)"));
    m_application->openURL(url("https://example.com/a"));
    // Waits for the first launch, then drains so that any remaining queued open would also be
    // recorded before the comparison.
    EXPECT_TRUE(platform::spinUntil([&] { return !m_launched.empty(); }));
    platform::drainMainLoop();
    EXPECT_EQ(m_launched, (std::vector<std::string>{"https://example.com/a"}));

    std::optional<bool> answer;
    // Not strict, so the outcome is left to the platform; the test expects false and reads it from
    // the completion.
    m_application->openURLStrictUniversalLink(url("file:///etc/passwd"), false,
                                              [&](bool opened) { answer = opened; });
    EXPECT_TRUE(platform::spinUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
}

TEST_F(DVAApplicationWindowsTest, AStrictWebLinkNeverOpensForNothingHereIsAUniversalLink)
{
    // 15.0 takes the options path and 9.3 takes the older path, which posts the open to the main
    // queue.
    for (const char* version : {"15.0", "9.3"}) {
        SCOPED_TRACE(version);
        platform::Device::current().setSystemVersion(version);
        m_launched.clear();
        std::vector<bool> answers;
        for (bool strict : {true, false}) {
            EXPECT_EQ(
                m_application->canOpenURLStrictUniversalLink(url("https://app.example.test/item"), strict),
                !strict);
            m_application->openURLStrictUniversalLink(url("https://app.example.test/item"), strict,
                                                      [&](bool opened) { answers.push_back(opened); });
        }
        EXPECT_TRUE(platform::spinUntil([&] { return answers.size() == 2; }));
        // In loop order, the strict attempt reports false and the non-strict one reports true;
        // only the non-strict one reaches the launcher.
        EXPECT_EQ(answers, (std::vector<bool>{false, true}));
        EXPECT_EQ(m_launched, std::vector<std::string>{"https://app.example.test/item"});
    }
    // Restores the device's system version so later tests see the default.
    platform::Device::current().resetForTesting();
}

} // namespace
} // namespace ads
