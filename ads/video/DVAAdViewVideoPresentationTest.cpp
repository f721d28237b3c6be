/*
 * Drives the ad view's native video through the page's dmsg video messages, using fake platform
 * players. The first test covers player creation, sizing, layout, visibility, item release and
 * playback commands, and checks that the player goes away with the ad view. The second test covers
 * 360-degree video and its fallback to a flat view when the GL view fails. It also covers the case
 * of a failure reported by a view that is no longer current.
 */
#include "ads/video/DVAAdViewVideoPresentation.h"

#include "ads/core/DVAScopedCoreRegistration.h"
#include "ads/foundation/DVADevice.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/video/DVAScopedVideoRegistration.h"
#include "ads/video/DVAVideoPlayerView.h"
#include "ads/video/DVAVideoRegistration.h"
#include "ads/video/DVAVideoTestPage.h"
#include "platform/media/FakeVideoPlayer.h"
#include "platform/media/VideoPlayerItem.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// Records each size the ad view reports for a loaded video, in order.
class SizeRecordingAdViewDelegate final : public DVAAdViewDelegate {
public:
    void adViewDidLoadVideoWithSize(DVAAdView&, const platform::Size& size) override
    {
        sizes.push_back(size);
    }
    std::vector<platform::Size> sizes;
};

// The video library started for an ad view on a page of its own, every registration put back after.
struct VideoPage {
    DVAScopedSettings settings;
    DVAScopedCoreRegistration coreRegistration;
    DVAScopedVideoRegistration videoRegistration;
    platform::ScopedFakeVideoPlayerFactory fakePlayers;
    SizeRecordingAdViewDelegate delegate;
    std::unique_ptr<DVAVideoTestPage> page;

    VideoPage()
    {
        registerVideo();
        page = std::make_unique<DVAVideoTestPage>(delegate);
    }
};

// The page's video messages set up and drive the ad view's player, and the page hears it back.
TEST(DVAAdViewVideoPresentationTest, ThePagesVideoMessagesPlayItsVideoAndThePageHearsIt)
{
    VideoPage video;
    auto& settings = video.settings;
    auto& fakePlayers = video.fakePlayers;
    auto& delegate = video.delegate;
    auto& page = video.page;
    auto& adView = page->adView;
    auto send = [&](std::string_view message) { page->send(message); };

    // "new" creates the player; the frame is given in points.
    send("dmsg://ad/video?action=new&x=0&y=0&w=320&h=180");
    auto* presentation = static_cast<DVAAdViewVideoPresentation*>(adView->video());
    ASSERT_TRUE(presentation->player());
    // The source is URL-encoded in the message and decoded before it reaches the fake player's
    // item.
    send("dmsg://ad/video?action=src&src=https%3A%2F%2Fcdn.example.test%2Fclip.mp4");
    auto fake = std::static_pointer_cast<platform::FakeVideoPlayer>(presentation->player()->player());
    ASSERT_TRUE(fake->currentItem());
    EXPECT_EQ(fake->currentItem()->asset()->url().absoluteString(), "https://cdn.example.test/clip.mp4");
    EXPECT_EQ(fakePlayers.livePlayers().size(), 1u) << "the player of \"new\" went with its source";

    auto item = fake->currentItem();
    // Giving the item a track, a duration and keep-up, then draining the loop, lets the load
    // callbacks run and the view be made.
    item->setVideoTracks({{.naturalSize = {640, 360}}});
    item->setDuration(platform::MediaTime::make(5, 1));
    item->setPlaybackLikelyToKeepUp(true);
    platform::drainMainLoop();
    double density = DVADevice::sharedInstance().mainScreenDensity();
    // A density of 0 or less counts as 1. At density 2, the 640x360 track is reported as 320x180.
    double pixelsPerPoint = density > 0 ? density : 1;
    const std::vector<platform::Size> expectedSizes{{640 / pixelsPerPoint, 360 / pixelsPerPoint}};
    EXPECT_EQ(delegate.sizes, expectedSizes);

    // The video shows under the page, filling the ad view until the page places it.
    auto* view = presentation->playerView();
    ASSERT_TRUE(view);
    // The player view is the ad view's first subview, so it sits under the page.
    EXPECT_EQ(adView->subviews().front(), view);
    EXPECT_EQ(view->player(), fake);
    EXPECT_TRUE(view->playbackOptimizationEnabled());
    send("dmsg://ad/video?action=position&x=10&y=20&w=160&h=90");
    // The new frame is applied at layout.
    adView->layoutIfNeeded();
    EXPECT_EQ(view->frame(), platform::Rect(10, 20, 160, 90));
    send("dmsg://ad/video?action=hide");
    EXPECT_TRUE(view->isHidden());
    send("dmsg://ad/video?action=show");
    EXPECT_FALSE(view->isHidden());

    // An ad out of sight gives its item back while more players are loaded than allowed.
    settings.set("dvas:video_max_loaded_player", 0);
    adView->setVisible(false);
    EXPECT_FALSE(fake->currentItem());
    adView->setVisible(true);
    EXPECT_EQ(fake->currentItem(), item);

    send("dmsg://ad/video?action=play&user_initiated=1");
    EXPECT_GT(fake->rate(), 0);
    // The ad view's pauseVideo leaves the fake still playing, as the message says.
    adView->pauseVideo();
    EXPECT_GT(fake->rate(), 0) << "the page decides whether to stop";
    send("dmsg://ad/video?action=volume&volume=0.5");
    EXPECT_EQ(fake->volume(), 0.5f);
    send("dmsg://ad/video?action=pause");
    EXPECT_EQ(fake->rate(), 0);
    // "canplaythrough" comes from loading, and the two "pause" events follow the two pause
    // requests.
    EXPECT_EQ(page->videoEvents(), (std::vector<std::string>{"canplaythrough", "play", "pause", "pause"}));

    // The test's own reference is dropped first, so that only the ad view holds the player when
    // the page goes.
    fake.reset();
    page.reset();
    EXPECT_TRUE(fakePlayers.livePlayers().empty()) << "the player goes with its ad view";
}

// Spherical video shows in the 360-degree view; when that view cannot set its player up, the page hears
// why and the video goes on flat. A failure of a view already replaced changes nothing.
TEST(DVAAdViewVideoPresentationTest, SphericalVideoShowsIn360DegreesAndTurnsFlatWhenItsViewFails)
{
    VideoPage video;
    auto& page = video.page;
    auto& adView = page->adView;

    // "spherical=1" marks the video for the 360-degree view.
    page->send("dmsg://ad/video?action=new&x=0&y=0&w=320&h=180&spherical=1");
    page->send("dmsg://ad/video?action=src&src=https%3A%2F%2Fcdn.example.test%2F360.mp4");
    auto* presentation = static_cast<DVAAdViewVideoPresentation*>(adView->video());
    auto fake = std::static_pointer_cast<platform::FakeVideoPlayer>(presentation->player()->player());
    fake->currentItem()->setVideoTracks({{.naturalSize = {1280, 640}}});
    fake->currentItem()->setDuration(platform::MediaTime::make(5, 1));
    fake->currentItem()->setPlaybackLikelyToKeepUp(true);
    platform::drainMainLoop();
    auto* spherical = presentation->sphericalPlayerView();
    // The GL view needs an OpenGL ES 2 context; without one, this assert stops the test.
    ASSERT_TRUE(spherical) << "an OpenGL ES 2 context on EGL";
    EXPECT_EQ(adView->subviews().front(), spherical);
    EXPECT_EQ(spherical->currentPlayer(), fake);
    EXPECT_EQ(spherical->delegate(), presentation);
    EXPECT_FALSE(presentation->playerView());

    // A second GL view that is never installed, used to report a failure from a view that is not
    // current.
    auto staleGL = DVAVideoPlayerGLView::create({0, 0, 10, 10});
    ASSERT_FALSE(staleGL.isError()) << staleGL.error().debugDescription();
    auto stale = staleGL.releaseValue();
    auto failure = DVAErrorWithDomainCodeDescription("com.doruva.ads.dva_videoplayer_glview", -1,
                                                     "Failed to create spherical shader.");
    auto sphericalFailures = [&] {
        auto events = page->messages("onVideoEvent");
        std::erase_if(events, [](const platform::Dictionary& event) {
            return event.valueForKey("event").stringValue() != "spherical_rendering_failed";
        });
        return events;
    };
    // The stale view's failure leaves the spherical view in place and sends the page nothing.
    presentation->videoPlayerGLViewDidFailToSetupVideoPlayerWithError(*stale, fake, failure);
    platform::drainMainLoop();
    EXPECT_EQ(presentation->sphericalPlayerView(), spherical);
    EXPECT_TRUE(sphericalFailures().empty());

    // The current view's failure clears it, turns the video flat with the same player, and tells
    // the page once with the error's description.
    presentation->videoPlayerGLViewDidFailToSetupVideoPlayerWithError(*spherical, fake, failure);
    platform::drainMainLoop();
    EXPECT_FALSE(presentation->sphericalPlayerView());
    EXPECT_FALSE(presentation->isSpherical());
    auto* flat = presentation->playerView();
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->player(), fake);
    EXPECT_EQ(adView->subviews().front(), flat);
    auto failures = sphericalFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].valueForKey("error").stringValue(), "Failed to create spherical shader.");
}

} // namespace
} // namespace ads
