/*
 * Tests AppDelegate's launch against a shared application that is reset around each test. The
 * tests cover the container's contents and options, the pad menu width, launch options, a launch
 * without a window, and a storyboard missing its scenes. launch() gives the delegate a window the
 * size of the main screen, as the platform would.
 */
#include "app/AppDelegate.h"

#include "app/HomeVC.h"
#include "app/LeftMenuVC.h"
#include "app/ScreenTestSupport.h"
#include "platform/ui/SlideMenuController.h"

#include <fstream>

using namespace app;

namespace {

class AppDelegateTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // Reset after the base setup and again after its teardown, so state such as the status bar
        // style does not carry between tests.
        platform::Application::shared().resetForTesting();
    }
    void TearDown() override
    {
        ScreenTest::TearDown();
        platform::Application::shared().resetForTesting();
    }

    // Launches with a window, as the platform provides one from the main storyboard.
    bool launch(AppDelegate& delegate, const platform::Dictionary& options = {})
    {
        delegate.setWindow(std::make_unique<platform::Window>(platform::Screen::main().bounds()));
        bool answer =
            delegate.applicationDidFinishLaunchingWithOptions(platform::Application::shared(), options);
        // Settles before returning, so the checks see the finished launch.
        settle();
        return answer;
    }
};

} // namespace

TEST_F(AppDelegateTest, LaunchPutsHomeAndMenuIntoTheContainer)
{
    // Storing a value other than 1 proves that the launch overwrites the count.
    platform::UserDefaults::standard().setIntegerForKey(42, "clicks");
    AppDelegate delegate;
    EXPECT_TRUE(launch(delegate));
    auto& application = platform::Application::shared();
    EXPECT_EQ(application.statusBarStyle(), platform::StatusBarStyle::LightContent);
    EXPECT_EQ(platform::UserDefaults::standard().integerForKey("clicks"), 1);

    auto* container = dynamic_cast<platform::SlideMenuController*>(delegate.window()->rootViewController());
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->leftViewWidth(), 250);
    EXPECT_EQ(container->contentViewScale(), 1.0);
    EXPECT_FALSE(container->hidesStatusBar());
    EXPECT_FALSE(container->recognizesGesturesSimultaneously());
    // The home screen sits inside a navigation controller, with HomeVC on top.
    auto* navigation = dynamic_cast<platform::NavigationController*>(container->mainViewController());
    ASSERT_NE(navigation, nullptr);
    EXPECT_NE(dynamic_cast<HomeVC*>(navigation->topViewController()), nullptr);
    EXPECT_NE(dynamic_cast<LeftMenuVC*>(container->leftViewController()), nullptr);
    EXPECT_TRUE(delegate.window()->isKeyWindow());
    EXPECT_TRUE(delegate.window()->isVisible());
}

TEST_F(AppDelegateTest, LaunchOptionsChangeNothing)
{
    AppDelegate delegate;
    // A URL option leaves the root the same as a launch without options.
    EXPECT_TRUE(launch(delegate, {{"UIApplicationLaunchOptionsURLKey", "https://example.com"}}));
    EXPECT_NE(dynamic_cast<platform::SlideMenuController*>(delegate.window()->rootViewController()), nullptr);
}

TEST_F(AppDelegateTest, OnAPadTheMenuIs330PointsWide)
{
    platform::Device::current().setUserInterfaceIdiom(platform::UserInterfaceIdiom::Pad);
    AppDelegate delegate;
    launch(delegate);
    auto* container = dynamic_cast<platform::SlideMenuController*>(delegate.window()->rootViewController());
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->leftViewWidth(), 330);
}

// No window is set here, so the container built at launch has nowhere to go.
TEST_F(AppDelegateTest, WithoutAWindowLaunchStillSucceeds)
{
    AppDelegate delegate;
    EXPECT_TRUE(delegate.applicationDidFinishLaunchingWithOptions(platform::Application::shared(), {}));
    EXPECT_EQ(delegate.window(), nullptr);
}

TEST_F(AppDelegateTest, AStoryboardWithoutTheScenesLeavesTheWindowEmpty)
{
    // The process id keeps this folder apart from other runs.
    auto bundle =
        std::filesystem::temp_directory_path() / ("launch-bad-storyboard-" + std::to_string(getpid()));
    std::filesystem::create_directories(bundle);
    // The storyboard has a single "Other" scene, so the scene check fails.
    std::ofstream(bundle / "Main.storyboard.json") << R"({"scenes": [{"identifier": "Other"}]})";
    platform::Bundle::setMainForTesting(bundle);
    AppDelegate delegate;
    // Captures stdout to see the printed failure.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(launch(delegate));
    EXPECT_FALSE(testing::internal::GetCapturedStdout().empty());
    EXPECT_EQ(delegate.window()->rootViewController(), nullptr);
    // EXPECT failures do not abort the test, so the folder is removed even when a check above
    // fails.
    std::filesystem::remove_all(bundle);
}
