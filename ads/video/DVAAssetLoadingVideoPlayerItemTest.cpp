#include "ads/video/DVAAssetLoadingVideoPlayerItem.h"

#include "ads/core/DVAVideoConfiguration.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/video/DVAPlayerReadTestSupport.h"
#include "ads/video/DVAVideoAssetLoader.h"
#include "ads/video/DVAVideoLoader.h"
#include "platform/foundation/ValuesForTesting.h"
#include "platform/media/FakeVideoPlayer.h"
#include "platform/media/VideoPlayerItem.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>

using namespace std::chrono_literals;

namespace ads {
namespace {

using platform::values_for_testing::url;

platform::MediaTime seconds(double value)
{
    return platform::MediaTime::makeWithSeconds(value, 600);
}

std::shared_ptr<DVAVideoConfiguration> configuration(platform::Dictionary settings)
{
    return DVAVideoConfiguration::initWithDictionary(settings);
}

class TestPlayer final : public platform::Weakable, public DVAAssetLoadingPlayer {
public:
    const std::shared_ptr<platform::VideoPlayer>& player() const override { return m_player; }
    bool hasPostedCanPlayThrough() const override { return canPlayThrough; }

    std::shared_ptr<platform::FakeVideoPlayer> fake = platform::FakeVideoPlayer::create();
    bool canPlayThrough{false};

private:
    std::shared_ptr<platform::VideoPlayer> m_player = fake;
};

// Loading follows the buffer ahead of the playhead as playback and loading move it: on below the
// minimum, off from the maximum (once the page heard "canplaythrough", unless told to ignore it), on
// again whenever the playhead leaves what is held.
TEST(DVAAssetLoadingVideoPlayerItemTest, LoadingFollowsTheBufferAheadOfThePlayhead)
{
    platform::ScopedManualClock clock;
    DVAScopedSettings settings;
    struct Step {
        double loadedUntil;
        double playhead;
        bool canPlayThrough;
        bool loading;
    };
    struct Case {
        const char* name;
        platform::Dictionary settings;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases{
        {"a minimum and a maximum",
         {{"minBufferMs", 2000}, {"maxBufferMs", 5000}},
         {{10, 0, false, false},
          {10, 6, false, false},
          {10, 8.5, false, true},
          {12, 8.5, false, true},
          {14, 9, false, false},
          {14, 20, false, true}}},
        {"a maximum that waits for canplaythrough",
         {{"minBufferMs", 2000}, {"maxBufferMs", 5000}, {"videoBufferShouldIgnoreCanPlayThrough", false}},
         {{10, 0, false, true}, {10, 0.5, true, false}}},
        {"a minimum alone never stops loading",
         {{"minBufferMs", 2000}},
         {{0, 0, true, true}, {30, 0.5, true, true}}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto config = configuration(testCase.settings);
        auto item = DVAAssetLoadingVideoPlayerItem::create(
            url("https://cdn.example.test/clip.mp4"),
            std::make_unique<DVAVideoAssetLoader>(url("https://cdn.example.test/clip.mp4"), nullptr, config),
            config);
        TestPlayer player;
        player.fake->replaceCurrentItemWithPlayerItem(item->playerItem());
        item->setPlayer(&player);
        EXPECT_TRUE(item->loadingEnabled());
        double playhead = 0;
        for (const auto& step : testCase.steps) {
            SCOPED_TRACE("loaded until " + std::to_string(step.loadedUntil) + ", playhead at " +
                         std::to_string(step.playhead));
            player.canPlayThrough = step.canPlayThrough;
            item->playerItem()->setLoadedTimeRanges({{seconds(0), seconds(step.loadedUntil)}});
            if (step.playhead != playhead)
                player.fake->advanceTimeTo(seconds(step.playhead));
            playhead = step.playhead;
            platform::drainMainLoop();
            EXPECT_EQ(item->loadingEnabled(), step.loading);
        }
        item.reset();
        platform::drainMainLoop();
    }
}

class RecordingLoaderDelegate final : public platform::Weakable, public DVAVideoLoaderDelegate {
public:
    void videoLoaderDidStartedLoadingURL(DVAVideoLoader&, const std::optional<platform::URL>&) override
    {
        ++started;
    }
    void videoLoaderDidFailToLoadURLWithError(DVAVideoLoader&, const std::optional<platform::URL>&,
                                              const platform::Error&) override
    {
        ++failed;
    }
    int started{0};
    int failed{0};
};

// Ranged downloads of a 20 000-byte body from the loopback server, whose slices come as the manual clock
// moves, read as the platform player reads the loader's item.
class DVARangedDownloadsTest : public testing::Test {
protected:
    void SetUp() override { m_server->addFixture("/clip.mp4", steady()); }
    void TearDown() override
    {
        m_loader.reset();
        platform::drainMainLoop();
    }

    // The body at 10 000 bytes a second of the manual clock.
    adserver::Fixture steady() const
    {
        return {.contentType = "video/mp4", .body = m_body, .throttleBytesPerSecond = 10'000};
    }
    platform::URL clipURL() const { return url(m_server->url("/clip.mp4")); }
    // Loads the clip under advance buffering control with these settings.
    void load(const platform::Dictionary& settings, platform::WeakPtr<DVAAssetLoadingPlayer> player = nullptr)
    {
        auto config = configuration(settings);
        ASSERT_TRUE(config->enableAdvanceBufferingControl());
        m_loader = DVAVideoLoader::create(player);
        m_loader->setDelegate(&m_delegate);
        m_loader->loadURLResourceCacheConfiguration(clipURL(), nullptr, config);
        ASSERT_TRUE(m_loader->playerItem());
    }
    // Bytes handed over while playback time stands still stop past 3 000, in pieces of 1 000.
    void loadStoppingPastThreeThousandBytes()
    {
        load({{"minBufferMs", 1000},
              {"assetLoadingPlayerItemRefreshTimeMs", 100},
              {"assetLoadingPlayerItemNoBufferUpdateMaxContentSize", 3000},
              {"videoAssetMaxLoadableChunkSizeInBytes", 1000}});
    }
    const platform::URL& assetURL() const { return m_loader->playerItem()->asset()->url(); }
    // A read of the platform player's that wants content information (the first one), or not.
    DVAPlayerRead playerRead(bool contentInformation,
                             platform::AssetResourceLoadingRequest::DataRequest data) const
    {
        return DVAPlayerRead(contentInformation, data, assetURL());
    }
    // The player's first read: the whole clip, with its content information.
    DVAPlayerRead wholeClipRead() const
    {
        return playerRead(
            true, {.requestedOffset = 0, .requestedLength = 20'000, .requestsAllDataToEndOfResource = true});
    }
    void read(DVAPlayerRead& playerRead)
    {
        m_loader->playerItem()->asset()->resourceLoader().startRequest(playerRead.request);
    }
    // Each step moves the clock on by `step`, which sends the server's next slices, and gives the
    // downloads real time to pass them on. Steps go on until the condition holds or the real-time
    // watchdog gives up: how many a read needs depends on how fast the machine is.
    bool stepUntil(DVAPlayerRead& playerRead, const std::function<bool()>& condition,
                   std::chrono::milliseconds step = 100ms)
    {
        return platform::spinUntil(
            [&] {
                m_clock.advance(step);
                platform::spinFor(10ms);
                platform::drainMainLoop();
                platform::spinFor(10ms);
                playerRead.collect();
                return condition();
            },
            30s);
    }
    // Where each range request for the clip began, in order.
    std::vector<std::int64_t> rangeStarts() const
    {
        std::vector<std::int64_t> starts;
        for (const auto& request : m_server->requestsForPath("/clip.mp4")) {
            auto range = request.header("Range").value_or("");
            if (!range.starts_with("bytes=") || !range.ends_with("-")) {
                ADD_FAILURE() << "Range: " << range;
                continue;
            }
            starts.push_back(std::stoll(range.substr(6)));
        }
        return starts;
    }

    platform::ScopedManualClock m_clock;
    DVAScopedSettings m_settings;
    const std::string m_body = DVAPatternedBody(20'000);
    std::unique_ptr<adserver::AdServer> m_server = adserver::AdServer::start({}).releaseValue();
    RecordingLoaderDelegate m_delegate;
    std::shared_ptr<DVAVideoLoader> m_loader;
};

// Under advance buffering control the loader hands the player an item that reads through ranged
// downloads, each capped here at 5 000 bytes. The read waits through a stall, and a download cut
// mid-stream is replaced by one from where the read stands: the player gets every byte once, in order,
// and no range request ever starts again from the beginning.
TEST_F(DVARangedDownloadsTest, RangedDownloadsGoOnThroughAStallAndACutFromWhereTheReadStands)
{
    load({{"minBufferMs", 1000},
          {"maxBufferMs", 60000},
          {"assetLoadingPlayerItemRefreshTimeMs", 100},
          {"videoAssetLoaderMaxContentSizeInBytes", 5000},
          {"videoAssetMaxLoadableChunkSizeInBytes", 4096}});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(assetURL().scheme(), "video");
    EXPECT_EQ(assetURL().absoluteString().find("clip"), std::string::npos) << assetURL().absoluteString();

    // What the player asks first: what the video is, and its first bytes.
    auto probe = playerRead(true, {.requestedOffset = 0, .requestedLength = 2});
    read(probe);
    ASSERT_TRUE(stepUntil(probe, [&] { return probe.finished; }));
    EXPECT_FALSE(probe.error);
    ASSERT_TRUE(probe.information);
    EXPECT_EQ(probe.information->contentType, "video/mp4");
    EXPECT_EQ(probe.information->contentLength, 20'000);
    EXPECT_EQ(probe.bytes, m_body.substr(0, 2));

    // Then the whole video, as a pipeline reads it.
    auto whole = playerRead(
        false, {.requestedOffset = 0, .requestedLength = 20'000, .requestsAllDataToEndOfResource = true});
    read(whole);
    ASSERT_TRUE(stepUntil(whole, [&] { return whole.bytes.size() >= 6'000; })) << whole.bytes.size();

    // A stall: no byte comes for a while. The read waits and nothing fails.
    auto held = whole.bytes.size();
    platform::spinFor(50ms);
    platform::drainMainLoop();
    whole.collect();
    EXPECT_EQ(whole.bytes.size(), held);
    EXPECT_FALSE(whole.finished);

    // The next download is cut mid-stream.
    auto requestsBeforeCut = m_server->requestsForPath("/clip.mp4").size();
    m_server->addFixture("/clip.mp4", {.contentType = "video/mp4",
                                       .body = m_body,
                                       .failure = adserver::FixtureFailure::CutBody,
                                       .cutAfterBytes = 1'500});
    ASSERT_TRUE(
        stepUntil(whole, [&] { return m_server->requestsForPath("/clip.mp4").size() > requestsBeforeCut; }));
    m_server->addFixture("/clip.mp4", steady());
    ASSERT_TRUE(stepUntil(whole, [&] { return whole.finished; })) << whole.bytes.size();

    EXPECT_FALSE(whole.error);
    EXPECT_TRUE(whole.bytes == m_body) << "every byte once, in order";
    EXPECT_EQ(m_delegate.failed, 0);
    auto starts = rangeStarts();
    ASSERT_GE(starts.size(), 5u) << "downloads capped at 5 000 bytes, and one cut";
    EXPECT_EQ(starts.front(), 0);
    EXPECT_TRUE(std::is_sorted(starts.begin(), starts.end()));
    EXPECT_EQ(std::count(starts.begin(), starts.end(), 0), 1) << "nothing started again from the beginning";
}

// A download that brings nothing (a server that hangs) is ended once it has brought no byte for the
// longest download wait, and the read asks again from where it stands: the next download serves it,
// or, once the configured number of downloads went bad, the read fails.
TEST_F(DVARangedDownloadsTest, ADownloadThatBringsNothingIsEndedAndAskedAgainUpToTheBadAttemptLimit)
{
    const struct {
        const char* name;
        bool hangsOnce;
        std::int64_t attempts;
    } cases[] = {{"a server that hangs once", true, -1}, {"a server that keeps hanging", false, 2}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        m_server->addFixture("/clip.mp4", steady());
        load({{"minBufferMs", 1000},
              {"assetLoadingPlayerItemRefreshTimeMs", 100},
              {"videoAssetLoaderMaxContentSizeInBytes", 5000},
              {"videoAssetLoaderMaxDownloadWaitTimeMs", 2000},
              {"assetLoadingPlayerItemMaxDataLoadingFailedAttempts", testCase.attempts}});
        ASSERT_FALSE(HasFatalFailure());
        auto probe = playerRead(true, {.requestedOffset = 0, .requestedLength = 2});
        read(probe);
        ASSERT_TRUE(stepUntil(probe, [&] { return probe.finished; }));

        m_server->addFixture("/clip.mp4", {.failure = adserver::FixtureFailure::Hang});
        auto ahead = playerRead(false, {.requestedOffset = 12'000, .requestedLength = 1'000});
        read(ahead);
        // Downloads from where the read stands, in this case.
        auto asked = [&, earlier = rangeStarts().size()] {
            auto starts = rangeStarts();
            return std::count(starts.begin() + static_cast<std::ptrdiff_t>(earlier), starts.end(), 12'000);
        };
        ASSERT_TRUE(stepUntil(ahead, [&] { return asked() == 1; }));
        if (testCase.hangsOnce)
            m_server->addFixture("/clip.mp4", steady());
        // Four seconds without a byte are not yet a stall; the rule, not the connection's time-out a
        // minute on, ends the read's wait well before fifteen.
        auto before = m_clock.monotonicMilliseconds();
        auto waited = [&] { return m_clock.monotonicMilliseconds() - before; };
        ASSERT_TRUE(stepUntil(
            ahead, [&] { return waited() >= 4'000; }, 250ms));
        EXPECT_EQ(asked(), 1);
        ASSERT_TRUE(stepUntil(
            ahead, [&] { return ahead.finished || waited() > 15'000; }, 250ms));
        ASSERT_TRUE(ahead.finished) << "still waiting after " << waited() << " ms";
        if (testCase.hangsOnce) {
            EXPECT_FALSE(ahead.error);
            EXPECT_EQ(ahead.bytes, m_body.substr(12'000, 1'000));
            EXPECT_EQ(asked(), 2);
        } else {
            ASSERT_TRUE(ahead.error);
            EXPECT_EQ(ahead.error->localizedDescription(), "Too many bad attempts.");
            EXPECT_GE(asked(), 2);
        }
        m_loader.reset();
        platform::drainMainLoop();
    }
}

// The player reads one range at a time: a new read ends the one still waiting, and says why.
TEST_F(DVARangedDownloadsTest, ANewReadEndsTheOneStillWaiting)
{
    m_server->addFixture("/clip.mp4", {.failure = adserver::FixtureFailure::Hang});
    load({{"minBufferMs", 1000}});
    ASSERT_FALSE(HasFatalFailure());
    auto first = playerRead(true, {.requestedOffset = 0, .requestedLength = 2});
    auto second = playerRead(true, {.requestedOffset = 0, .requestedLength = 2});
    read(first);
    read(second);
    ASSERT_TRUE(stepUntil(first, [&] { return first.finished; }));
    ASSERT_TRUE(first.error);
    EXPECT_EQ(first.error->localizedDescription(), "Video asset loader's loading cancelled by new request.");
    second.collect();
    EXPECT_FALSE(second.finished);
}

// Bytes handed over while playback time stands still stop past the configured amount: the refresh stops
// and the download is let go, however much more it could bring, until the loaded ranges move again.
TEST_F(DVARangedDownloadsTest, BytesTakenWhilePlaybackStandsStillStopUntilTheLoadedRangesMove)
{
    loadStoppingPastThreeThousandBytes();
    ASSERT_FALSE(HasFatalFailure());
    auto whole = wholeClipRead();
    read(whole);
    ASSERT_TRUE(stepUntil(whole, [&] { return whole.bytes.size() > 3'000; }));
    int steps = 0;
    ASSERT_TRUE(stepUntil(whole, [&] { return ++steps == 10; }));
    auto held = whole.bytes.size();
    EXPECT_LE(held, 4'000u) << "stopped once more than 3 000 bytes were taken";
    steps = 0;
    ASSERT_TRUE(stepUntil(whole, [&] { return ++steps == 10; }));
    EXPECT_EQ(whole.bytes.size(), held) << "a second of steps brought nothing";

    // Playback moving on, as the loaded ranges say, lets the bytes come again.
    int moves = 0;
    ASSERT_TRUE(stepUntil(whole, [&] {
        m_loader->playerItem()->setLoadedTimeRanges({{seconds(0), seconds(0.001 * ++moves)}});
        return whole.finished;
    }));
    EXPECT_FALSE(whole.error);
    EXPECT_TRUE(whole.bytes == m_body);
}

// A refresh already on its way when the bytes stop (a busy machine runs it late) leaves them stopped: it
// neither hands over more nor starts the refresh again. Here the item's queue is held on the first bytes
// it hands over, while the refreshes of two steps queue up behind it.
TEST_F(DVARangedDownloadsTest, ARefreshRunLateLeavesTheBytesStopped)
{
    m_server->addFixture("/clip.mp4", {.contentType = "video/mp4", .body = m_body});
    loadStoppingPastThreeThousandBytes();
    ASSERT_FALSE(HasFatalFailure());
    auto whole = wholeClipRead();
    auto holding = std::make_shared<std::atomic<bool>>(false);
    std::promise<void> release;
    whole.request->setAnswerCallback(
        [holding, released = release.get_future().share(), request = std::weak_ptr(whole.request)] {
            auto strongRequest = request.lock();
            if (!strongRequest || strongRequest->currentOffset() == 0 || holding->exchange(true))
                return;
            released.wait_for(10s);
        });
    read(whole);
    ASSERT_TRUE(stepUntil(whole, [&] { return holding->load(); }));
    int steps = 0;
    ASSERT_TRUE(stepUntil(whole, [&] { return ++steps == 2; }));
    release.set_value();
    steps = 0;
    ASSERT_TRUE(stepUntil(whole, [&] { return ++steps == 10; }));
    EXPECT_LE(whole.bytes.size(), 4'000u);
}

// A size cap on each download and no maximum buffer: the bit rate sets no cap of its own (a maximum of
// 0 is none given), so each download runs to its 5 000 bytes and the body comes in four requests rather
// than one per piece handed over.
TEST_F(DVARangedDownloadsTest, ASizeCapWithoutAMaximumBufferMakesOneRequestPerCappedDownload)
{
    TestPlayer player;
    load({{"enableAdvanceBufferingControl", true},
          {"assetLoadingPlayerItemRefreshTimeMs", 100},
          {"videoAssetLoaderMaxContentSizeInBytes", 5000},
          {"videoAssetLoaderMaxDownloadWaitTimeMs", 10000},
          {"videoAssetMaxLoadableChunkSizeInBytes", 1000}},
         &player);
    ASSERT_FALSE(HasFatalFailure());
    // Playing at a second in, with 80 000 bits a second measured: enough for the bit rate to cap.
    auto item = m_loader->playerItem();
    player.fake->replaceCurrentItemWithPlayerItem(item);
    item->setVideoTracks({platform::VideoTrack{.naturalSize = {320, 240}, .estimatedDataRate = 80'000}});
    item->setLoadedTimeRanges({{seconds(0), seconds(2)}});
    player.fake->advanceTimeTo(seconds(1));
    auto whole = wholeClipRead();
    read(whole);
    ASSERT_TRUE(stepUntil(whole, [&] { return whole.finished; })) << whole.bytes.size();
    EXPECT_FALSE(whole.error);
    EXPECT_TRUE(whole.bytes == m_body);
    EXPECT_EQ(rangeStarts(), (std::vector<std::int64_t>{0, 5'000, 10'000, 15'000}));
}

// In a fresh process: the first ranged download writes "video_asset_0.cache" in the video asset folder,
// and a read far ahead of what it holds opens "bytes=<offset>-" of the video into the next file. The
// child prints what it found and exits.
TEST_F(DVARangedDownloadsTest, TheFirstDownloadOfAProcessIsFileZeroAndAReadFarAheadOpensTheNext)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto files = [] {
        std::vector<std::string> names;
        for (const auto& entry :
             std::filesystem::directory_iterator(*DVAVideoAssetLoader::videoAssetDirectory()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        std::string list;
        for (const auto& name : names)
            list += name + " ";
        return list;
    };
    auto child = [&] {
        load({{"minBufferMs", 1000}, {"assetLoadingPlayerItemRefreshTimeMs", 100}});
        auto probe = playerRead(true, {.requestedOffset = 0, .requestedLength = 2});
        read(probe);
        stepUntil(probe, [&] { return probe.finished; });
        std::cerr << "first: " << files() << ";";
        auto ahead = playerRead(false, {.requestedOffset = 15'000, .requestedLength = 100});
        read(ahead);
        stepUntil(ahead, [&] { return m_server->requestsForPath("/clip.mp4").size() == 2; });
        std::cerr << " ahead: " << files() << "for "
                  << m_server->requestsForPath("/clip.mp4").back().header("Range").value_or("") << ";";
        stepUntil(ahead, [&] { return ahead.finished; });
        std::cerr << " read " << (ahead.bytes == m_body.substr(15'000, 100) ? "right" : "wrong") << std::endl;
        m_loader.reset();
        platform::drainMainLoop();
        std::_Exit(0);
    };
    // The first file may still be there while the read ahead begins: it goes with its cache.
    EXPECT_EXIT(child(), testing::ExitedWithCode(0),
                "first: video_asset_0\\.cache ; ahead: (video_asset_0\\.cache )?video_asset_1\\.cache for "
                "bytes=15000-; read right");
}

} // namespace
} // namespace ads
