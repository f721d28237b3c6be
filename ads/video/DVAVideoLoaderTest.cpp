#include "ads/video/DVAVideoLoader.h"

#include "ads/core/DVASDKCorePageTestSupport.h"
#include "ads/core/DVASDKCoreTestAdView.h"
#include "ads/foundation/DVAFiles.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/telemetry/DVAResourceCache.h"
#include "ads/video/DVAAssetLoadingVideoPlayerItem.h"
#include "ads/video/DVAPlayerReadTestSupport.h"
#include "platform/foundation/ValuesForTesting.h"
#include "platform/media/VideoPlayerItem.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

using namespace std::chrono_literals;

namespace ads {
namespace {

using platform::values_for_testing::url;

// Every byte this process has read from files, pipes and sockets so far.
std::int64_t bytesReadByProcess()
{
    std::ifstream io("/proc/self/io");
    std::string field;
    std::int64_t value = 0;
    while (io >> field >> value) {
        if (field == "rchar:")
            return value;
    }
    ADD_FAILURE() << "no rchar in /proc/self/io";
    return 0;
}

class RecordingPlayer final : public platform::Weakable, public DVAVideoLoaderDelegate {
public:
    void videoLoaderDidStartedLoadingURL(DVAVideoLoader&, const std::optional<platform::URL>& url) override
    {
        reports.push_back("started " + (url ? url->absoluteString() : std::string()));
    }
    void videoLoaderDidFailToLoadURLWithError(DVAVideoLoader&, const std::optional<platform::URL>& url,
                                              const platform::Error& error) override
    {
        reports.push_back("failed " + (url ? url->absoluteString() : std::string()) + ": " +
                          error.localizedDescription());
    }
    std::vector<std::string> reports;
};

class DVAVideoLoaderTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto folder = DVACacheDirectoryURL("video-loader-test-" + std::to_string(::getpid()));
        ASSERT_FALSE(folder.isError());
        m_folder = *folder;
        m_server = adserver::AdServer::start({}).releaseValue();
        m_loader->setDelegate(&m_player);
    }
    void TearDown() override
    {
        m_loader.reset();
        platform::drainMainLoop();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // A download of the body at 10 000 bytes a second of the manual clock (or as the fixture says),
    // started.
    std::shared_ptr<DVAResourceCache> startedDownload(const std::string& body, adserver::Fixture fixture = {})
    {
        fixture.contentType = "video/mp4";
        fixture.body = body;
        if (!fixture.throttleBytesPerSecond)
            fixture.throttleBytesPerSecond = 10'000;
        m_server->addFixture("/clip.mp4", fixture);
        auto cache = DVAResourceCache::create(platform::URLRequest(url(m_server->url("/clip.mp4"))),
                                              m_folder / "clip", DVARemoveFileOnDealloc::Yes);
        cache->start();
        EXPECT_TRUE(platform::spinUntil([&] { return !m_server->requestsForPath("/clip.mp4").empty(); }));
        return cache;
    }
    void read(DVAPlayerRead& playerRead)
    {
        m_loader->playerItem()->asset()->resourceLoader().startRequest(playerRead.request);
    }

    platform::ScopedManualClock m_clock;
    DVAScopedSettings m_settings;
    std::filesystem::path m_folder;
    std::unique_ptr<adserver::AdServer> m_server;
    RecordingPlayer m_player;
    std::shared_ptr<DVAVideoLoader> m_loader = DVAVideoLoader::create();
};

// The player reads the file under a name that gives nothing of it away; a read past what has arrived
// waits, takes what comes in pieces, and finishes once its last byte is there.
TEST_F(DVAVideoLoaderTest, ADownloadPlaysThroughAnOpaqueStreamAndReadsWaitForTheirBytes)
{
    auto body = DVAPatternedBody(20'000);
    auto cache = startedDownload(body);
    m_loader->loadURLResourceCacheConfiguration(url("https://cdn.example.test/clip.mp4"), cache, nullptr);
    ASSERT_TRUE(m_loader->playerItem());
    const auto& streamURL = m_loader->playerItem()->asset()->url();
    EXPECT_EQ(streamURL.scheme(), "dva-stream");
    EXPECT_EQ(streamURL.absoluteString().find(m_folder.string()), std::string::npos);
    ASSERT_TRUE(platform::spinUntil([&] { return !m_player.reports.empty(); }));
    EXPECT_EQ(m_player.reports, std::vector<std::string>{"started https://cdn.example.test/clip.mp4"});

    DVAPlayerRead range(
        true,
        platform::AssetResourceLoadingRequest::DataRequest{.requestedOffset = 1000, .requestedLength = 2500},
        streamURL);
    read(range);
    // One step of the download brings the headers and only bytes below the range: the read learns what
    // it reads before any of its bytes, and is with the loader before more come.
    m_clock.advance(100ms);
    ASSERT_TRUE(platform::spinUntil([&] {
        range.collect();
        return range.information.has_value();
    }));
    EXPECT_TRUE(range.bytes.empty());
    // The next step comes once the read has been served all the file holds of its range: the loader
    // takes the read on a queue of its own, and a test racing ahead of it meanwhile would pile up the
    // whole range before the read is waiting, to be served in one piece.
    auto servedWhatIsHeld = [&] {
        range.collect();
        auto heldOfRange = std::min<std::int64_t>(cache->cachedContentSize(), 3500) - 1000;
        return range.finished || static_cast<std::int64_t>(range.bytes.size()) >= heldOfRange;
    };
    while (!range.finished) {
        auto held = cache->cachedContentSize();
        m_clock.advance(100ms);
        ASSERT_TRUE(platform::spinUntil([&] {
            range.collect();
            return range.finished || cache->cachedContentSize() > held;
        }));
        ASSERT_TRUE(platform::spinUntil(servedWhatIsHeld));
    }
    EXPECT_FALSE(range.error);
    EXPECT_EQ(range.bytes, body.substr(1000, 2500));
    EXPECT_GT(range.pieces, 1) << "served as the bytes came";
    ASSERT_TRUE(range.information);
    EXPECT_EQ(range.information->contentType, "video/mp4");
    EXPECT_EQ(range.information->contentLength, 20'000);
    EXPECT_TRUE(range.information->byteRangeAccessSupported);

    // A read of what is held finishes at once.
    DVAPlayerRead held(
        false,
        platform::AssetResourceLoadingRequest::DataRequest{.requestedOffset = 0, .requestedLength = 100},
        streamURL);
    read(held);
    ASSERT_TRUE(platform::spinUntil([&] {
        held.collect();
        return held.finished;
    }));
    EXPECT_EQ(held.bytes, body.substr(0, 100));
}

// A body whose length no header gives ends only when the download does: a read to its end, holding
// every byte, finishes then, and learns the body's length with it.
TEST_F(DVAVideoLoaderTest, AReadToTheEndOfABodyOfUnknownLengthFinishesWhenTheDownloadEnds)
{
    auto body = DVAPatternedBody(3'000);
    auto cache = startedDownload(body, {.chunked = true});
    m_loader->loadURLResourceCacheConfiguration(std::nullopt, cache, nullptr);
    DVAPlayerRead whole(
        true, platform::AssetResourceLoadingRequest::DataRequest{.requestsAllDataToEndOfResource = true},
        m_loader->playerItem()->asset()->url());
    read(whole);
    // Each step of the clock sends a slice of 1 000 bytes, and the step after the last slice the body's
    // end: each slice is held whole before the clock moves on, or a slice that came in two reads would
    // take a step too many and end the body early.
    for (std::int64_t slice = 1; slice <= 3; ++slice) {
        m_clock.advance(100ms);
        ASSERT_TRUE(platform::spinUntil([&] { return cache->cachedContentSize() >= slice * 1'000; }));
    }
    // The read's first pass runs on the loader's queue, which may hand it to the main loop only now.
    ASSERT_TRUE(platform::spinUntil([&] {
        whole.collect();
        return whole.bytes.size() >= body.size();
    }));
    EXPECT_EQ(whole.bytes, body);
    EXPECT_FALSE(whole.finished) << "nothing yet says the body is whole";

    m_clock.advance(100ms);
    ASSERT_TRUE(platform::spinUntil([&] {
        whole.collect();
        return whole.finished;
    }));
    EXPECT_FALSE(whole.error);
    EXPECT_EQ(whole.bytes, body);
    ASSERT_TRUE(whole.information);
    EXPECT_EQ(whole.information->contentLength, 3'000);
}

// A download cut short fails the reads it cannot serve, and the load with them, instead of ending them
// early as if the video ended there.
TEST_F(DVAVideoLoaderTest, ADownloadCutShortFailsTheReadsAndTheLoad)
{
    auto cache = startedDownload(DVAPatternedBody(20'000),
                                 {.failure = adserver::FixtureFailure::CutBody, .cutAfterBytes = 5'000});
    m_loader->loadURLResourceCacheConfiguration(url("https://cdn.example.test/cut.mp4"), cache, nullptr);
    DVAPlayerRead beyond(
        false,
        platform::AssetResourceLoadingRequest::DataRequest{.requestedOffset = 6'000, .requestedLength = 100},
        m_loader->playerItem()->asset()->url());
    read(beyond);
    ASSERT_TRUE(platform::spinUntil([&] {
        beyond.collect();
        return beyond.finished;
    }));
    ASSERT_TRUE(beyond.error);
    EXPECT_TRUE(beyond.bytes.empty());
    ASSERT_TRUE(platform::spinUntil([&] { return m_player.reports.size() == 2; }));
    std::sort(m_player.reports.begin(), m_player.reports.end());
    EXPECT_EQ(m_player.reports.front().rfind("failed https://cdn.example.test/cut.mp4: ", 0), 0u)
        << m_player.reports.front();
}

// Cancelling fails every read still waiting; later downloads reach no read.
TEST_F(DVAVideoLoaderTest, CancellingFailsTheWaitingReads)
{
    auto cache = startedDownload(DVAPatternedBody(20'000));
    m_loader->loadURLResourceCacheConfiguration(std::nullopt, cache, nullptr);
    const auto& streamURL = m_loader->playerItem()->asset()->url();
    DVAPlayerRead first(
        false,
        platform::AssetResourceLoadingRequest::DataRequest{.requestedOffset = 5000, .requestedLength = 10},
        streamURL);
    DVAPlayerRead second(
        false,
        platform::AssetResourceLoadingRequest::DataRequest{.requestedOffset = 9000, .requestedLength = 10},
        streamURL);
    read(first);
    read(second);
    platform::spinFor(5ms);
    platform::drainMainLoop();
    m_loader->cancel();
    // A read still on its way to the loader fails too, once it arrives.
    ASSERT_TRUE(platform::spinUntil([&] {
        first.collect();
        second.collect();
        return first.finished && second.finished;
    }));
    for (const auto* waiting : {&first, &second}) {
        EXPECT_TRUE(waiting->finished);
        ASSERT_TRUE(waiting->error);
        EXPECT_EQ(waiting->error->localizedDescription(), "Video loading has been explicitly canceled.");
    }
    m_clock.advance(1s);
    platform::spinFor(5ms);
    platform::drainMainLoop();
    EXPECT_TRUE(first.bytes.empty());
}

// A read the player cancels while a piece of it is being served (a seek, the player torn down) ends
// there: the loader reads nothing more for it, and its queue is free for the next read at once.
TEST_F(DVAVideoLoaderTest, AReadCancelledWhileItIsServedIsReadNoFurther)
{
    constexpr std::int64_t kClipBytes = 3 << 20;
    auto file = m_folder / "precached.mp4";
    std::ofstream(file, std::ios::binary) << std::string(static_cast<std::size_t>(kClipBytes), 'v');
    auto cache =
        DVAResourceCache::createCompleted(platform::URLRequest(url("https://cdn.example.test/clip.mp4")),
                                          file, "video/mp4", kClipBytes, DVARemoveFileOnDealloc::Yes);
    m_loader->loadURLResourceCacheConfiguration(url("https://cdn.example.test/clip.mp4"), cache, nullptr);
    const auto& streamURL = m_loader->playerItem()->asset()->url();
    auto& resourceLoader = m_loader->playerItem()->asset()->resourceLoader();
    DVAPlayerRead whole(false,
                        platform::AssetResourceLoadingRequest::DataRequest{.requestedOffset = 0,
                                                                           .requestedLength = kClipBytes},
                        streamURL);
    // The player's answer hook runs as each piece is handed over; the first one cancels the read.
    whole.request->setAnswerCallback([&resourceLoader, request = std::weak_ptr(whole.request)] {
        if (auto cancelled = request.lock())
            resourceLoader.cancelRequest(cancelled);
    });
    auto readBefore = bytesReadByProcess();
    read(whole);

    DVAPlayerRead next(
        false,
        platform::AssetResourceLoadingRequest::DataRequest{.requestedOffset = 0, .requestedLength = 16},
        streamURL);
    read(next);
    ASSERT_TRUE(platform::spinUntil([&] {
        next.collect();
        return next.finished;
    })) << "the loader's queue is still serving the cancelled read";
    EXPECT_FALSE(next.error);
    platform::spinFor(20ms);
    EXPECT_TRUE(whole.request->isCancelled());
    EXPECT_LT(bytesReadByProcess() - readBefore, 2 << 20)
        << "one piece of a mebibyte read, and the next read";
}

// A loader loads once: the second load fails and the first goes on, reported once.
TEST_F(DVAVideoLoaderTest, AnOrdinaryURLBecomesAPlainItemAndALoaderLoadsOnce)
{
    m_loader->loadURLResourceCacheConfiguration(url("https://cdn.example.test/a.mp4"), nullptr, nullptr);
    ASSERT_TRUE(m_loader->playerItem());
    EXPECT_EQ(m_loader->playerItem()->asset()->url().absoluteString(), "https://cdn.example.test/a.mp4");
    auto item = m_loader->playerItem();
    m_loader->loadURLResourceCacheConfiguration(url("https://cdn.example.test/b.mp4"), nullptr, nullptr);
    ASSERT_TRUE(platform::spinUntil([&] { return m_player.reports.size() == 2; }));
    platform::drainMainLoop();
    EXPECT_EQ(m_loader->playerItem(), item);
    std::sort(m_player.reports.begin(), m_player.reports.end());
    EXPECT_EQ(m_player.reports,
              (std::vector<std::string>{"failed https://cdn.example.test/b.mp4: Video loader already used.",
                                        "started https://cdn.example.test/a.mp4"}));
}

// Without the SDK core nothing resolves a "dcache" URL: the load fails with the resolver's error.
TEST_F(DVAVideoLoaderTest, ADCacheURLThatDoesNotResolveFails)
{
    auto dcache = url("dcache://video?url=https%3A%2F%2Fcdn.example.test%2Fc.mp4");
    m_loader->loadURLResourceCacheConfiguration(dcache, nullptr, nullptr);
    ASSERT_TRUE(platform::spinUntil([&] { return !m_player.reports.empty(); }));
    EXPECT_EQ(m_player.reports.front().rfind("failed " + dcache.absoluteString(), 0), 0u)
        << m_player.reports.front();
    EXPECT_FALSE(m_loader->playerItem());
}

// "dcache" URLs that the core page resolves to a file it kept in the SDK's cache folder: the first
// 8 000 bytes of a 20 000-byte clip whose address is the URL's "url". The page leaves the question to the
// test, which answers as the page would.
class DVAVideoLoaderDCacheTest : public DVASDKCorePageTest {
protected:
    void SetUp() override
    {
        // The core page runs in the core library's stand-in for the hidden ad view.
        DVARegisterSDKCoreAdViewMaker(std::make_shared<DVASDKCoreTestAdViewMaker>());
        start(testVariantPage({"ZEVA_DCache"}));
        loadPage();
        DVARegisterSDKCoreController(m_controller);
        m_server->addFixture("/video/clip.mp4", {.contentType = "video/mp4", .body = m_body});
        m_file = DVACacheDirectoryURL().value() / "clip.dcache";
        std::ofstream(m_file, std::ios::binary) << m_body.substr(0, 8'000);
    }
    void TearDown() override
    {
        m_loader.reset();
        platform::drainMainLoop();
        std::filesystem::remove(m_file);
    }

    const std::string m_body = DVAPatternedBody(20'000);
    std::filesystem::path m_file;
    RecordingPlayer m_player;
    std::shared_ptr<DVAVideoLoader> m_loader;
};

// The setting chooses the road: off, the kept file streams to the player; on, the asset-loading item
// reads it and fetches what it lacks from the inner address, while the item keeps the "dcache" URL.
TEST_F(DVAVideoLoaderDCacheTest, TheKeptFileStreamsOrServesTheAssetLoadingItemAsTheSettingSays)
{
    const struct {
        const char* name;
        bool advanceControl;
        std::int64_t offset;
        const char* scheme;
        std::optional<std::string> download;
    } cases[] = {
        {"streamed", false, 1'000, "dva-stream", std::nullopt},
        {"under advance control, what the file holds", true, 1'000, "video", std::nullopt},
        {"under advance control, past the file", true, 12'000, "video", "bytes=12000-"},
    };
    auto dcacheURL = platform::URL::parse("dcache://media?url=" +
                                          DVAPercentEscapedString(m_server->url("/video/clip.mp4")))
                         .value();
    std::size_t asked = 0;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        DVASetSettingsObject("dvas:dcache_should_use_advance_video_control", testCase.advanceControl);
        auto requestsBefore = m_server->requestsForPath("/video/clip.mp4").size();
        m_player.reports.clear();
        m_loader = DVAVideoLoader::create();
        m_loader->setDelegate(&m_player);
        m_loader->loadURLResourceCacheConfiguration(dcacheURL, nullptr, nullptr);
        answerPageCall(pageCallArguments("ZEVA_DCache", ++asked), {{"fileurl", "file://" + m_file.string()},
                                                                   {"content-type", "video/mp4"},
                                                                   {"content-length", "20000"}});
        ASSERT_TRUE(spinUntil([&] { return !m_player.reports.empty(); }));
        EXPECT_EQ(m_player.reports, std::vector<std::string>{"started " + dcacheURL.absoluteString()});
        ASSERT_TRUE(m_loader->playerItem());
        EXPECT_EQ(m_loader->playerItem()->asset()->url().scheme(), testCase.scheme);
        if (testCase.advanceControl) {
            ASSERT_TRUE(m_loader->assetLoadingPlayerItem());
            EXPECT_EQ(m_loader->assetLoadingPlayerItem()->videoURL(), dcacheURL);
        }

        DVAPlayerRead range(false,
                            platform::AssetResourceLoadingRequest::DataRequest{
                                .requestedOffset = testCase.offset, .requestedLength = 500},
                            m_loader->playerItem()->asset()->url());
        m_loader->playerItem()->asset()->resourceLoader().startRequest(range.request);
        ASSERT_TRUE(spinUntil([&] {
            range.collect();
            return range.finished;
        }));
        EXPECT_FALSE(range.error);
        EXPECT_EQ(range.bytes, m_body.substr(static_cast<std::size_t>(testCase.offset), 500));
        auto requests = m_server->requestsForPath("/video/clip.mp4");
        ASSERT_EQ(requests.size() - requestsBefore, testCase.download ? 1u : 0u);
        if (testCase.download) {
            EXPECT_EQ(requests.back().header("Range"), testCase.download);
        }
    }
}

} // namespace
} // namespace ads
