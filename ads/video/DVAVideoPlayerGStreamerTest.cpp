// The ad's video player on real GStreamer: a clip generated at test time and served by the loopback ad
// server, played to its end through the loader's opaque stream of a download, and through ranged
// downloads under advance buffering control.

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
        std::string body{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        m_server = adserver::AdServer::start({}).releaseValue();
        m_server->addFixture("/video/clip.mp4", {.contentType = "video/mp4", .body = body});
        m_page = std::make_unique<DVAVideoTestPage>(m_adViewDelegate, platform::Rect{0, 0, 320, 240});
        m_player = std::make_unique<DVAVideoPlayer>(*m_page->adView);
        m_player->setDelegate(&m_views);
    }
    void TearDown() override
    {
        m_player.reset();
        m_page.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    platform::URL clipURL() const { return DVATestURL(m_server->url("/video/clip.mp4")); }
    bool heard(const std::string& event)
    {
        auto names = m_page->videoEvents();
        return std::find(names.begin(), names.end(), event) != names.end();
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
    std::unique_ptr<adserver::AdServer> m_server;
    DVAAdViewDelegate m_adViewDelegate;
    std::unique_ptr<DVAVideoTestPage> m_page;
    LoadedViews m_views;
    std::unique_ptr<DVAVideoPlayer> m_player;
};

TEST_F(DVAVideoPlayerGStreamerTest, AClipDownloadingIntoACachePlaysThroughTheStreamToItsEnd)
{
    auto cache = DVAResourceCache::create(platform::URLRequest(clipURL()), m_folder / "download",
                                          DVARemoveFileOnDealloc::Yes);
    cache->start();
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

} // namespace
} // namespace ads
