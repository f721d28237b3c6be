// The ad's video player on real GStreamer: a clip generated at test time, downloaded from the loopback
// ad server into a resource cache, played through the loader's opaque stream to its end.

#include "ads/core/DVAScopedCoreRegistration.h"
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

TEST(DVAVideoPlayerGStreamerTest, AClipDownloadingIntoACachePlaysThroughTheStreamToItsEnd)
{
    DVAScopedSettings settings;
    DVAScopedCoreRegistration coreRegistration;
    DVAScopedVideoRegistration videoRegistration;
    auto folder = DVACacheDirectoryURL("video-player-test-" + std::to_string(::getpid()));
    ASSERT_FALSE(folder.isError());
    auto clipPath = *folder / "clip.mp4";
    ASSERT_TRUE(platform::writeTestVideoClip(clipPath, {.numberOfFrames = 15}));
    std::ifstream file(clipPath, std::ios::binary);
    std::string body{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    auto server = adserver::AdServer::start({}).releaseValue();
    server->addFixture("/video/clip.mp4", {.contentType = "video/mp4", .body = body});

    DVAAdViewDelegate adViewDelegate;
    auto page = std::make_unique<DVAVideoTestPage>(adViewDelegate, platform::Rect{0, 0, 320, 240});

    auto cache = DVAResourceCache::create(platform::URLRequest(DVATestURL(server->url("/video/clip.mp4"))),
                                          *folder / "download", DVARemoveFileOnDealloc::Yes);
    cache->start();
    auto player = std::make_unique<DVAVideoPlayer>(*page->adView);
    LoadedViews views;
    player->setDelegate(&views);
    player->setSourceURLResourceCacheVideoConfiguration(std::nullopt, cache, nullptr);
    ASSERT_TRUE(platform::spinUntil([&] { return views.loaded == 1; }, kWatchdog));
    EXPECT_EQ(page->videoEvents(), std::vector<std::string>{"canplaythrough"});
    EXPECT_EQ(player->player()->currentItem()->asset()->url().scheme(), "dva-stream");
    EXPECT_GT(player->videoSize().width, 0);

    player->playNativePlayerUserInitiated(false);
    ASSERT_TRUE(platform::spinUntil(
        [&] {
            auto names = page->videoEvents();
            return std::find(names.begin(), names.end(), "ended") != names.end();
        },
        kWatchdog));
    EXPECT_EQ(page->videoEvents(), (std::vector<std::string>{"canplaythrough", "play", "pause", "ended"}));
    EXPECT_GE(page->messages("onVideoEvent").size(), 6u) << "time updates while it played";
    player.reset();
    page.reset();
    std::error_code ignored;
    std::filesystem::remove_all(*folder, ignored);
}

} // namespace
} // namespace ads
