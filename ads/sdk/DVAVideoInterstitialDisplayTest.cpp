// The video interstitial's whole road on WebKitGTK in the app's window, as the tour takes it: the Ad
// URL adapter's interstitial downloads its clip from the loopback server ahead, and once shown plays it
// under its page (a frame of the clip in the window, the page's header above it and its controls over
// it), its page hears the player, and closing it stops the sound.

#include "ads/display/DVAAdView.h"
#include "ads/formats/DVAAdAppViewController.h"
#include "ads/formats/DVAInterstitial.h"
#include "ads/formats/DVARecordingInterstitialDelegate.h"
#include "ads/loading/DVARequest.h"
#include "ads/sdk/DVALoopbackVideoWindow.h"
#include "ads/sdk/DVAWindowColours.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Button.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

using namespace std::chrono_literals;

TEST(DVAVideoInterstitialDisplayTest, ItsClipPlaysUnderItsPageWhichHearsThePlayerAndClosingStopsTheSound)
{
    DVALoopbackVideoWindow loopback;
    ASSERT_NO_FATAL_FAILURE(loopback.start("video interstitial display test"));
    auto& host = loopback.host;
    auto& server = loopback.server;
    // Sound taken at a device's pace, so whether it still comes shows.
    auto& sound = loopback.sound;
    auto heard = [&](const std::string& event) {
        return server->sinkHits("/sink/video?creative=video-interstitial&event=" + event);
    };
    {
        auto& screen = loopback.screen();

        DVARecordingInterstitialDelegate delegate;
        DVAInterstitial interstitial("tpc-interstitial-0001/ad-url");
        interstitial.setDelegate(&delegate);
        interstitial.loadRequest(DVARequest());
        // A web process takes a second or two to start, for the core page and again for the ad.
        ASSERT_TRUE(
            platform::spinUntil([&] { return interstitial.isReady() || !delegate.calls.empty(); }, 60s));
        ASSERT_EQ(delegate.calls, std::vector<std::string>{"received"});
        // Out of sight the page has its clip downloaded and ready, and nothing plays.
        ASSERT_TRUE(platform::spinUntil([&] { return heard("canplaythrough") == 1; }, 30s));
        EXPECT_EQ(heard("precacheComplete"), 1u);
        EXPECT_EQ(heard("play"), 0u);
        EXPECT_TRUE(sound->events().empty());

        interstitial.presentFromRootViewController(screen);
        // The Ad URL adapter's own interstitial shows the ad, from its own controller.
        auto presented = [&] {
            return dynamic_cast<DVAAdAppViewController*>(screen.presentedViewController());
        };
        ASSERT_TRUE(platform::spinUntil([&] { return presented() && presented()->isAppeared(); }, 20s));
        auto* controller = presented();
        // Shown, it counts its impression: an http ping, which a web view of the SDK's sends once its
        // web process is up.
        ASSERT_TRUE(platform::spinUntil(
            [&] { return server->sinkHits("/sink/impression?creative=video-interstitial") > 0; }, 20s));
        ASSERT_TRUE(platform::spinUntil([&] { return heard("play") == 1 && heard("timeupdate") == 1; }, 20s));
        ASSERT_TRUE(platform::spinUntil([&] { return sound->renderedSeconds() > 0.5; }, 10s));
        ASSERT_EQ(sound->events().size(), 1u);
        EXPECT_EQ(sound->events()[0].kind, platform::AudioEvent::Kind::Play);
        EXPECT_EQ(sound->events()[0].volume, 1);

        // The page lays the video's box out under its 56-point header, the full width at 16:9, with its
        // controls' translucent black bar over the box's bottom 44 points: the bars' white and red at the
        // top, and the white of the pattern's bottom strip, which shows at half its light under the bar.
        ASSERT_TRUE(controller->adView());
        auto frame = controller->adView()->convertRectToView(controller->adView()->bounds(), nullptr);
        double top = frame.origin.y + 56;
        double height = frame.size.width * 9 / 16;
        auto at = [&](double xFraction, double y) {
            return platform::Point{frame.origin.x + frame.size.width * xFraction, y};
        };
        const std::vector<std::pair<platform::Point, DVAPixelColour>> expected{
            {at(1.0 / 14, top + height * 0.3), {235, 235, 235}},
            {at(11.0 / 14, top + height * 0.3), {235, 0, 0}},
            {at(0.25, top + height - 50), {235, 235, 235}},
            {at(0.25, top + height - 3), {114, 114, 114}},
            {at(0.7, frame.origin.y + 28), {0x20, 0x21, 0x24}},
        };
        std::vector<platform::Point> points;
        for (const auto& [point, colour] : expected)
            points.push_back(point);
        auto shows = [&](const std::vector<DVAPixelColour>& colours) {
            if (colours.size() != expected.size())
                return false;
            for (std::size_t index = 0; index < colours.size(); ++index) {
                if (!colours[index].isNear(expected[index].second, 40))
                    return false;
            }
            return true;
        };
        std::vector<DVAPixelColour> colours;
        // The web process paints on its own time; a look every quarter of a second leaves it the main loop.
        for (int look = 0; look < 40 && !shows(colours); ++look) {
            platform::spinFor(250ms);
            colours = DVAWindowColoursAt(*host, points);
        }
        EXPECT_TRUE(shows(colours)) << "seen: " << DVADescribeColours(colours);

        auto* closeButton = controller->closeButton();
        ASSERT_TRUE(closeButton && closeButton->window()) << "the close button is on screen";
        closeButton->sendActionsForControlEvents(platform::ControlEvents::TouchUpInside);
        ASSERT_TRUE(platform::spinUntil([&] { return !screen.presentedViewController(); }, 10s));
        ASSERT_TRUE(platform::spinUntil([&] { return sound->events().size() == 2; }, 10s));
        EXPECT_NE(sound->events()[1].kind, platform::AudioEvent::Kind::Play);
        EXPECT_NE(sound->events()[1].kind, platform::AudioEvent::Kind::Finish) << "not played to its end";
        auto soundAtClose = sound->renderedSeconds();
        EXPECT_LT(soundAtClose, 7.5) << "the clip had not sounded to its end";
        platform::spinFor(500ms);
        EXPECT_EQ(sound->renderedSeconds(), soundAtClose);
        EXPECT_EQ(heard("ended"), 0u);
        EXPECT_EQ(server->sinkHits("/sink/impression?creative=video-interstitial"), 1u);
        platform::drainMainLoop();
    }
}

} // namespace
} // namespace ads
