// A native ad's video on the whole road, on WebKitGTK and GStreamer under the shared display: the
// loopback server's app-install ad carries a VAST video; its media content loads the server's native
// video page, which plays the clip through the SDK's player under the page and tells the SDK what it
// plays. In the publisher's media view the clip's frames show, the media view takes the clip's size,
// and a tap on the video counts one click, on the media view.

#include "ads/loading/DVAAdLoader.h"
#include "ads/native/DVAMediaView.h"
#include "ads/native/DVANativeAppInstallAd.h"
#include "ads/native/DVANativeAppInstallAdView.h"
#include "ads/sdk/DVAAppInstallAdReceiver.h"
#include "ads/sdk/DVALoopbackVideoWindow.h"
#include "ads/sdk/DVAWindowColours.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/RealScreen.h"
#include "platform/ui/Screen.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

using namespace std::chrono_literals;

TEST(DVANativeVideoDisplayTest, TheClipPlaysInTheMediaViewWhichTakesItsSizeAndATapOnItCountsOneClick)
{
    DVALoopbackVideoWindow loopback;
    ASSERT_NO_FATAL_FAILURE(loopback.start("native video display test"));
    auto& host = loopback.host;
    auto& server = loopback.server;
    {
        auto& screen = loopback.screen();
        screen.view().setBackgroundColor(platform::Color::whiteColor());

        DVAAppInstallAdReceiver receiver;
        auto loader = DVAAdLoader::initWithAdUnitIDRootViewControllerAdTypesOptions("tpc-native-video",
                                                                                    &screen, {"2"}, {});
        loader->setDelegate(&receiver);
        loader->loadRequest(nullptr);
        // Web processes take a second or two to start: the core page, the support page, the video page.
        ASSERT_TRUE(
            platform::spinUntil([&] { return receiver.received || !receiver.failures.empty(); }, 60s));
        ASSERT_EQ(receiver.failures, std::vector<std::string>{});
        auto& ad = *receiver.received;
        // The page told the SDK of its video once the player could play it through, and then that it plays.
        ASSERT_TRUE(ad.videoController());
        ASSERT_TRUE(platform::spinUntil(
            [&] { return ad.videoController()->videoPlaybackState() == kDVAVideoPlaybackStatePlaying; },
            30s));
        EXPECT_TRUE(ad.videoController()->hasVideoContent());
        EXPECT_NEAR(ad.videoController()->aspectRatio(), 16.0 / 9, 0.01);

        auto& view = screen.view().addSubview(
            std::make_unique<DVANativeAppInstallAdView>(platform::Rect(0, 60, 336, 189)));
        auto& media = view.addSubview(std::make_unique<DVAMediaView>(platform::Rect(0, 0, 336, 189)));
        view.setMediaView(&media);
        view.setNativeAppInstallAd(receiver.received);
        ASSERT_TRUE(platform::spinUntil([&] { return media.shownView() != nullptr; }, 10s));
        EXPECT_EQ(media.shownView()->className(), "DVAAdView");
        // The clip's 640 × 360 pixels, in points of the screen.
        const double scale = platform::Screen::main().scale();
        EXPECT_EQ(media.intrinsicContentSize(), (platform::Size{640 / scale, 360 / scale}));
        EXPECT_EQ(ad.statistics().valueForKey("uses_media_view"), platform::Value(1))
            << "the format view reported the video shown in a media view";

        // The clip's colour bars in the media view, through the clear page, as the X server shows them:
        // white at the left, red near the right.
        auto frame = media.convertRectToView(media.bounds(), nullptr);
        auto at = [&](double xFraction) {
            return platform::Point{frame.minX() + frame.width() * xFraction,
                                   frame.minY() + frame.height() * 0.3};
        };
        const std::vector<platform::Point> points{at(1.0 / 14), at(11.0 / 14)};
        const std::vector<DVAPixelColour> bars{{235, 235, 235}, {235, 0, 0}};
        auto seenAt = [&](const platform::Point& point) {
            auto pixels = platform::readScreenPixels(*host, platform::Rect(point.x, point.y, 1, 1));
            if (pixels.rgb.empty())
                return DVAPixelColour{-1000, -1000, -1000};
            const std::uint32_t rgb = pixels.rgb.front();
            return DVAPixelColour{static_cast<int>((rgb >> 16) & 0xff), static_cast<int>((rgb >> 8) & 0xff),
                                  static_cast<int>(rgb & 0xff)};
        };
        std::vector<DVAPixelColour> colours;
        auto showsBars = [&] {
            return colours.size() == 2 && colours[0].isNear(bars[0], 40) && colours[1].isNear(bars[1], 40);
        };
        // The web process paints on its own time; a look every quarter of a second leaves it the main loop.
        for (int look = 0; look < 40 && !showsBars(); ++look) {
            platform::spinFor(250ms);
            colours = {seenAt(points[0]), seenAt(points[1])};
        }
        EXPECT_TRUE(showsBars()) << "seen: " << DVADescribeColours(colours);

        // A tap on the video, as a person's, through the X server: the page reports it, and the ad counts
        // one click on its media view.
        ASSERT_TRUE(
            platform::tapWithXTest(*host, media.convertPointToView(media.bounds().center(), nullptr)));
        const std::string mediaViewClick = "/sink/click?creative=native-app-install&asset=2011";
        ASSERT_TRUE(platform::spinUntil([&] { return server->sinkHits(mediaViewClick) > 0; }, 20s));
        platform::spinFor(300ms);
        EXPECT_EQ(server->sinkHits(mediaViewClick), 1u);
        EXPECT_EQ(server->requestsForPath("/sink/click").size(), 1u) << "one click, on nothing else";

        view.removeFromSuperview();
        receiver.received.reset();
        loader.reset();
        platform::drainMainLoop();
    }
}

} // namespace
} // namespace ads
