// A 360-degree video ad in a real window: a clip made at test time (GStreamer's colour bars, taken as an
// equirectangular panorama) is served by the loopback ad server, asked for by the page's video
// messages, played by GStreamer and drawn by the 360-degree view on its render thread, paced by the
// window's frame clock; the page's drags turn it. Out of the window, nothing ticks.

#include "ads/core/DVAScopedCoreRegistration.h"
#include "ads/display/DVAWindowSnapshotTestSupport.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/video/DVAAdViewVideoPresentation.h"
#include "ads/video/DVAScopedVideoRegistration.h"
#include "ads/video/DVAVideoRegistration.h"
#include "ads/video/DVAVideoTestPage.h"
#include "platform/media/TestVideoClip.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/FrameClock.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowHost.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace ads {
namespace {

using namespace std::chrono_literals;

// Snapshots the window until the pixel at `point` shows `expected` (0xRRGGBB, give or take what video
// coding changes).
bool windowShows(platform::WindowHost& host, const std::filesystem::path& png, platform::Point point,
                 std::uint32_t expected)
{
    bool shown = snapshotUntil(
        host, png, [&] { return near(pixelOf(png, point), expected, 40); }, 30s);
    if (!shown)
        ADD_FAILURE() << "the window shows " << std::hex << pixelOf(png, point);
    return shown;
}

TEST(DVASphericalVideoDisplayTest, A360DegreeClipPlaysInTheWindowAndTurnsWithThePagesDrags)
{
    platform::Application::shared().resetForTesting();
    platform::Screen::main().resetForTesting();
    DVAScopedSettings settings;
    DVAScopedCoreRegistration coreRegistration;
    DVAScopedVideoRegistration videoRegistration;
    registerVideo();

    // The (full-strength) bars run across the panorama: at its middle (where the view starts) green, a
    // quarter turn left yellow, a quarter turn right red.
    auto clipPath = platform::temporaryTestFilePath("spherical-bars", "mp4");
    ASSERT_TRUE(platform::writeTestVideoClip(
        clipPath,
        {.width = 512, .height = 256, .numberOfFrames = 60, .withSound = false, .pattern = "smpte"}));
    std::ifstream file(clipPath, std::ios::binary);
    std::string body{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::filesystem::remove(clipPath);
    auto server = adserver::AdServer::start({}).releaseValue();
    server->addFixture("/video/360.mp4", {.contentType = "video/mp4", .body = body});

    DVAAdViewDelegate adViewDelegate;
    auto page = std::make_unique<DVAVideoTestPage>(adViewDelegate, platform::Rect{0, 0, 320, 180});
    auto host = platform::WindowHost::create("spherical video display test");
    ASSERT_TRUE(host) << "the display test needs DISPLAY";
    platform::Window window;
    auto& adView = window.addSubview(std::move(page->adView));
    window.makeKeyAndVisible();
    host->present();
    ASSERT_TRUE(platform::spinUntil([&] { return host->isMapped(); }));

    page->send("dmsg://ad/video?action=new&x=0&y=0&w=320&h=180&spherical=1");
    page->send("dmsg://ad/video?action=src&src=" + DVAPercentEscapedString(server->url("/video/360.mp4")));
    page->send("dmsg://ad/video?action=play");
    auto* presentation = static_cast<DVAAdViewVideoPresentation*>(adView.video());
    ASSERT_TRUE(platform::spinUntil([&] { return presentation->sphericalPlayerView() != nullptr; }, 30s));

    auto png = platform::temporaryTestFilePath("spherical-window", "png");
    const platform::Point middle{160, 90};
    EXPECT_TRUE(windowShows(*host, png, middle, 0x00ff00)) << "green";
    EXPECT_TRUE(platform::FrameClock::followsWindow()) << "drawing keeps time with the window";
    page->send("dmsg://ad/video?action=touchMove&dx=450&dy=0");
    EXPECT_TRUE(windowShows(*host, png, middle, 0xffff00)) << "yellow";
    page->send("dmsg://ad/video?action=touchMove&dx=-900&dy=0");
    EXPECT_TRUE(windowShows(*host, png, middle, 0xff0000)) << "red";
    auto events = page->videoEvents();
    EXPECT_EQ(std::find(events.begin(), events.end(), "spherical_rendering_failed"), events.end());

    // Nothing shown, nothing ticks.
    auto detached = adView.removeFromSuperview();
    EXPECT_TRUE(platform::spinUntil([] { return !platform::FrameClock::isTicking(); }));
    std::filesystem::remove(png);
    detached.reset();
    page.reset();
}

} // namespace
} // namespace ads
