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

#include <functional>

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

// Under advance buffering control the loader hands the player an item that reads through ranged
// downloads, each capped here at 5 000 bytes. The read waits through a stall, and a download cut
// mid-stream is replaced by one from where the read stands: the player gets every byte once, in order,
// and no range request ever starts again from the beginning.
TEST(DVAAssetLoadingVideoPlayerItemTest, RangedDownloadsGoOnThroughAStallAndACutFromWhereTheReadStands)
{
    platform::ScopedManualClock clock;
    DVAScopedSettings settings;
    auto server = adserver::AdServer::start({}).releaseValue();
    auto body = DVAPatternedBody(20'000);
    const adserver::Fixture steady{
        .contentType = "video/mp4", .body = body, .throttleBytesPerSecond = 10'000};
    server->addFixture("/clip.mp4", steady);
    auto config = configuration({{"minBufferMs", 1000},
                                 {"maxBufferMs", 60000},
                                 {"assetLoadingPlayerItemRefreshTimeMs", 100},
                                 {"videoAssetLoaderMaxContentSizeInBytes", 5000},
                                 {"videoAssetMaxLoadableChunkSizeInBytes", 4096}});
    ASSERT_TRUE(config->enableAdvanceBufferingControl());
    RecordingLoaderDelegate delegate;
    auto loader = DVAVideoLoader::create();
    loader->setDelegate(&delegate);
    auto videoURL = url(server->url("/clip.mp4"));
    loader->loadURLResourceCacheConfiguration(videoURL, nullptr, config);
    ASSERT_TRUE(loader->playerItem());
    const auto& assetURL = loader->playerItem()->asset()->url();
    EXPECT_EQ(assetURL.scheme(), "video");
    EXPECT_EQ(assetURL.absoluteString().find("clip"), std::string::npos) << assetURL.absoluteString();
    auto& resourceLoader = loader->playerItem()->asset()->resourceLoader();
    // Each step moves the clock on by a tenth of a second, which sends the server's next slice, and
    // gives the downloads real time to pass it on. Steps go on until the condition holds or the
    // real-time watchdog gives up: how many a read needs depends on how fast the machine is.
    auto stepUntil = [&](DVAPlayerRead& read, const std::function<bool()>& condition) {
        return platform::spinUntil([&] {
            clock.advance(100ms);
            platform::spinFor(10ms);
            platform::drainMainLoop();
            platform::spinFor(10ms);
            read.collect();
            return condition();
        });
    };

    // What the player asks first: what the video is, and its first bytes.
    DVAPlayerRead probe(
        true, platform::AssetResourceLoadingRequest::DataRequest{.requestedOffset = 0, .requestedLength = 2},
        assetURL);
    resourceLoader.startRequest(probe.request);
    ASSERT_TRUE(stepUntil(probe, [&] { return probe.finished; }));
    EXPECT_FALSE(probe.error);
    ASSERT_TRUE(probe.information);
    EXPECT_EQ(probe.information->contentType, "video/mp4");
    EXPECT_EQ(probe.information->contentLength, 20'000);
    EXPECT_EQ(probe.bytes, body.substr(0, 2));

    // Then the whole video, as a pipeline reads it.
    DVAPlayerRead whole(
        false,
        platform::AssetResourceLoadingRequest::DataRequest{
            .requestedOffset = 0, .requestedLength = 20'000, .requestsAllDataToEndOfResource = true},
        assetURL);
    resourceLoader.startRequest(whole.request);
    ASSERT_TRUE(stepUntil(whole, [&] { return whole.bytes.size() >= 6'000; })) << whole.bytes.size();

    // A stall: no byte comes for a while. The read waits and nothing fails.
    auto held = whole.bytes.size();
    platform::spinFor(50ms);
    platform::drainMainLoop();
    whole.collect();
    EXPECT_EQ(whole.bytes.size(), held);
    EXPECT_FALSE(whole.finished);

    // The next download is cut mid-stream.
    auto requestsBeforeCut = server->requestsForPath("/clip.mp4").size();
    server->addFixture("/clip.mp4", {.contentType = "video/mp4",
                                     .body = body,
                                     .failure = adserver::FixtureFailure::CutBody,
                                     .cutAfterBytes = 1'500});
    ASSERT_TRUE(
        stepUntil(whole, [&] { return server->requestsForPath("/clip.mp4").size() > requestsBeforeCut; }));
    server->addFixture("/clip.mp4", steady);
    ASSERT_TRUE(stepUntil(whole, [&] { return whole.finished; })) << whole.bytes.size();

    EXPECT_FALSE(whole.error);
    EXPECT_TRUE(whole.bytes == body) << "every byte once, in order";
    EXPECT_EQ(delegate.failed, 0);
    std::vector<std::int64_t> starts;
    for (const auto& request : server->requestsForPath("/clip.mp4")) {
        auto range = request.header("Range");
        ASSERT_TRUE(range && range->starts_with("bytes=") && range->ends_with("-")) << range.value_or("");
        starts.push_back(std::stoll(range->substr(6)));
    }
    ASSERT_GE(starts.size(), 5u) << "downloads capped at 5 000 bytes, and one cut";
    EXPECT_EQ(starts.front(), 0);
    EXPECT_TRUE(std::is_sorted(starts.begin(), starts.end()));
    EXPECT_EQ(std::count(starts.begin(), starts.end(), 0), 1) << "nothing started again from the beginning";
    loader.reset();
    platform::drainMainLoop();
}

} // namespace
} // namespace ads
