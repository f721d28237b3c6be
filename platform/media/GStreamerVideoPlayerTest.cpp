// The video player on real GStreamer, with clips generated when the tests start.

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/URL.h"
#include "platform/media/AssetResourceLoader.h"
#include "platform/media/RecordingAudioOutput.h"
#include "platform/media/TestVideoClip.h"
#include "platform/media/VideoOutput.h"
#include "platform/media/VideoPlayer.h"
#include "platform/media/VideoPlayerItem.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "tools/adserver/AdServer.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <mutex>

using namespace platform;

namespace {

// Bound on every spinUntil wait below. A wait that runs past it returns false, and the surrounding
// ASSERT then fails the test instead of letting it hang.
constexpr std::chrono::seconds watchdog{15};

// Half a second of 320×240 SMPTE bars with sound, written once for the process and removed as it ends.
const std::filesystem::path& clipPath()
{
    // A function-local static: the clip is written on the first call only, and its destructor
    // deletes the file at process exit. A failed write is reported by EXPECT_TRUE in whichever
    // test asked first.
    static const struct Clip {
        Clip() : path(temporaryTestFilePath("tpc-video-player-clip", "mp4"))
        {
            EXPECT_TRUE(writeTestVideoClip(path));
        }
        ~Clip() { std::filesystem::remove(path); }
        std::filesystem::path path;
    } clip;
    return clip.path;
}

std::vector<std::uint8_t> clipBytes()
{
    std::ifstream file(clipPath(), std::ios::binary);
    // Reads the whole clip into memory, byte for byte, for the servers that hand it out
    // themselves.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Serves one resource from memory, in chunks, as an app's own loader would from a cache file; or, as a
// download that stalls, only its first bytes until released.
class MemoryResourceServer : public AssetResourceLoaderDelegate {
public:
    // With no stallAfter, m_available is the full size, so every request is served at once. The
    // initializer reads m_bytes.size() after the move, which works only because m_bytes is
    // declared before m_available.
    explicit MemoryResourceServer(std::vector<std::uint8_t> bytes, std::optional<std::size_t> stallAfter = {})
        : m_bytes(std::move(bytes)), m_available(stallAfter.value_or(m_bytes.size()))
    {
    }

    // Always returns true, claiming every request. The count rises before the failure check, so
    // failing requests are counted too. A request that can't be filled from what is available is
    // parked in m_waiting. It is finished later by release or dropped on cancel.
    bool resourceLoaderShouldWaitForLoadingOfRequestedResource(
        AssetResourceLoader&, const std::shared_ptr<AssetResourceLoadingRequest>& request) override
    {
        ++requestCount;
        if (failure) {
            request->finishLoadingWithError(*failure);
            return true;
        }
        if (request->wantsContentInformation())
            request->setContentInformation({"video/mp4", static_cast<std::int64_t>(m_bytes.size()), true});
        std::lock_guard lock(m_mutex);
        if (serve(*request))
            request->finishLoading();
        else
            m_waiting.push_back(request);
        return true;
    }
    void resourceLoaderDidCancelLoadingRequest(
        AssetResourceLoader&, const std::shared_ptr<AssetResourceLoadingRequest>& request) override
    {
        std::lock_guard lock(m_mutex);
        // Drops a cancelled request so that release never serves or finishes it.
        std::erase(m_waiting, request);
    }

    // Every byte from now on; the requests that waited get the rest.
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_available = m_bytes.size();
        // Runs under the lock and empties m_waiting before serving. A request that arrives at the
        // same moment either is parked first and served here, or comes after and sees the full
        // size.
        for (const auto& request : std::exchange(m_waiting, {})) {
            serve(*request);
            request->finishLoading();
        }
    }

    // Atomic because the delegate bumps it on its dispatch queue while the test thread reads it.
    // failure is plain and is set before the delegate is installed.
    std::atomic<int> requestCount{0};
    std::optional<Error> failure;

private:
    // Responds with what is available of the request; true when that is all of it.
    bool serve(AssetResourceLoadingRequest& request)
    {
        // A request with no data range has nothing to send and counts as complete.
        const auto& range = request.dataRequest();
        if (!range)
            return true;
        auto size = static_cast<std::int64_t>(m_bytes.size());
        // Example: a 100000-byte clip stalled at 60000 gets a request for everything from 0. end
        // is 100000 and available is 60000. One 60000-byte response is sent and false is returned,
        // so the request waits. After release, the response resumes at offset 60000 with 40000
        // bytes and returns true.
        std::int64_t end = range->requestsAllDataToEndOfResource
                               ? size
                               : std::min(size, range->requestedOffset + range->requestedLength);
        auto available = std::min(end, static_cast<std::int64_t>(m_available));
        // The offset is read again after each response, so the loop ends only because
        // respondWithData moves currentOffset forward. If currentOffset is already at or past
        // available, nothing is sent.
        for (std::int64_t offset = request.currentOffset(); offset < available;
             offset = request.currentOffset()) {
            std::int64_t chunk = std::min<std::int64_t>(64 * 1024, available - offset);
            request.respondWithData(std::span(m_bytes.data() + offset, static_cast<std::size_t>(chunk)));
        }
        return available == end;
    }

    std::vector<std::uint8_t> m_bytes;
    // Guards m_available and m_waiting against the delegate queue and the test thread. m_bytes
    // never changes after construction.
    std::mutex m_mutex;
    std::size_t m_available;
    std::vector<std::shared_ptr<AssetResourceLoadingRequest>> m_waiting;
};

class GStreamerVideoPlayerTest : public ::testing::Test {
protected:
    bool becomes(const std::shared_ptr<VideoPlayerItem>& item, VideoPlayerItemStatus status)
    {
        // True once the item reaches the status, false if the watchdog runs out first.
        return spinUntil([&] { return item->status() == status; }, watchdog);
    }

    std::shared_ptr<const PixelBuffer> nextFrame(VideoOutput& output)
    {
        std::shared_ptr<const PixelBuffer> frame;
        // The assignment happens inside the predicate, so the frame that ended the wait is the one
        // returned. If none comes within the watchdog, null is returned.
        spinUntil([&] { return (frame = output.copyPixelBuffer()) != nullptr; }, watchdog);
        return frame;
    }

    // A fresh player for each test. A test may reset it to see what letting go of a playing player
    // does.
    std::shared_ptr<VideoPlayer> player = VideoPlayer::create();
};

} // namespace

TEST_F(GStreamerVideoPlayerTest, PlaysAClipFromAFileToItsEnd)
{
    auto item = VideoPlayerItem::createWithURL(URL::fileURL(clipPath()));
    auto output = VideoOutput::create(PixelFormat::BGRA);
    item->addOutput(output);
    int ends = 0;
    // Both observers are added before the item is attached, so neither the end nor the first tick
    // at 0 can be missed.
    auto endObservation = NotificationCenter::defaultCenter().addObserver(
        VideoPlayerItem::didPlayToEndTimeNotification, item.get(), [&](const Notification&) { ++ends; });
    std::vector<double> times;
    player->addPeriodicTimeObserverForInterval(MediaTime::make(1, 10),
                                               [&](MediaTime time) { times.push_back(time.seconds()); });

    player->replaceCurrentItemWithPlayerItem(item);
    ASSERT_TRUE(becomes(item, VideoPlayerItemStatus::ReadyToPlay));
    EXPECT_EQ(player->status(), VideoPlayerStatus::ReadyToPlay);
    EXPECT_NEAR(item->duration().seconds(), 0.5, 0.05);
    ASSERT_EQ(item->videoTracks().size(), 1u);
    EXPECT_EQ(item->videoTracks()[0].naturalSize, (Size{320, 240}));
    EXPECT_TRUE(item->isPlaybackLikelyToKeepUp());
    ASSERT_EQ(item->loadedTimeRanges().size(), 1u);
    EXPECT_EQ(item->loadedTimeRanges()[0].end(), item->duration());

    // The paused player already shows its first frame: the bars' leftmost one is white.
    auto frame = nextFrame(*output);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->format, PixelFormat::BGRA);
    EXPECT_EQ(frame->width, 320);
    EXPECT_EQ(frame->height, 240);
    // Row 120, column 10, at 4 bytes per BGRA pixel. The row is found through the plane's stride,
    // since rows can be wider than width × 4.
    const std::uint8_t* pixel = frame->planes[0].bytes.data() + 120 * frame->planes[0].stride + 10 * 4;
    // Channels 0 to 2 are blue, green and red; alpha is not checked.
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_GT(pixel[channel], 170) << channel;

    // At rate 2 the half-second clip ends in about a quarter second. At the end, rate falls back
    // to 0 and currentTime equals the duration.
    player->setRate(2);
    ASSERT_TRUE(spinUntil([&] { return ends == 1; }, watchdog));
    EXPECT_EQ(player->rate(), 0);
    EXPECT_EQ(player->currentTime(), item->duration());
    ASSERT_GE(times.size(), 2u);
    EXPECT_EQ(times.front(), 0); // starting
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
}

// The sound goes to the audio output, which hears when it starts and stops: a pause, the end, and a
// player let go while it plays.
// The output keeps a sound device's pace: a sink that runs ahead of the clock finishes the sound long
// before the picture, and after a pause the pipeline may then stand at its first frame.
TEST_F(GStreamerVideoPlayerTest, TheAudioOutputHearsTheSoundStartAndStop)
{
    auto output = std::make_shared<RecordingAudioOutput>(RecordingAudioOutput::Pace::RealTime);
    // Installed before the item is created and attached, and cleared at the end so later tests
    // don't report to this recorder.
    AudioOutput::setDefaultOutput(output);
    auto url = URL::fileURL(clipPath());
    auto item = VideoPlayerItem::createWithURL(url);
    player->replaceCurrentItemWithPlayerItem(item);
    ASSERT_TRUE(becomes(item, VideoPlayerItemStatus::ReadyToPlay));
    // Also checks that every event carries the clip's URL as its path.
    auto kinds = [&] {
        std::vector<AudioEvent::Kind> heard;
        for (const auto& event : output->events()) {
            EXPECT_EQ(event.path, url.absoluteString());
            heard.push_back(event.kind);
        }
        return heard;
    };
    using enum AudioEvent::Kind;
    EXPECT_EQ(kinds(), std::vector<AudioEvent::Kind>{}) << "a paused video makes no sound";

    player->setRate(1);
    player->setRate(0);
    player->setRate(1);
    // Play, pause and play again give three events. The fourth is Finish when the sound reaches
    // its end.
    ASSERT_TRUE(spinUntil([&] { return kinds().size() == 4; }, watchdog));
    EXPECT_EQ(kinds(), (std::vector{Play, Pause, Play, Finish}));

    bool sought = false;
    // Zero tolerances make the seek exact. Playing again from 0 adds a Play.
    player->seekToTime(MediaTime::zero(), MediaTime::zero(), MediaTime::zero(), [&](bool) { sought = true; });
    ASSERT_TRUE(spinUntil([&] { return sought; }, watchdog));
    player->setRate(1);
    player.reset();
    // Checked right after reset, without waiting, so Play and Stop have to be recorded by the time
    // the reset returns.
    EXPECT_EQ(kinds(), (std::vector{Play, Pause, Play, Finish, Play, Stop}));
    AudioOutput::setDefaultOutput(nullptr);
}

TEST_F(GStreamerVideoPlayerTest, SeeksAreClampedAndExactSeeksLandOnTheirFrame)
{
    auto item = VideoPlayerItem::createWithURL(URL::fileURL(clipPath()));
    auto output = VideoOutput::create(PixelFormat::NV12);
    item->addOutput(output);
    player->replaceCurrentItemWithPlayerItem(item);
    ASSERT_TRUE(becomes(item, VideoPlayerItemStatus::ReadyToPlay));

    std::optional<bool> finished;
    // A target far past the end still finishes with true, landing within 0.07 s of the duration.
    player->seekToTime(MediaTime::make(100, 1), MediaTime::zero(), MediaTime::zero(),
                       [&](bool done) { finished = done; });
    ASSERT_TRUE(spinUntil([&] { return finished.has_value(); }, watchdog));
    EXPECT_TRUE(*finished);
    EXPECT_NEAR(player->currentTime().seconds(), item->duration().seconds(), 0.07);

    finished.reset();
    // Takes any frame still pending, so the nextFrame below returns a frame from after the seek.
    output->copyPixelBuffer();
    player->seekToTime(MediaTime::make(1, 4), MediaTime::zero(), MediaTime::zero(),
                       [&](bool done) { finished = done; });
    ASSERT_TRUE(spinUntil([&] { return finished.has_value(); }, watchdog));
    EXPECT_TRUE(*finished);
    auto frame = nextFrame(*output);
    ASSERT_TRUE(frame);
    // With zero tolerances, the frame shown must be within 0.034 s of the 0.25 s target.
    EXPECT_NEAR(frame->presentationTime.seconds(), 0.25, 0.034);
    // NV12 has two planes: luma at full size, and interleaved chroma at half of each dimension,
    // giving 320 / 2 = 160 and 240 / 2 = 120.
    ASSERT_EQ(frame->planes.size(), 2u);
    EXPECT_EQ(frame->planes[0].width, 320);
    EXPECT_EQ(frame->planes[1].width, 160);
    EXPECT_EQ(frame->planes[1].height, 120);
}

TEST_F(GStreamerVideoPlayerTest, AnItemTakenOutAndPutBackResumesWhereItStood)
{
    auto item = VideoPlayerItem::createWithURL(URL::fileURL(clipPath()));
    player->replaceCurrentItemWithPlayerItem(item);
    ASSERT_TRUE(becomes(item, VideoPlayerItemStatus::ReadyToPlay));
    bool sought = false;
    player->seekToTime(MediaTime::make(3, 10), MediaTime::zero(), MediaTime::zero(),
                       [&](bool) { sought = true; });
    ASSERT_TRUE(spinUntil([&] { return sought; }, watchdog));

    // Detached, the item keeps the time it was sought to. The output is added while it is out, and
    // it must receive frames once the item is back.
    player->replaceCurrentItemWithPlayerItem(nullptr);
    EXPECT_NEAR(item->currentTime().seconds(), 0.3, 0.034);
    auto output = VideoOutput::create(PixelFormat::BGRA);
    item->addOutput(output);
    player->replaceCurrentItemWithPlayerItem(item);
    std::shared_ptr<const PixelBuffer> frame;
    // Keeps the newest frame and waits until one lies past 0.2 s, so an early frame can't satisfy
    // the check; that frame must then be near 0.3 s.
    ASSERT_TRUE(spinUntil(
        [&] {
            if (auto next = output->copyPixelBuffer())
                frame = next;
            return frame && frame->presentationTime.seconds() > 0.2;
        },
        watchdog));
    EXPECT_NEAR(frame->presentationTime.seconds(), 0.3, 0.034);
}

// An ad's clip over http from the loopback server, read by the player itself, seeking by ranges.
TEST_F(GStreamerVideoPlayerTest, PlaysAClipServedOverHttp)
{
    // A loopback server with no fixtures until the clip is added just below.
    auto server = adserver::AdServer::start({});
    ASSERT_FALSE(server.isError());
    auto bytes = clipBytes();
    adserver::Fixture clip;
    clip.contentType = "video/mp4";
    clip.body = std::string(bytes.begin(), bytes.end());
    (*server)->addFixture("/videos/clip.mp4", clip);
    auto item = VideoPlayerItem::createWithURL(URL::parse((*server)->url("/videos/clip.mp4")).value());
    auto output = VideoOutput::create(PixelFormat::BGRA);
    item->addOutput(output);
    player->replaceCurrentItemWithPlayerItem(item);
    ASSERT_TRUE(becomes(item, VideoPlayerItemStatus::ReadyToPlay));
    EXPECT_NEAR(item->duration().seconds(), 0.5, 0.05);
    // A first frame must arrive before seeking; the seek to 0.4 s is then fetched over http by
    // byte ranges.
    ASSERT_TRUE(nextFrame(*output));
    std::optional<bool> sought;
    player->seekToTime(MediaTime::make(2, 5), MediaTime::zero(), MediaTime::zero(),
                       [&](bool done) { sought = done; });
    ASSERT_TRUE(spinUntil([&] { return sought.has_value(); }, watchdog));
    EXPECT_TRUE(*sought);
    EXPECT_NEAR(player->currentTime().seconds(), 0.4, 0.034);
}

TEST_F(GStreamerVideoPlayerTest, AnAppSchemeIsReadOnlyThroughItsDelegate)
{
    // No one serves it: the player does not go and fetch it itself.
    auto orphan = VideoPlayerItem::createWithURL(URL::parse("dva-stream://3b1f0c7e").value());
    player->replaceCurrentItemWithPlayerItem(orphan);
    ASSERT_TRUE(becomes(orphan, VideoPlayerItemStatus::Failed));

    auto server = std::make_shared<MemoryResourceServer>(clipBytes());
    auto asset = URLAsset::create(URL::parse("dva-stream://3b1f0c7e").value());
    // Delegate calls run on their own serial queue, apart from the test thread.
    asset->resourceLoader().setDelegate(server, DispatchQueue::createSerial("test.resource-server"));
    auto item = VideoPlayerItem::create(asset);
    auto output = VideoOutput::create(PixelFormat::BGRA);
    item->addOutput(output);
    player->replaceCurrentItemWithPlayerItem(item);
    ASSERT_TRUE(becomes(item, VideoPlayerItemStatus::ReadyToPlay));
    EXPECT_NEAR(item->duration().seconds(), 0.5, 0.05);
    // The data rate must come out above zero even though the resource reaches the player only
    // through the delegate.
    EXPECT_GT(item->videoTracks().at(0).estimatedDataRate, 0);
    auto frame = nextFrame(*output);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 320);
    // A seek reads on from another offset of the resource.
    std::optional<bool> sought;
    player->seekToTime(MediaTime::make(3, 10), MediaTime::zero(), MediaTime::zero(),
                       [&](bool done) { sought = done; });
    ASSERT_TRUE(spinUntil([&] { return sought.has_value(); }, watchdog));
    EXPECT_TRUE(*sought);
    EXPECT_NEAR(player->currentTime().seconds(), 0.3, 0.034);
    int ends = 0;
    // Registered after the seek and before playing, so the one end counted comes from playing on
    // from 0.3 s.
    auto endObservation = NotificationCenter::defaultCenter().addObserver(
        VideoPlayerItem::didPlayToEndTimeNotification, item.get(), [&](const Notification&) { ++ends; });
    player->setRate(2);
    ASSERT_TRUE(spinUntil([&] { return ends == 1; }, watchdog));
    // The seek has to read from another offset, so the server answers at least two requests.
    EXPECT_GE(server->requestCount.load(), 2);

    auto failing = std::make_shared<MemoryResourceServer>(clipBytes());
    // Every request to this server fails with this error. Its description must reach the item
    // unchanged.
    failing->failure = Error("test.server", 7, "The cache file is gone.");
    auto brokenAsset = URLAsset::create(URL::parse("video://ads.example.com/clip.mp4").value());
    // The delegate runs on the global queue this time, not a serial one.
    brokenAsset->resourceLoader().setDelegate(failing, DispatchQueue::global().shared_from_this());
    auto broken = VideoPlayerItem::create(brokenAsset);
    player->replaceCurrentItemWithPlayerItem(broken);
    ASSERT_TRUE(becomes(broken, VideoPlayerItemStatus::Failed));
    EXPECT_EQ(broken->error()->localizedDescription(), "The cache file is gone.");
}

// A resource whose bytes stop coming stalls playback as a network stream does: once the element has
// waited a grace period (on the clock) with nothing to play, the item's buffer is empty and a player
// that does not wait stops; when the bytes come again it plays on to the end.
TEST_F(GStreamerVideoPlayerTest, AnAppSchemeWhoseBytesStopComingStallsUntilTheyComeAgain)
{
    // Time is moved forward by hand here, so the stall's grace period passes only when the test
    // advances the clock.
    ScopedManualClock clock;
    auto bytes = clipBytes();
    // Only the first 60% of the clip's bytes is served until release.
    auto server = std::make_shared<MemoryResourceServer>(bytes, bytes.size() * 6 / 10);
    auto asset = URLAsset::create(URL::parse("dva-stream://5e2a90d4").value());
    asset->resourceLoader().setDelegate(server, DispatchQueue::createSerial("test.stalling-server"));
    auto item = VideoPlayerItem::create(asset);
    // With waiting turned off, the player stops when the buffer runs dry instead of holding to
    // avoid a stall.
    player->setAutomaticallyWaitsToMinimizeStalling(false);
    player->replaceCurrentItemWithPlayerItem(item);
    ASSERT_TRUE(becomes(item, VideoPlayerItemStatus::ReadyToPlay));
    EXPECT_TRUE(item->isPlaybackLikelyToKeepUp());
    int ends = 0;
    auto endObservation = NotificationCenter::defaultCenter().addObserver(
        VideoPlayerItem::didPlayToEndTimeNotification, item.get(), [&](const Notification&) { ++ends; });

    player->setRate(1);
    // Each poll moves the clock 50 ms, so the grace period passes within a few polls, once the
    // served bytes are used up.
    ASSERT_TRUE(spinUntil(
        [&] {
            clock.advance(std::chrono::milliseconds(50));
            return player->rate() == 0;
        },
        watchdog));
    EXPECT_TRUE(item->isPlaybackBufferEmpty());
    EXPECT_FALSE(item->isPlaybackLikelyToKeepUp());
    // The stop came from the empty buffer, not from the end of the clip.
    EXPECT_EQ(ends, 0);

    server->release();
    ASSERT_TRUE(spinUntil([&] { return item->isPlaybackLikelyToKeepUp(); }, watchdog));
    // The rate must be set again, since the player dropped it to 0 when it stalled.
    player->setRate(1);
    ASSERT_TRUE(spinUntil([&] { return ends == 1; }, watchdog));
}

// A paused player reads no clock: what its item holds grows as the resource's bytes come, told by the
// road that pushes them, not by a timer.
TEST_F(GStreamerVideoPlayerTest, APausedItemsLoadedRangesFollowTheBytesAsTheyCome)
{
    auto bytes = clipBytes();
    // Has no manual clock: loaded ranges must grow from the bytes pushed, while the player stays
    // paused.
    auto server = std::make_shared<MemoryResourceServer>(bytes, bytes.size() * 6 / 10);
    auto asset = URLAsset::create(URL::parse("dva-stream://71c4e5a2").value());
    asset->resourceLoader().setDelegate(server, DispatchQueue::createSerial("test.stalling-server"));
    auto item = VideoPlayerItem::create(asset);
    player->replaceCurrentItemWithPlayerItem(item);
    ASSERT_TRUE(becomes(item, VideoPlayerItemStatus::ReadyToPlay));
    auto loadedEnd = [&] {
        const auto& ranges = item->loadedTimeRanges();
        return ranges.empty() ? 0.0 : ranges.back().end().seconds();
    };
    ASSERT_TRUE(spinUntil([&] { return loadedEnd() > 0; }, watchdog));
    // With 60% of the bytes served, the loaded end stays below 70% of the duration, which leaves
    // some margin because bytes and time are not exactly proportional.
    EXPECT_LT(loadedEnd(), item->duration().seconds() * 0.7);

    server->release();
    // 1 ms slack on the duration; the streamed message prints the last value seen if the wait
    // fails.
    EXPECT_TRUE(spinUntil([&] { return loadedEnd() >= item->duration().seconds() - 0.001; }, watchdog))
        << loadedEnd();
    // Loading everything must not start playback.
    EXPECT_EQ(player->rate(), 0);
}
