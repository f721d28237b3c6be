#include "ads/display/DVAAdViewVideo.h"

#include "ads/core/DVAScopedCoreRegistration.h"
#include "ads/core/DVAVideoPlayback.h"
#include "ads/display/DVAAdView.h"
#include "ads/display/DVAAdViewDelegate.h"
#include "ads/display/DVADisplayTestSupport.h"
#include "ads/display/DVAVideoControlling.h"
#include "platform/foundation/ValuesForTesting.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// Writes down every call the ad view and its page's messages make on the video, as one line each.
class RecordingVideo final : public DVAAdViewVideo,
                             public DVADMSGVideoPlayer,
                             public DVADMSGVideoPlayerView,
                             public DVADMSGVideoController {
public:
    // The list belongs to the maker; the fixture resets the ad view, which owns this video, in its
    // destructor while the maker is still alive.
    explicit RecordingVideo(std::vector<std::string>& calls) : m_calls(calls) {}

    // Player and player view stay null until set-up runs, so anything that asks for them before
    // the page's "new" action finds no player.
    DVADMSGVideoPlayer* videoPlayer() override { return hasPlayer ? this : nullptr; }
    std::optional<platform::Size> videoSize() const override { return std::nullopt; }
    DVADMSGVideoPlayerView* videoPlayerView() override { return hasPlayer ? this : nullptr; }
    DVADMSGVideoController& videoController() override { return *this; }
    std::shared_ptr<DVAVideoControlling> publisherVideoController() override { return nullptr; }
    std::shared_ptr<DVAVideoConfiguration> videoConfiguration() const override { return nullptr; }
    void setVideoConfiguration(std::shared_ptr<DVAVideoConfiguration>) override {}
    void setSpherical(bool spherical) override { record(spherical ? "spherical" : "flat"); }
    void setUpVideoPlayerWithURLResourceCacheConfiguration(const std::optional<platform::URL>&,
                                                           std::shared_ptr<DVAResourceCache>,
                                                           std::shared_ptr<DVAVideoConfiguration>) override
    {
        // Set before recording, so from here on videoPlayer() and videoPlayerView() return this
        // object.
        hasPlayer = true;
        record("set up");
    }
    void setVideoPlayerFrame(const platform::Rect& frame) override
    {
        // Recorded as whole numbers, so a frame of width 160 and height 90 from the page's
        // position message becomes "frame 160x90".
        record("frame " + std::to_string(int(frame.size.width)) + "x" +
               std::to_string(int(frame.size.height)));
    }
    void hideVideo() override { record("hide"); }
    void showVideo() override { record("show"); }
    void pauseVideo() override { record("pause video"); }
    void rotateVideoToDegrees(double) override { record("rotate"); }
    void optimizeVideoPlayback() override { record("optimize"); }

    void load() override { record("load"); }
    void playNativePlayerUserInitiated(bool) override { record("play"); }
    void pauseNativePlayerUserInitiated(bool) override { record("pause"); }
    void setVolumeUserInitiated(float, bool) override {}
    void setMutedUserInitiated(bool, bool) override {}
    void seekToTime(double) override {}

    void disableVideoPlaybackOptimization() override { record("disable optimization"); }
    void resetVideoPlaybackOptimization() override { record("reset optimization"); }
    void enableVideoPlaybackOptimization() override { record("enable optimization"); }
    void setFrame(const platform::Rect&) override {}

    void setHasVideoContent(bool has) override { record(has ? "has video" : "no video"); }
    void setVideoDuration(float) override { record("duration"); }
    void setCurrentPlaybackTime(float) override {}
    void setVideoPlaybackState(std::int64_t) override {}
    void setVideoMuted(bool) override {}
    void setAspectRatio(double) override {}
    void setCustomControlsEnabled(bool) override {}
    void setClickToExpandEnabled(bool) override {}

    bool hasPlayer{false};

private:
    void record(std::string call) { m_calls.push_back(std::move(call)); }
    std::vector<std::string>& m_calls;
};

class RecordingVideoMaker final : public DVAAdViewVideoMaker {
public:
    // Each ad view gets its own RecordingVideo, but all of them write into this one shared list.
    std::unique_ptr<DVAAdViewVideo> makeAdViewVideo(DVAAdView&) override
    {
        return std::make_unique<RecordingVideo>(calls);
    }
    std::vector<std::string> calls;
};

using platform::values_for_testing::url;

// A video library registers one maker, and every ad view made afterwards plays its page's video through
// what it made; nothing below the library names it.
class DVAAdViewVideoTest : public testing::Test {
protected:
    DVAAdViewVideoTest()
    {
        // The maker must be registered before the ad view is created, since the last test shows
        // that an ad view made without one has no video.
        DVARegisterAdViewVideoMaker(m_maker);
        m_adView = DVAAdView::create({0, 0, 320, 50}, {}, m_factory.factory());
        m_adView->setDelegate(&m_delegate);
        // The page finishes loading before any test begins, so page messages reach a loaded ad
        // view; draining the main loop runs the work the load queued.
        m_adView->loadHTMLStringBaseURL("<p>ad</p>", url("https://ads.example.test/creative"));
        m_factory.last().simulateStartLoad(url("https://ads.example.test/creative"));
        m_factory.last().simulateFinishLoad();
        platform::drainMainLoop();
    }
    ~DVAAdViewVideoTest() override
    {
        // The ad view is released, and its queued work drained, before the other members are torn
        // down.
        m_adView.reset();
        platform::drainMainLoop();
    }
    // The page's message, as its script sends it.
    void send(std::string_view message)
    {
        // The web view is expected to refuse the message URL as a navigation; the drain then runs
        // whatever the message queued.
        EXPECT_FALSE(
            m_factory.last().simulateNavigation({.request = platform::URLRequest(url(message)),
                                                 .navigationType = platform::NavigationType::Other}));
        platform::drainMainLoop();
    }
    // std::exchange returns the calls made so far and leaves an empty list behind.
    std::vector<std::string> takeCalls() { return std::exchange(m_maker->calls, {}); }

    DVAScopedSettings m_settings;
    DVAScopedCoreRegistration m_coreRegistration;
    std::shared_ptr<RecordingVideoMaker> m_maker = std::make_shared<RecordingVideoMaker>();
    DVARecordingWebViewFactory m_factory;
    DVAAdViewDelegate m_delegate;
    std::unique_ptr<DVAAdView> m_adView;
};

TEST_F(DVAAdViewVideoTest, ThePagesVideoMessagesDriveTheRegisteredVideo)
{
    ASSERT_NE(m_adView->video(), nullptr);
    // Drops the calls made while the fixture was setting up.
    takeCalls();
    send("dmsg://ad/video?action=new&spherical=1");
    send("dmsg://ad/video?action=load");
    send("dmsg://ad/video?action=play");
    send("dmsg://ad/video?action=hide");
    send("dmsg://ad/videoMeta?duration=3");
    // "new" with spherical=1 gives "spherical" and then "set up"; "load" is followed by disabling
    // and then resetting optimization; "play" is followed by enabling it; the videoMeta message
    // gives "has video" and then "duration".
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"spherical", "set up", "load", "disable optimization",
                                                     "reset optimization", "play", "enable optimization",
                                                     "hide", "has video", "duration"}));
}

TEST_F(DVAAdViewVideoTest, TheAdViewsVisibilityLayoutAndRenderingSteerTheVideo)
{
    send("dmsg://ad/video?action=new");
    send("dmsg://ad/video?action=position&x=0&y=0&w=160&h=90");
    takeCalls();
    m_adView->layoutIfNeeded();
    m_adView->setVisible(false);
    m_adView->videoRenderingSucceeded();
    m_adView->pauseVideo();
    // The "new" and "position" calls were cleared above, so the four ad-view calls account for
    // exactly these five entries, in this order; the frame takes its 160x90 size from the earlier
    // position message.
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"frame 160x90", "optimize", "enable optimization",
                                                     "optimize", "pause video"}));
}

TEST(DVAAdViewVideoWithoutLibraryTest, AnAdViewMadeWithoutAMakerHasNoVideo)
{
    DVAScopedNeighbourRegistration<DVAAdViewVideoMaker> registration;
    // A null maker means ad views created from here on get no video.
    DVARegisterAdViewVideoMaker(nullptr);
    DVARecordingWebViewFactory factory;
    auto adView = DVAAdView::create({0, 0, 320, 50}, {}, factory.factory());
    EXPECT_EQ(adView->video(), nullptr);
    EXPECT_EQ(adView->DMSGAdView().videoPlayer(), nullptr);
    // With no video behind the ad view, these calls must simply return.
    adView->setVisible(false);
    adView->pauseVideo();
}

} // namespace
} // namespace ads
