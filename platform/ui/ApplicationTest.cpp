/*
 * Tests the shared application's life cycle, URL opening, window order, status bar orientation and
 * share sheet, plus launch option parsing and the device's version and model rules. Each fixture
 * test resets the shared instance, writes a temporary bundle whose Info.plist names a main
 * storyboard and the light status bar style, and records every notification the application posts
 * in the same list as JournalDelegate's callbacks, so a test can check how they interleave.
 * TearDown finishes animations and drains the main loop before resetting, so deferred work from
 * one test does not reach the next.
 */
#include "platform/ui/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/Animation.h"
#include "platform/ui/LaunchOptions.h"
#include "platform/ui/PlatformClasses.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <fstream>

namespace platform {
namespace {

// Journals the delegate's callbacks and the notifications, in one list.
class JournalDelegate : public ApplicationDelegate {
public:
    // The journal is held by reference and must outlive the delegate.
    explicit JournalDelegate(std::vector<std::string>& journal) : m_journal(journal) {}
    bool applicationDidFinishLaunchingWithOptions(Application&, const Dictionary&) override
    {
        // Records whether the storyboard's window and its root controller already exist when the
        // launch callback runs; a window without a root also counts as "launch without window".
        m_journal.push_back(window() && window()->rootViewController() ? "launch with root"
                                                                       : "launch without window");
        return true;
    }
    void applicationWillResignActive(Application&) override { m_journal.push_back("willResignActive"); }
    void applicationDidEnterBackground(Application&) override { m_journal.push_back("didEnterBackground"); }
    void applicationWillEnterForeground(Application&) override { m_journal.push_back("willEnterForeground"); }
    void applicationDidBecomeActive(Application&) override { m_journal.push_back("didBecomeActive"); }
    void applicationWillTerminate(Application&) override { m_journal.push_back("willTerminate"); }

private:
    std::vector<std::string>& m_journal;
};

class ApplicationTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Reset first, because the shared instance keeps its delegate, windows and state from
        // earlier tests.
        Application::shared().resetForTesting();
        // The process id in the directory name keeps test processes running at the same time from
        // sharing one bundle.
        m_bundle =
            std::filesystem::temp_directory_path() / ("ui-application-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_bundle);
        std::ofstream(m_bundle / "Info.plist") << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>test.application</string>
<key>UIMainStoryboardFile</key><string>Main</string>
<key>UIStatusBarStyle</key><string>UIStatusBarStyleLightContent</string>
</dict></plist>)";
        // The storyboard "Main" named in the plist, with "Root" as its initial scene, so launching
        // makes a window with a root controller.
        std::ofstream(m_bundle / "Main.storyboard.json")
            << R"({"initialScene": "Root", "scenes": [ { "identifier": "Root" } ]})";
        Bundle::setMainForTesting(m_bundle);
        registerPlatformUIClasses();
        // Observes by an empty name with the application as sender; the tests expect every
        // application notification in the journal, interleaved with the delegate's entries.
        m_observer = NotificationCenter::defaultCenter().addObserver(
            "", &Application::shared(),
            [this](const Notification& notification) { journal.push_back(notification.name); });
    }
    void TearDown() override
    {
        // The observer goes first, since its handler captures this and teardown's own work must
        // not reach the journal.
        m_observer.reset();
        Animation::finishAllForTesting();
        // Queued work, such as openURL completions, runs here while the test's objects still
        // exist, before the reset.
        drainMainLoop();
        Application::shared().resetForTesting();
        std::filesystem::remove_all(m_bundle);
    }

    std::vector<std::string> journal;
    std::filesystem::path m_bundle;
    std::unique_ptr<ObserverToken> m_observer;
};

using Journal = std::vector<std::string>;

TEST_F(ApplicationTest, LaunchMakesTheWindowFromTheMainStoryboardBeforeTheDelegateRuns)
{
    Application& application = Application::shared();
    application.setDelegate(std::make_unique<JournalDelegate>(journal));
    application.finishLaunching();
    // The callback sees the root controller before the launch notification is posted, and the
    // plist's status bar style is applied.
    EXPECT_EQ(journal, Journal({"launch with root", ApplicationDidFinishLaunchingNotification}));
    EXPECT_EQ(application.statusBarStyle(), StatusBarStyle::LightContent);
    EXPECT_EQ(application.applicationState(), ApplicationState::Inactive);
    EXPECT_EQ(application.keyWindow(), nullptr) << "the delegate makes the window key";
    // Launching leaves the window unkeyed; only the delegate's makeKeyAndVisible call makes it the
    // key window.
    application.delegate()->window()->makeKeyAndVisible();
    EXPECT_EQ(application.keyWindow(), application.delegate()->window());
}

TEST_F(ApplicationTest, AMainStoryboardWithoutAnInitialSceneLeavesTheRootToTheDelegateQuietly)
{
    // Overwrites the fixture's storyboard so it has no initial scene, before launching.
    std::ofstream(m_bundle / "Main.storyboard.json") << R"({"scenes": [ { "identifier": "Root" } ]})";
    Application& application = Application::shared();
    application.setDelegate(std::make_unique<JournalDelegate>(journal));
    testing::internal::CaptureStderr();
    application.finishLaunching();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(application.delegate()->window(), nullptr);
    EXPECT_EQ(application.delegate()->window()->rootViewController(), nullptr);
}

TEST_F(ApplicationTest, WindowFocusMinimisingAndClosingDriveTheLifeCycle)
{
    Application& application = Application::shared();
    application.setDelegate(std::make_unique<JournalDelegate>(journal));
    application.finishLaunching();
    // Drops the launch entries so the expected list holds only life cycle events.
    journal.clear();

    // Sequence traced below: focus gives active, losing focus resigns, minimising resigns then
    // enters the background, unminimising enters the foreground and focus makes it active again,
    // and closing resigns, enters the background and terminates.
    application.hostWindowDidChangeFocus(true);
    EXPECT_EQ(application.applicationState(), ApplicationState::Active);
    application.hostWindowDidChangeFocus(false);
    application.hostWindowDidChangeFocus(true);
    application.hostWindowDidChangeMinimized(true);
    EXPECT_EQ(application.applicationState(), ApplicationState::Background);
    // Ignored: no entry appears between didEnterBackground and willEnterForeground.
    application.hostWindowDidChangeFocus(true) /* no focus while minimised */;
    application.hostWindowDidChangeMinimized(false);
    application.hostWindowDidChangeFocus(true);
    application.hostWindowWillClose();
    // After termination focus changes nothing; the journal ends with willTerminate.
    application.hostWindowDidChangeFocus(true);
    EXPECT_EQ(journal, Journal({
                           "didBecomeActive",     ApplicationDidBecomeActiveNotification,
                           "willResignActive",    ApplicationWillResignActiveNotification,
                           "didBecomeActive",     ApplicationDidBecomeActiveNotification,
                           "willResignActive",    ApplicationWillResignActiveNotification,
                           "didEnterBackground",  ApplicationDidEnterBackgroundNotification,
                           "willEnterForeground", ApplicationWillEnterForegroundNotification,
                           "didBecomeActive",     ApplicationDidBecomeActiveNotification,
                           "willResignActive",    ApplicationWillResignActiveNotification,
                           "didEnterBackground",  ApplicationDidEnterBackgroundNotification,
                           "willTerminate",       ApplicationWillTerminateNotification,
                       }));
}

TEST_F(ApplicationTest, OpeningURLsKeepsToTheAllowedSchemes)
{
    Application& application = Application::shared();
    std::vector<std::string> launched;
    // The launcher records instead of launching; without a query every scheme counts as having an
    // application.
    application.setURLLauncherForTesting([&](const std::string& url) {
        launched.push_back(url);
        return true;
    });
    struct Case {
        const char* url;
        bool opens;
    };
    // The first three schemes are on the allowed list; "HTTP" shows the scheme is matched without
    // regard to case. The others are refused whatever the desktop could handle.
    const Case cases[] = {
        {"itms-apps://itunes.example/app/id123", true},
        {"https://example.com/app", true},
        {"HTTP://example.com", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"data:text/html,hi", false},
    };
    for (const Case& testCase : cases) {
        auto url = URL::parse(testCase.url);
        ASSERT_FALSE(url.isError()) << testCase.url;
        EXPECT_EQ(application.openURL(url.value()), testCase.opens) << testCase.url;
    }
    // Only allowed URLs reach the launcher, in order and with their text as given, including the
    // upper-case scheme.
    EXPECT_EQ(launched, (std::vector<std::string>{"itms-apps://itunes.example/app/id123",
                                                  "https://example.com/app", "HTTP://example.com"}));
    // The application's own record of launches matches what the launcher received.
    EXPECT_EQ(application.openedURLs(), launched);

    // The newer call answers later, from the run loop.
    std::optional<bool> answer;
    application.openURL(URL::parse("https://example.com/more").value(), {},
                        [&](bool success) { answer = success; });
    // The newer call has not answered synchronously; the answer arrives only once the run loop
    // turns.
    EXPECT_FALSE(answer.has_value());
    EXPECT_TRUE(spinUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
}

TEST_F(ApplicationTest, OnlyWhatAnApplicationHereHandlesOpens)
{
    Application& application = Application::shared();
    std::vector<std::string> launched;
    application.setURLLauncherForTesting(
        [&](const std::string& url) {
            launched.push_back(url);
            return true;
        },
        [](const std::string& scheme) { return scheme != "mailto"; });
    auto mail = URL::parse("mailto:a@example.com").value();
    // mailto is an allowed scheme, yet with no application for it both calls answer false.
    EXPECT_FALSE(application.canOpenURL(mail));
    EXPECT_FALSE(application.openURL(mail));

    // No application claims web addresses as universal links.
    auto web = URL::parse("https://example.com/item").value();
    // With the universal-links-only option a web address never opens, since nothing here claims
    // it; without options it would.
    const Dictionary universalLinksOnly{{Application::OpenURLOptionUniversalLinksOnly, true}};
    EXPECT_FALSE(application.canOpenURLWithOptions(web, universalLinksOnly));
    EXPECT_TRUE(application.canOpenURLWithOptions(web, {}));
    std::vector<bool> answers;
    application.openURL(web, universalLinksOnly, [&](bool success) { answers.push_back(success); });
    application.openURL(mail, {}, [&](bool success) { answers.push_back(success); });
    // Both completions arrive from the run loop, both false, and the launcher is never called.
    EXPECT_TRUE(spinUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers, (std::vector<bool>{false, false}));
    EXPECT_TRUE(launched.empty());
}

TEST_F(ApplicationTest, WindowsAreOrderedByLevelAndKeyChangesAreAnnounced)
{
    std::vector<std::string> keyNotifications;
    auto keyObserver = NotificationCenter::defaultCenter().addObserver(
        WindowDidBecomeKeyNotification, nullptr,
        [&](const Notification&) { keyNotifications.push_back("key"); });
    // The alert window is shown first but sits at a higher level than the normal window.
    Window alert;
    alert.setWindowLevel(WindowLevelAlert);
    Window main;
    // Each makeKeyAndVisible makes its window key, so two key notifications are posted and main
    // ends as key window.
    alert.makeKeyAndVisible();
    main.makeKeyAndVisible();
    Window status;
    status.setWindowLevel(WindowLevelStatusBar);
    // setVisible shows the window without making it key, so main stays the key window.
    status.setVisible(true);
    // Ordered by level, normal then status bar then alert, regardless of the order the windows
    // were shown in.
    EXPECT_EQ(Application::shared().windows(), (std::vector<Window*>{&main, &status, &alert}));
    EXPECT_EQ(Application::shared().keyWindow(), &main);
    EXPECT_EQ(keyNotifications.size(), 2u);
    // Hiding the key window leaves no key window; no other visible window takes over the role.
    main.setVisible(false);
    EXPECT_EQ(Application::shared().keyWindow(), nullptr);
    EXPECT_EQ(Application::shared().windows(), (std::vector<Window*>{&status, &alert}));
}

TEST_F(ApplicationTest, StatusBarOrientationTurnsTheScreenAndWindows)
{
    Window window;
    window.makeKeyAndVisible();
    // Landscape left swaps the portrait 375 by 667 screen to 667 by 375, resizes the key window to
    // match, and posts the orientation notification before the frame one.
    Application::shared().setStatusBarOrientation(InterfaceOrientation::LandscapeLeft);
    EXPECT_EQ(Screen::main().bounds(), Rect(0, 0, 667, 375));
    EXPECT_EQ(window.frame(), Rect(0, 0, 667, 375));
    EXPECT_EQ(journal, Journal({ApplicationDidChangeStatusBarOrientationNotification,
                                ApplicationDidChangeStatusBarFrameNotification}));
    // Restores portrait so the shared screen is not left in landscape for later tests.
    Application::shared().setStatusBarOrientation(InterfaceOrientation::Portrait);
}

TEST_F(ApplicationTest, ShareSheetCopiesTheLinkOrOpensIt)
{
    std::string copied;
    // Clipboard writes go to a string instead of the desktop's clipboard, so "Copy Link" can be
    // checked.
    ActivityViewController::setClipboardWriter([&](const std::string& text) { copied = text; });
    std::vector<std::string> launched;
    Application::shared().setURLLauncherForTesting([&](const std::string& url) {
        launched.push_back(url);
        return true;
    });
    Window window;
    window.setRootViewController(std::make_unique<ViewController>());
    window.makeKeyAndVisible();
    ViewController& root = *window.rootViewController();
    std::vector<std::string> activities;

    // Each pass presents a new sheet for the same link and taps one choice: first copy, then open.
    for (const char* choice : {"Copy Link", "Open with…"}) {
        auto sheet = std::make_unique<ActivityViewController>(
            std::vector<URL>{URL::parse("https://example.com/app/id42").value()});
        sheet->setCompletionWithItemsHandler([&](const std::string& type, bool completed) {
            activities.push_back(type + (completed ? " done" : " not done"));
        });
        root.presentViewController(std::move(sheet), false);
        // The sheet is drawn in our tree: its buttons are found by their titles and tapped.
        View* button = window.viewWithAccessibilityLabel(choice);
        ASSERT_NE(button, nullptr) << choice;
        // The button's centre is converted to window coordinates, which sendTouch takes.
        Point center = button->convertPointToView(button->bounds().center(), nullptr);
        // A touch that begins and ends at the same point is a tap on the button.
        window.sendTouch(TouchPhase::Began, center, 1);
        window.sendTouch(TouchPhase::Ended, center, 1.1);
        // Finishing animations completes the sheet's dismissal, so the root controller has nothing
        // presented.
        Animation::finishAllForTesting();
        EXPECT_EQ(root.presentedViewController(), nullptr);
        // Lets queued work from the choice run before the next sheet is presented.
        drainMainLoop();
    }
    EXPECT_EQ(copied, "https://example.com/app/id42");
    EXPECT_EQ(launched, std::vector<std::string>{"https://example.com/app/id42"});
    // Each choice reports its activity type as completed, in the order tapped.
    EXPECT_EQ(activities, (std::vector<std::string>{std::string(ActivityTypeCopyLink) + " done",
                                                    std::string(ActivityTypeOpenWith) + " done"}));
    // Clears the writer so later tests do not write into this test's string.
    ActivityViewController::setClipboardWriter({});
}

TEST(LaunchOptionsTest, ParsesDeviceOptionsAndRefusesBadValues)
{
    // An unknown argument like "--keep" is kept in remainingArguments rather than refused.
    auto options = LaunchOptions::parse({"--device", "pad", "--size", "768x1024", "--keep", "--script",
                                         "tour.txt", "--headless", "--exit-after-first-frame"});
    ASSERT_FALSE(options.isError());
    EXPECT_TRUE(options->exitAfterFirstFrame);
    EXPECT_EQ(options->idiom, UserInterfaceIdiom::Pad);
    EXPECT_EQ(options->screenSize, (Size{768, 1024}));
    EXPECT_EQ(options->scriptPath, std::filesystem::path("tour.txt"));
    EXPECT_TRUE(options->headless);
    EXPECT_EQ(options->remainingArguments, std::vector<std::string>{"--keep"});

    // Each is refused: an unknown device, a size without a height, a zero or non-numeric
    // dimension, a negative scale, a missing value, and malformed system versions.
    const std::vector<std::vector<std::string>> bad = {
        {"--device", "watch"}, {"--size", "375"}, {"--size", "0x667"},          {"--size", "nanx1"},
        {"--scale", "-2"},     {"--size"},        {"--system-version", "junk"}, {"--system-version", "9.x"},
    };
    for (auto& arguments : bad)
        EXPECT_TRUE(LaunchOptions::parse(arguments).isError()) << arguments[0];

    // apply() changes the shared device and screen, which are reset afterwards for the tests that
    // follow.
    options->apply();
    EXPECT_EQ(Device::current().userInterfaceIdiom(), UserInterfaceIdiom::Pad);
    EXPECT_EQ(Screen::main().bounds(), Rect(0, 0, 768, 1024));
    Device::current().resetForTesting();
    Screen::main().resetForTesting();
}

TEST(DeviceTest, VersionsCompareNumerically)
{
    struct Case {
        const char* left;
        const char* right;
        int order;
    };
    // Parts compare as numbers: "10.0" is after "9.3", leading zeros do not count, "8" is before
    // "8.0", an extra part makes a version later, and trailing letters still order "9.3b" after
    // "9.3a".
    const Case cases[] = {
        {"10.0", "9.3", 1},    {"8.0", "8.0", 0},    {"7.1", "8.0", -1},  {"8", "8.0", -1},
        {"10.0.1", "10.0", 1}, {"010.1", "10.1", 0}, {"9.3b", "9.3a", 1},
    };
    for (const Case& testCase : cases) {
        auto order = compareNumerically(testCase.left, testCase.right);
        // Only the sign of the comparison is checked, not its size.
        int sign = order < 0 ? -1 : order > 0 ? 1 : 0;
        EXPECT_EQ(sign, testCase.order) << testCase.left << " vs " << testCase.right;
    }
    Device& device = Device::current();
    device.setSystemVersion("9.3");
    EXPECT_EQ(device.operatingSystemVersion(), (OperatingSystemVersion{9, 3, 0}));
    EXPECT_FALSE(device.isOperatingSystemAtLeastVersion({10, 0, 0}));
    // A malformed version keeps what parses: "2x" gives 2 and "junk" gives 0, so 10.2.0.
    device.setSystemVersion("10.2x.junk");
    EXPECT_EQ(device.operatingSystemVersion(), (OperatingSystemVersion{10, 2, 0}));
    device.resetForTesting();
    // After reset the version is at least 10.0.
    EXPECT_TRUE(device.isOperatingSystemAtLeastVersion({10, 0, 0}));
}

TEST(DeviceTest, ModelFollowsTheIdiomUnlessSetApart)
{
    Device& device = Device::current();
    // With no model set apart, the model follows the idiom: "pad" for the pad idiom.
    device.setUserInterfaceIdiom(UserInterfaceIdiom::Pad);
    EXPECT_EQ(device.model(), "pad");
    device.setUserInterfaceIdiom(UserInterfaceIdiom::Phone);
    // A model set apart stays even when the idiom says phone, and the idiom is unchanged.
    device.setModel("pad");
    EXPECT_EQ(device.model(), "pad");
    EXPECT_EQ(device.userInterfaceIdiom(), UserInterfaceIdiom::Phone);
    device.resetForTesting();
    EXPECT_EQ(device.model(), "phone");
}

} // namespace
} // namespace platform
