// The video interstitial coming and going in the app's window, read frame by frame from the X server as a
// person sees it: it slides in and out in one piece, its page with the rest, and nothing of the screen
// beneath (its drawing, its banner's page) shows over it on the way.

#include "ads/formats/DVAAdAppViewController.h"
#include "ads/formats/DVAInterstitial.h"
#include "ads/formats/DVARecordingInterstitialDelegate.h"
#include "ads/loading/DVARequest.h"
#include "ads/sdk/DVALoopbackVideoWindow.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Button.h"
#include "platform/ui/RealScreen.h"
#include "platform/web/WebView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace ads {
namespace {

using namespace std::chrono_literals;

// The screen beneath: its own drawing, and its banner's page at its foot.
constexpr std::uint32_t kScreenColour = 0x996633;
constexpr std::uint32_t kBannerColour = 0xff8000;
// The interstitial's page draws its header in this.
constexpr std::uint32_t kHeaderColour = 0x202124;

// The clip's yellow bar, as the player draws it.
constexpr int kClipYellow[3] = {253, 253, 0};

// What one frame showed of the interstitial and, over it, of the screen beneath.
struct FrameReading {
    // The first row from the top that is mostly the page's header: the interstitial's top edge, which it
    // slides up to and down from; none when its page is not on screen.
    std::optional<int> headerTop;
    // Pixels of the screen beneath below that edge, over the interstitial.
    std::size_t screenBeneath{0};
    std::size_t banner{0};
    // Whether the clip's picture, which the app draws under the page, is on screen.
    bool clipShows{false};
};

bool isClipYellow(std::uint32_t pixel)
{
    int channels[3] = {static_cast<int>(pixel >> 16), static_cast<int>((pixel >> 8) & 0xff),
                       static_cast<int>(pixel & 0xff)};
    for (int channel = 0; channel < 3; ++channel) {
        if (std::abs(channels[channel] - kClipYellow[channel]) > 12)
            return false;
    }
    return true;
}

FrameReading readFrame(const platform::ScreenPixels& frame)
{
    FrameReading reading;
    reading.clipShows = std::ranges::count_if(frame.rgb, isClipYellow) > 200;
    for (int y = 0; y < frame.height && !reading.headerTop; ++y) {
        int header = 0;
        for (int x = 0; x < frame.width; ++x)
            header += frame.at(x, y) == kHeaderColour;
        if (header > frame.width / 2)
            reading.headerTop = y;
    }
    if (!reading.headerTop)
        return reading;
    for (int y = *reading.headerTop; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            reading.screenBeneath += frame.at(x, y) == kScreenColour;
            reading.banner += frame.at(x, y) == kBannerColour;
        }
    }
    return reading;
}

// "frame 3: header at 412, 1200 of the screen and 0 of the banner over it, the clip shown; …" for the
// frames that fail.
template<typename Predicate>
std::string framesWhere(const std::vector<platform::ScreenPixels>& frames, Predicate fails)
{
    std::string text;
    for (std::size_t index = 0; index < frames.size(); ++index) {
        auto reading = readFrame(frames[index]);
        if (!fails(reading))
            continue;
        text += "frame " + std::to_string(index) + ": header at " +
                (reading.headerTop ? std::to_string(*reading.headerTop) : std::string("none")) + ", " +
                std::to_string(reading.screenBeneath) + " of the screen and " +
                std::to_string(reading.banner) + " of the banner over it, the clip " +
                (reading.clipShows ? "shown" : "not shown") + "; ";
    }
    return text;
}

TEST(DVAInterstitialTransitionDisplayTest,
     AVideoInterstitialComesAndGoesInOnePieceOverNothingOfTheScreenBeneath)
{
    DVALoopbackVideoWindow loopback;
    ASSERT_NO_FATAL_FAILURE(loopback.start("interstitial transition display test"));
    auto& host = *loopback.host;
    auto& screen = loopback.screen();
    screen.view().setBackgroundColor(platform::Color::fromRGB255(0x99, 0x66, 0x33));
    // The screen's banner: a page of one colour at its foot, painted on the CPU as ad pages are.
    platform::WebViewConfiguration configuration;
    configuration.gpuCompositing = false;
    auto bannerPage = platform::WebView::create(configuration);
    auto bounds = screen.view().bounds();
    bannerPage->setFrame({0, bounds.height() - 50, bounds.width(), 50});
    bannerPage->loadHTMLString("<body style=\"margin:0;background:#ff8000\"></body>",
                               platform::URL::parse("https://ads.example.test/banner.html").value());
    auto& banner = screen.view().addSubview(std::move(bannerPage));
    ASSERT_TRUE(platform::spinUntil(
        [&] { return platform::readScreenPixels(host, banner.frame()).count(kBannerColour) > 0; }, 30s))
        << "the banner's page is on screen";

    DVARecordingInterstitialDelegate delegate;
    DVAInterstitial interstitial("tpc-interstitial-0001/ad-url");
    interstitial.setDelegate(&delegate);
    interstitial.loadRequest(DVARequest());
    // A web process takes a second or two to start, for the core page and again for the ad.
    ASSERT_TRUE(platform::spinUntil([&] { return interstitial.isReady() || !delegate.calls.empty(); }, 60s));
    ASSERT_EQ(delegate.calls, std::vector<std::string>{"received"});
    ASSERT_TRUE(platform::spinUntil(
        [&] {
            return loopback.server->sinkHits("/sink/video?creative=video-interstitial&event=canplaythrough") >
                   0;
        },
        30s))
        << "the clip is ready out of sight";

    platform::ScreenFrameRecorder recorder(host, platform::Screen::main().bounds());
    recorder.setRecording(true);
    interstitial.presentFromRootViewController(screen);
    auto presented = [&] { return dynamic_cast<DVAAdAppViewController*>(screen.presentedViewController()); };
    ASSERT_TRUE(platform::spinUntil([&] { return presented() && presented()->isAppeared(); }, 20s));
    // Until the page has painted in its place at the top and the clip's first picture is in its box: until
    // then the box shows what is behind the video, never the screen beneath.
    ASSERT_TRUE(platform::spinUntil(
        [&] {
            const auto& frames = recorder.frames();
            if (frames.empty())
                return false;
            auto reading = readFrame(frames.back());
            return reading.headerTop == 0 && reading.clipShows;
        },
        10s));
    recorder.setRecording(false);
    // How many frames the slide takes depends on the machine; none of them may show the screen beneath
    // in the interstitial's place.
    const auto opening = recorder.frames();
    EXPECT_EQ(framesWhere(opening,
                          [](const FrameReading& frame) { return frame.screenBeneath + frame.banner > 0; }),
              "")
        << "opening";

    recorder.clear();
    recorder.setRecording(true);
    auto* closeButton = presented()->closeButton();
    ASSERT_TRUE(closeButton && closeButton->window());
    loopback.window->layoutIfNeeded();
    ASSERT_TRUE(platform::tapWithXTest(
        host, closeButton->convertRectToView(closeButton->bounds(), nullptr).center()));
    ASSERT_TRUE(platform::spinUntil([&] { return !screen.presentedViewController(); }, 10s));
    platform::spinFor(300ms);
    recorder.setRecording(false);
    const auto closing = recorder.frames();
    ASSERT_FALSE(closing.empty());
    EXPECT_EQ(framesWhere(closing,
                          [](const FrameReading& frame) { return frame.screenBeneath + frame.banner > 0; }),
              "")
        << "closing";
    // The page leaves with the rest: while the clip the app draws under it is seen, so is the page, and
    // its header, the interstitial's top edge, only goes down the screen until the banner is back.
    EXPECT_EQ(
        framesWhere(closing, [](const FrameReading& frame) { return frame.clipShows && !frame.headerTop; }),
        "")
        << "closing: the page gone before the rest";
    std::vector<int> tops;
    for (const auto& frame : closing) {
        if (auto top = readFrame(frame).headerTop)
            tops.push_back(*top);
    }
    EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end()));
    EXPECT_GT(closing.back().count(kBannerColour), 0u) << "the banner once the interstitial has gone";
    platform::drainMainLoop();
}

} // namespace
} // namespace ads
