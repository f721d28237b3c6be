// The app's launch in a window on the shared display, with its ads served by the loopback ad server:
// up to the first frame the process maps no web engine and runs no web process, since the banner's ad
// view is made when its first ad arrives, and maps no GStreamer, which waits for the first sound; nor
// has it begun loading the SDK's core page, since the launch's banner and interstitials ask for their
// ads after that frame. After it the banner still shows.

#include "ads/core/DVASDKCoreController.h"
#include "ads/formats/DVABannerView.h"
#include "ads/sdk/DVASDK.h"
#include "app/AppClasses.h"
#include "app/AppDelegate.h"
#include "app/Configuration.h"
#include "app/HomeVC.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PlatformClasses.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/SlideMenuController.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowHost.h"
#include "platform/web/ProcessTree.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using namespace std::chrono_literals;

// The web or media engines' libraries this process has mapped, one a line.
std::string mappedEngines()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    std::string engines;
    while (std::getline(maps, line)) {
        bool engine = line.find("libwebkitgtk") != std::string::npos ||
                      line.find("libjavascriptcoregtk") != std::string::npos ||
                      line.find("libtpc_webkit_engine") != std::string::npos ||
                      line.find("libgstreamer") != std::string::npos ||
                      line.find("libtpc_media_engine") != std::string::npos;
        if (engine && engines.find(line.substr(line.rfind(' ') + 1)) == std::string::npos)
            engines += line.substr(line.rfind(' ') + 1) + "\n";
    }
    return engines;
}

ads::DVABannerView* homeBanner()
{
    auto* window = platform::Application::shared().keyWindow();
    auto* container =
        window ? dynamic_cast<platform::SlideMenuController*>(window->rootViewController()) : nullptr;
    auto* navigation =
        container ? dynamic_cast<platform::NavigationController*>(container->mainViewController()) : nullptr;
    auto* home = navigation ? dynamic_cast<app::HomeVC*>(navigation->topViewController()) : nullptr;
    return home ? home->ads() : nullptr;
}

TEST(FirstFrameDisplayTest, NoWebOrMediaEngineIsMappedBeforeTheFirstFrameAndTheBannerStillShows)
{
    auto server = adserver::AdServer::start({.fixturesFolder = TPC_ADSERVER_FIXTURES});
    ASSERT_FALSE(server.isError());
    platform::Bundle::setMainForTesting(TPC_BUNDLE_DIR);
    // As main() and applicationMain() launch the app.
    auto configuration = app::Configuration::create({"--ad-server", (*server)->baseURL()},
                                                    [](const std::string&) { return std::nullopt; });
    ASSERT_FALSE(configuration.isError());
    app::setConfiguration(configuration.releaseValue());
    app::registerAppClasses();
    ads::startSDK({.adServer = app::configuration().adServer});
    platform::registerPlatformUIClasses();
    auto& application = platform::Application::shared();
    application.setDelegate(
        platform::ClassRegistry::shared().create<platform::ApplicationDelegate>(app::AppDelegate::className));
    auto host = platform::WindowHost::create("first frame test");
    ASSERT_TRUE(host) << "the display tests need DISPLAY";

    bool firstFrame = false;
    std::string enginesAtFirstFrame;
    int webProcessesAtFirstFrame = -1;
    auto corePageAtFirstFrame = ads::DVASDKCoreWebView::State::Failed;
    // Asked for before the launch, so it runs before whatever the launch leaves for after the frame.
    platform::ScreenRenderer::performAfterNextFrame([&] {
        enginesAtFirstFrame = mappedEngines();
        webProcessesAtFirstFrame = platform::runningWebProcesses();
        if (auto controller = ads::DVARegisteredSDKCoreController())
            corePageAtFirstFrame = controller->activeSDKCoreWebView()->state();
        firstFrame = true;
    });
    application.finishLaunching();
    host->present();
    ASSERT_TRUE(platform::spinUntil([&] { return firstFrame; }, 30s));
    EXPECT_EQ(enginesAtFirstFrame, "");
    EXPECT_EQ(webProcessesAtFirstFrame, 0);
    EXPECT_EQ(corePageAtFirstFrame, ads::DVASDKCoreWebView::State::NotLoaded);

    ASSERT_TRUE(platform::spinUntil(
        [&] {
            auto* banner = homeBanner();
            return banner && banner->superview();
        },
        60s))
        << "the home screen's banner shows once its ad has arrived";
    EXPECT_NE(mappedEngines(), "");

    host.reset();
    application.resetForTesting();
    platform::drainMainLoop();
}

} // namespace
