/*
 * Unit tests of the ad video player on a fake platform player. The fixture installs an audio-video
 * manager, builds a test page with an ad view, and puts a DVAVideoPlayer on that view. Each test
 * then drives the fake: the item becoming ready, time advancing, stalls and status changes. It
 * reads back the "onVideoEvent" messages the page got, the URLs the delegate heard, and what
 * reached the audio session and manager. Steps that leave work to the main loop are followed by
 * drainMainLoop, so checks see that work done.
 */
#include "ads/video/DVAVideoPlayer.h"

#include "ads/core/DVAScopedCoreRegistration.h"
#include "ads/core/DVAVideoConfiguration.h"
#include "ads/display/DVAAdView.h"
#include "ads/display/DVAAdViewDelegate.h"
#include "ads/display/DVADisplayTestSupport.h"
#include "ads/foundation/DVAAudioSession.h"
#include "ads/foundation/DVADevice.h"
#include "ads/loading/VEDAderivOvo.h"
#include "ads/video/DVAAudioVideoManager.h"
#include "ads/video/DVAScopedVideoRegistration.h"
#include "ads/video/DVAVideoTestPage.h"
#include "platform/media/FakeVideoPlayer.h"
#include "platform/media/VideoPlayerItem.h"
#include "platform/services/AudioSession.h"
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

using platform::MediaTime;

// Every test time goes through here at a timescale of 600, so times set on the fake and times it
// reports share one scale.
MediaTime seconds(double value)
{
    return MediaTime::makeWithSeconds(value, 600);
}

// Keeps each loaded URL as its absolute string; a load without a URL is kept as an empty string,
// so it still counts.
class RecordingDelegate final : public platform::Weakable, public DVAVideoPlayerDelegate {
public:
    void playerDidLoadURLWithAVPlayer(DVAVideoPlayer&, const std::optional<platform::URL>& url,
                                      const std::shared_ptr<platform::VideoPlayer>&) override
    {
        loaded.push_back(url ? url->absoluteString() : "");
    }
    std::vector<std::string> loaded;
};

// A video player on an ad view showing a page, its platform player a fake one the test plays.
class DVAVideoPlayerTest : public testing::Test {
protected:
    // The manager is installed before the player is made: the volume test expects the manager to
    // count the player as loaded before any source is set.
    DVAVideoPlayerTest()
    {
        VEDAderivOvo::sharedInstance().setAudioVideoManager(m_manager);
        m_page = std::make_unique<DVAVideoTestPage>(m_adViewDelegate);
        m_player = std::make_unique<DVAVideoPlayer>(*m_page->adView);
        m_player->setDelegate(&m_delegate);
    }
    // The player goes before the page whose ad view it was built on.
    ~DVAVideoPlayerTest() override
    {
        m_player.reset();
        m_page.reset();
    }

    // The cast relies on the player being made while m_fakePlayers is in scope.
    platform::FakeVideoPlayer& fake() { return static_cast<platform::FakeVideoPlayer&>(*m_player->player()); }
    // Sets the source and lets its loader deliver the item.
    void setSource(std::string_view source, platform::Dictionary configuration = {})
    {
        // No resource cache is passed, and an empty dictionary gives a configuration with nothing
        // set.
        m_player->setSourceURLResourceCacheVideoConfiguration(
            DVATestURL(source), nullptr, DVAVideoConfiguration::initWithDictionary(configuration));
        platform::drainMainLoop();
    }
    // The engine has read enough of the item to play it through.
    void itemBecomesReady(double duration = 10)
    {
        // One 1280x720 track, a duration and likely-to-keep-up: after this the page is expected to
        // hear "canplaythrough".
        auto item = fake().currentItem();
        item->setVideoTracks({{.naturalSize = {1280, 720}}});
        item->setDuration(seconds(duration));
        item->setPlaybackLikelyToKeepUp(true);
        platform::drainMainLoop();
    }
    // The "onVideoEvent" events the page got since the last call, each with its details.
    std::vector<platform::Dictionary> takeEvents()
    {
        std::vector<platform::Dictionary> events;
        auto all = m_page->messages("onVideoEvent");
        // m_seenEvents counts the messages already returned, so slicing from it yields only the
        // new ones; this assumes the page's list only grows.
        events.assign(all.begin() + static_cast<std::ptrdiff_t>(m_seenEvents), all.end());
        m_seenEvents = all.size();
        return events;
    }
    // Their names, but for the time updates.
    std::vector<std::string> takeEventNames()
    {
        std::vector<std::string> names;
        for (const auto& event : takeEvents()) {
            // Time updates are dropped because how many arrive depends on how time advanced.
            if (auto name = event.valueForKey("event").stringValue(); name != "timeupdate")
                names.push_back(name);
        }
        return names;
    }

    DVAScopedSettings m_settings;
    DVAScopedCoreRegistration m_coreRegistration;
    DVAScopedVideoRegistration m_videoRegistration;
    platform::ScopedFakeVideoPlayerFactory m_fakePlayers;
    platform::AudioSession m_session;
    // Each of these three is built from the one declared before it, so their declaration order is
    // their construction order.
    std::shared_ptr<DVAAudioSession> m_audioSession = DVAAudioSession::create(m_session);
    std::shared_ptr<DVAAudioVideoManager> m_manager = DVAAudioVideoManager::create(*m_audioSession);
    DVAAdViewDelegate m_adViewDelegate;
    std::unique_ptr<DVAVideoTestPage> m_page;
    RecordingDelegate m_delegate;
    std::unique_ptr<DVAVideoPlayer> m_player;
    // How many "onVideoEvent" messages takeEvents has already returned.
    std::size_t m_seenEvents{0};
};

// Play and pause reach the page only after "canplaythrough"; the end and errors always do.
TEST_F(DVAVideoPlayerTest, ThePageHearsThePlayersEventsOnceTheItemIsReady)
{
    setSource("https://cdn.example.test/clip.mp4");
    EXPECT_EQ(m_player->videoSize(), (platform::Size{-1, -1})) << "no tracks yet";
    m_player->playNativePlayerUserInitiated(false);
    m_player->pauseNativePlayerUserInitiated(false);
    m_player->play();
    platform::drainMainLoop();
    // Before readiness, play and pause calls reach the page as nothing at all.
    EXPECT_TRUE(takeEventNames().empty());

    itemBecomesReady(12.5);
    auto events = takeEvents();
    std::erase_if(events,
                  [](const auto& event) { return event.valueForKey("event").stringValue() == "timeupdate"; });
    ASSERT_EQ(events.size(), 1u);
    // Sizes are in points: pixels over the screen's density (one while the density is unknown).
    double density = DVADevice::sharedInstance().mainScreenDensity();
    double pixelsPerPoint = density > 0 ? density : 1;
    // Duration 12.5 is sent as the string "12.500000"; at a density of 2 the size becomes 640 by
    // 360 points, at an unknown density 1280 by 720.
    EXPECT_EQ(events[0], (platform::Dictionary{{"event", "canplaythrough"},
                                               {"duration", "12.500000"},
                                               {"videoWidth", 1280.0 / pixelsPerPoint},
                                               {"videoHeight", 720.0 / pixelsPerPoint},
                                               {"screenDensity", density}}));
    EXPECT_EQ(m_delegate.loaded, std::vector<std::string>{"https://cdn.example.test/clip.mp4"});

    m_player->playNativePlayerUserInitiated(true);
    fake().advanceTimeTo(seconds(0.5));
    m_player->pauseNativePlayerUserInitiated(true);
    // Once the item is ready, playing, advancing to 0.5 s, pausing, ending and failing each reach
    // the page in that order.
    fake().playToEnd();
    fake().setStatus(platform::VideoPlayerStatus::Failed);
    platform::drainMainLoop();
    std::vector<std::string> names;
    std::vector<std::string> times;
    for (const auto& event : takeEvents()) {
        if (event.valueForKey("event").stringValue() == "timeupdate")
            times.push_back(event.valueForKey("time").stringValue());
        else
            names.push_back(event.valueForKey("event").stringValue());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"play", "pause", "ended", "error"}));
    // The advance to 0.5 s shows up as a time update with "0.500000".
    EXPECT_NE(std::find(times.begin(), times.end(), "0.500000"), times.end());
}

TEST_F(DVAVideoPlayerTest, TheLastSourceWinsOverALoaderStillDelivering)
{
    m_player->setSourceURLResourceCacheVideoConfiguration(DVATestURL("https://cdn.example.test/a.mp4"),
                                                          nullptr, nullptr);
    m_player->setSourceURLResourceCacheVideoConfiguration(DVATestURL("https://cdn.example.test/b.mp4"),
                                                          nullptr, nullptr);
    // Both sources are set before the loop runs, so only the second loader's item may land.
    platform::drainMainLoop();
    ASSERT_TRUE(fake().currentItem());
    EXPECT_EQ(fake().currentItem()->asset()->url().absoluteString(), "https://cdn.example.test/b.mp4");
    // A single item change shows the first source's item never reached the player.
    EXPECT_EQ(fake().itemChangeCount(), 1);
}

// A cached copy that cannot be had falls back to its own address once; a cached copy of a cached copy
// does not go round again.
TEST_F(DVAVideoPlayerTest, AFailedCachedCopyFallsBackToItsAddressOnce)
{
    int stops = 0;
    // Counts stop-buffering notifications posted by this player; the returned token keeps the
    // observer alive for the whole test.
    auto observer = platform::NotificationCenter::defaultCenter().addObserver(
        kDVAVideoPlayerDidStopBufferingNotification, m_player.get(), [&](const auto&) { ++stops; });
    // The url parameter decodes to the plain address the fallback should load.
    setSource("dcache://v?url=https%3A%2F%2Fcdn.example.test%2Fc.mp4");
    ASSERT_TRUE(platform::spinUntil([&] { return fake().currentItem() != nullptr; }));
    EXPECT_EQ(fake().currentItem()->asset()->url().absoluteString(), "https://cdn.example.test/c.mp4");
    // No stop yet: the fallback item is still buffering.
    EXPECT_EQ(stops, 0) << "still buffering the fallback";

    // Here the decoded address is itself a dcache address, so no second fallback is tried;
    // buffering stops once and the previous item stays.
    setSource("dcache://v?url=dcache%3A%2F%2Fv%3Furl%3Dx");
    ASSERT_TRUE(platform::spinUntil([&] { return stops == 1; }));
    EXPECT_EQ(fake().currentItem()->asset()->url().absoluteString(), "https://cdn.example.test/c.mp4");
}

// With the platform player's stall handling off, a stall pauses playback until the first loaded range
// holds the playback buffer ahead of the playhead; later stalls wait for the after-rebuffer amount.
TEST_F(DVAVideoPlayerTest, AStallResumesOnceEnoughIsBufferedAhead)
{
    setSource("https://cdn.example.test/clip.mp4",
              {{"bufferForPlaybackMs", "2000"}, {"bufferForPlaybackAfterRebufferMs", "5000"}});
    EXPECT_FALSE(fake().automaticallyWaitsToMinimizeStalling());
    itemBecomesReady(60);
    m_player->playNativePlayerUserInitiated(false);
    // The playhead sits at 10 s; ranges below are pairs of start and duration in seconds.
    fake().advanceTimeTo(seconds(10));
    auto item = fake().currentItem();
    auto loaded = [&](std::vector<std::pair<double, double>> ranges) {
        std::vector<platform::MediaTimeRange> timeRanges;
        for (auto [start, duration] : ranges)
            timeRanges.push_back({seconds(start), seconds(duration)});
        item->setLoadedTimeRanges(timeRanges);
        platform::drainMainLoop();
    };
    const struct {
        const char* step;
        std::vector<std::pair<double, double>> ranges;
        bool playing;
    } firstStall[] = {
        {"one second ahead", {{0, 11}}, false},
        {"ahead only in a later range", {{0, 10.5}, {10.5, 20}}, false},
        {"two seconds ahead", {{0, 12}}, true},
    };
    fake().stall();
    for (const auto& row : firstStall) {
        SCOPED_TRACE(row.step);
        loaded(row.ranges);
        EXPECT_EQ(fake().rate() > 0, row.playing);
    }
    fake().stall();
    // 13 s is 3 s ahead, short of the 5 s needed after a rebuffer; 15 s is exactly 5 s and
    // resumes.
    loaded({{0, 13}});
    EXPECT_EQ(fake().rate(), 0) << "three seconds are not enough after a rebuffer";
    loaded({{0, 15}});
    EXPECT_GT(fake().rate(), 0);
}

TEST_F(DVAVideoPlayerTest, ResigningActivePausesAndComingBackPlaysOn)
{
    setSource("https://cdn.example.test/clip.mp4", {{"bufferForPlaybackMs", "2000"}});
    itemBecomesReady();
    m_player->playNativePlayerUserInitiated(false);
    platform::drainMainLoop();
    // Clears the events from starting playback so only the resign and return are compared.
    takeEventNames();
    auto& center = platform::NotificationCenter::defaultCenter();
    center.post(platform::ApplicationWillResignActiveNotification);
    EXPECT_EQ(fake().rate(), 0);
    // Ten loaded seconds is more than the 2 s buffer, which would resume playback if the app were
    // active.
    fake().currentItem()->setLoadedTimeRanges({{seconds(0), seconds(10)}});
    platform::drainMainLoop();
    EXPECT_EQ(fake().rate(), 0) << "no rebuffering while inactive";
    center.post(platform::ApplicationDidBecomeActiveNotification);
    EXPECT_GT(fake().rate(), 0);
    platform::drainMainLoop();
    // Resigning sends the page "pause" and coming back sends "play".
    EXPECT_EQ(takeEventNames(), (std::vector<std::string>{"pause", "play"}));
}

// Volumes outside [0, 1] are brought in, nonsense ignored; sound and loading are reported to the manager.
TEST_F(DVAVideoPlayerTest, VolumeAndMuteReachThePlayerAndTheAudioVideoManager)
{
    // The player counts as loaded by the manager from its construction.
    EXPECT_EQ(m_manager->numLoadedPlayer(), 1);
    setSource("https://cdn.example.test/clip.mp4");
    m_player->setMutedUserInitiated(true, false);
    m_player->playNativePlayerUserInitiated(false);
    // Muted playback takes the ambient category; unmuting at 757 moves the session to playback.
    EXPECT_EQ(m_session.category(), platform::AudioSessionCategoryAmbient) << "silent video mixes";
    m_player->setVolumeUserInitiated(-1, true);
    m_player->setVolumeUserInitiated(std::nanf(""), true);
    EXPECT_EQ(fake().volume(), 1);
    m_player->setVolumeUserInitiated(0.25, true);
    // A valid volume is applied even while muted.
    EXPECT_EQ(fake().volume(), 0.25f);
    m_player->setMutedUserInitiated(false, true);
    EXPECT_EQ(m_session.category(), platform::AudioSessionCategoryPlayback) << "the user's sound";
    // 1.5 is clamped down to 1.
    m_player->setVolumeUserInitiated(1.5, true);
    EXPECT_EQ(fake().volume(), 1);
    // An infinite seek time produces no seek on the fake.
    m_player->seekToTime(std::numeric_limits<double>::infinity());
    EXPECT_TRUE(fake().seeks().empty());
    m_player.reset();
    // Destroying the player takes it off the manager's count.
    EXPECT_EQ(m_manager->numLoadedPlayer(), 0);
}

} // namespace
} // namespace ads
