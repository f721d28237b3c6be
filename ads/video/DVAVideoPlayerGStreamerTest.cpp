// The ad's video player on real GStreamer: a clip generated at test time and served by the loopback ad
// server, played to its end through the loader's opaque stream of a download, and through ranged
// downloads under advance buffering control; sent without a length; and sources that cannot be opened.

#include "ads/core/DVAScopedCoreRegistration.h"
#include "ads/core/DVAVideoConfiguration.h"
#include "ads/foundation/DVAFiles.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/telemetry/DVAResourceCache.h"
#include "ads/video/DVAScopedVideoRegistration.h"
#include "ads/video/DVAVideoPlayer.h"
#include "ads/video/DVAVideoTestPage.h"
#include "platform/media/TestVideoClip.h"
#include "platform/media/VideoPlayerItem.h"
#include "platform/runloop/TestSupport.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <unistd.h>

namespace ads {
namespace {

// Generous: several GStreamer tests may share the machine.
constexpr std::chrono::seconds kWatchdog{60};

class LoadedViews final : public platform::Weakable, public DVAVideoPlayerDelegate {
public:
    void playerDidLoadURLWithAVPlayer(DVAVideoPlayer&, const std::optional<platform::URL>&,
                                      const std::shared_ptr<platform::VideoPlayer>&) override
    {
        ++loaded;
    }
    int loaded{0};
};

// A generated clip on a loopback server, an ad page and its video player.
class DVAVideoPlayerGStreamerTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto folder = DVACacheDirectoryURL("video-player-test-" + std::to_string(::getpid()));
        ASSERT_FALSE(folder.isError());
        m_folder = *folder;
        auto clipPath = m_folder / "clip.mp4";
        ASSERT_TRUE(platform::writeTestVideoClip(clipPath, {.numberOfFrames = 15}));
        std::ifstream file(clipPath, std::ios::binary);
        m_clip.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        m_server = adserver::AdServer::start({}).releaseValue();
        m_server->addFixture("/video/clip.mp4", {.contentType = "video/mp4", .body = m_clip});
        makePlayer();
    }
    // A new page and player, as for the next ad.
    void makePlayer()
    {
        m_player.reset();
        m_page = std::make_unique<DVAVideoTestPage>(m_adViewDelegate, platform::Rect{0, 0, 320, 240});
        m_player = std::make_unique<DVAVideoPlayer>(*m_page->adView);
        m_player->setDelegate(&m_views);
        m_views.loaded = 0;
    }
    std::shared_ptr<DVAResourceCache> startedDownload(const std::string& path)
    {
        auto cache = DVAResourceCache::create(platform::URLRequest(DVATestURL(m_server->url(path))),
                                              m_folder / ("download-" + std::to_string(++m_downloads)),
                                              DVARemoveFileOnDealloc::Yes);
        cache->start();
        return cache;
    }
    void TearDown() override
    {
        m_player.reset();
        m_page.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    platform::URL clipURL() const { return DVATestURL(m_server->url("/video/clip.mp4")); }
    bool heard(const std::string& event, std::size_t times = 1)
    {
        auto names = m_page->videoEvents();
        return static_cast<std::size_t>(std::count(names.begin(), names.end(), event)) >= times;
    }
    // Loads the source, checks the page heard it can play through, then plays it to its end.
    void playToTheEnd(const std::optional<platform::URL>& url, std::shared_ptr<DVAResourceCache> cache,
                      std::shared_ptr<DVAVideoConfiguration> configuration)
    {
        m_player->setSourceURLResourceCacheVideoConfiguration(url, std::move(cache),
                                                              std::move(configuration));
        ASSERT_TRUE(platform::spinUntil([&] { return m_views.loaded == 1; }, kWatchdog));
        EXPECT_EQ(m_page->videoEvents(), std::vector<std::string>{"canplaythrough"});
        EXPECT_GT(m_player->videoSize().width, 0);
        m_player->playNativePlayerUserInitiated(false);
        ASSERT_TRUE(platform::spinUntil([&] { return heard("ended"); }, kWatchdog));
        EXPECT_EQ(m_page->videoEvents(),
                  (std::vector<std::string>{"canplaythrough", "play", "pause", "ended"}));
        EXPECT_GE(m_page->messages("onVideoEvent").size(), 6u) << "time updates while it played";
    }

    DVAScopedSettings m_settings;
    DVAScopedCoreRegistration m_coreRegistration;
    DVAScopedVideoRegistration m_videoRegistration;
    std::filesystem::path m_folder;
    std::string m_clip;
    int m_downloads{0};
    std::unique_ptr<adserver::AdServer> m_server;
    DVAAdViewDelegate m_adViewDelegate;
    std::unique_ptr<DVAVideoTestPage> m_page;
    LoadedViews m_views;
    std::unique_ptr<DVAVideoPlayer> m_player;
};

TEST_F(DVAVideoPlayerGStreamerTest, AClipDownloadingIntoACachePlaysThroughTheStreamToItsEnd)
{
    auto cache = startedDownload("/video/clip.mp4");
    playToTheEnd(std::nullopt, cache, nullptr);
    EXPECT_EQ(m_player->player()->currentItem()->asset()->url().scheme(), "dva-stream");
}

// Under advance buffering control the player reads the clip through the asset-loading item, whose
// ranged downloads the buffer paces.
TEST_F(DVAVideoPlayerGStreamerTest, AClipPlaysToItsEndFromRangedDownloads)
{
    auto configuration = DVAVideoConfiguration::initWithDictionary(
        {{"minBufferMs", 1000}, {"maxBufferMs", 30000}, {"assetLoadingPlayerItemRefreshTimeMs", 50}});
    playToTheEnd(clipURL(), nullptr, configuration);
    EXPECT_EQ(m_player->player()->currentItem()->asset()->url().scheme(), "video");
    auto requests = m_server->requestsForPath("/video/clip.mp4");
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().header("Range"), "bytes=0-");
}

// A clip sent chunked, without a length (as CDNs and transcoders that stream send it), plays through the
// app scheme as a stream of unknown size, from a download and from ranged downloads; once it has all
// come, a seek back to the start plays it again from what was downloaded.
TEST_F(DVAVideoPlayerGStreamerTest, AClipSentWithoutALengthPlaysAndSeeksOnceDownloaded)
{
    m_server->addFixture(
        "/video/chunked.mp4",
        {.contentType = "video/mp4", .body = m_clip, .throttleBytesPerSecond = 200'000, .chunked = true});
    auto chunkedURL = DVATestURL(m_server->url("/video/chunked.mp4"));
    const struct {
        const char* road;
        bool ranged;
    } roads[] = {{"the stream of a download", false}, {"ranged downloads", true}};
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        makePlayer();
        std::shared_ptr<DVAResourceCache> cache;
        if (road.ranged) {
            playToTheEnd(
                chunkedURL, nullptr,
                DVAVideoConfiguration::initWithDictionary({{"minBufferMs", 1000},
                                                           {"maxBufferMs", 30000},
                                                           {"assetLoadingPlayerItemRefreshTimeMs", 50}}));
            if (HasFatalFailure())
                return;
        } else {
            cache = startedDownload("/video/chunked.mp4");
            playToTheEnd(std::nullopt, cache, nullptr);
            if (HasFatalFailure())
                return;
            ASSERT_TRUE(platform::spinUntil([&] { return cache->completed(); }, kWatchdog));
            EXPECT_EQ(cache->contentLength(), 0) << "no length was sent";
        }
        // The page seeks back to the start and plays again: the seek lands there, and the clip plays
        // to its end once more.
        m_player->seekToTime(0);
        ASSERT_TRUE(
            platform::spinUntil([&] { return m_player->player()->currentTime().seconds() < 0.1; }, kWatchdog))
            << m_player->player()->currentTime().seconds();
        m_player->playNativePlayerUserInitiated(false);
        ASSERT_TRUE(platform::spinUntil([&] { return heard("ended", 2); }, kWatchdog));
    }
}

// A source that cannot be opened, read by the player itself or through a download, tells the page
// "error" once and ends buffering, so nothing counts the player as buffering any more.
TEST_F(DVAVideoPlayerGStreamerTest, ASourceThatCannotBeOpenedTellsThePageOnceAndEndsBuffering)
{
    std::string corrupt = m_clip;
    // Every box of the file garbled: a server's error page or a truncated upload under a video's name.
    for (std::size_t index = 0; index < corrupt.size(); index += 3)
        corrupt[index] = static_cast<char>(corrupt[index] ^ 0x5a);
    m_server->addFixture("/video/corrupt.mp4", {.contentType = "video/mp4", .body = corrupt});
    const struct {
        const char* source;
        const char* path;
        bool download;
    } sources[] = {
        {"nothing at the address", "/video/missing.mp4", false},
        {"not a video", "/video/corrupt.mp4", false},
        {"a download of nothing", "/video/missing.mp4", true},
        {"a download of what is not a video", "/video/corrupt.mp4", true},
    };
    for (const auto& source : sources) {
        SCOPED_TRACE(source.source);
        makePlayer();
        int stops = 0;
        auto observer = platform::NotificationCenter::defaultCenter().addObserver(
            kDVAVideoPlayerDidStopBufferingNotification, m_player.get(), [&](const auto&) { ++stops; });
        if (source.download)
            m_player->setSourceURLResourceCacheVideoConfiguration(std::nullopt, startedDownload(source.path),
                                                                  nullptr);
        else
            m_player->setSourceURLResourceCacheVideoConfiguration(DVATestURL(m_server->url(source.path)),
                                                                  nullptr, nullptr);
        ASSERT_TRUE(platform::spinUntil([&] { return heard("error") && stops > 0; }, kWatchdog))
            << "heard " << m_page->videoEvents().size() << " events, " << stops << " stops";
        // What the player still hears of the failure (the loader's report, the item taken out and put
        // back by the view) tells the page nothing more.
        platform::spinFor(std::chrono::milliseconds(20));
        platform::drainMainLoop();
        auto item = m_player->player()->currentItem();
        m_player->player()->replaceCurrentItemWithPlayerItem(nullptr);
        m_player->player()->replaceCurrentItemWithPlayerItem(item);
        platform::drainMainLoop();
        EXPECT_EQ(m_page->videoEvents(), std::vector<std::string>{"error"});
        EXPECT_EQ(stops, 1);
        EXPECT_EQ(m_views.loaded, 0);
    }
}

} // namespace
} // namespace ads
