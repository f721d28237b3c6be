/*
 * Tests VideoPlayer against the fake engine, and the asset resource loader against a recording
 * delegate. The fixture installs a fake factory so that VideoPlayer::create() returns a
 * FakeVideoPlayer, takes that player back from the factory, and gives it a ten-second item in
 * SetUp. Each test then plays the engine's part through the fake's helpers (advanceTimeTo, stall,
 * playToEnd, finishPendingSeeks) and checks the public state and callbacks that result.
 */
#include "platform/media/VideoPlayer.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/URL.h"
#include "platform/media/AssetResourceLoader.h"
#include "platform/media/FakeVideoPlayer.h"
#include "platform/media/VideoPlayerItem.h"
#include "platform/runloop/TestSupport.h"

#include <gtest/gtest.h>
#include <optional>

using namespace platform;

namespace {

MediaTime seconds(double value)
{
    // With a timescale of 1000, fractional seconds become whole milliseconds; for example,
    // seconds(0.3) is 300/1000.
    return MediaTime::makeWithSeconds(value, 1000);
}

std::shared_ptr<VideoPlayerItem> itemOfTenSeconds()
{
    auto item = VideoPlayerItem::createWithURL(URL::parse("https://ads.example.com/clip.mp4").value());
    // The duration is known from the start, so seeks in these tests are clamped to [0, 10 s].
    item->setDuration(seconds(10));
    return item;
}

class VideoPlayerTest : public ::testing::Test {
protected:
    void SetUp() override { player->replaceCurrentItemWithPlayerItem(item); }

    // Members are initialised in declaration order: the factory must exist before create() runs,
    // madePlayer keeps the player alive, and at(0) relies on it being the first player this
    // factory made.
    ScopedFakeVideoPlayerFactory factory;
    std::shared_ptr<VideoPlayerItem> item = itemOfTenSeconds();
    std::shared_ptr<VideoPlayer> madePlayer = VideoPlayer::create();
    FakeVideoPlayer* player = factory.livePlayers().at(0).get();
};

} // namespace

TEST_F(VideoPlayerTest, VolumeIsClampedAndCombinedWithMuteAndTheItemsMix)
{
    struct Case {
        float asked;
        float kept;
    };
    // -3 clamps to 0. NaN and infinity are then ignored, so the volume stays at that 0.0 and each
    // of those rows expects 0.
    const Case cases[] = {{0.5f, 0.5f}, {10.0f, 1.0f}, {-3.0f, 0.0f}, {NAN, 0.0f}, {INFINITY, 0.0f}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.asked);
        player->setVolume(row.asked);
        EXPECT_EQ(player->volume(), row.kept);
    }
    player->setVolume(0.8f);
    item->setAudioMixVolume(0.5f);
    // The player's 0.8 times the item's 0.5 gives 0.4; FLOAT_EQ allows for rounding.
    EXPECT_FLOAT_EQ(player->appliedVolume(), 0.4f);
    player->setMuted(true);
    EXPECT_EQ(player->appliedVolume(), 0.0f);
    player->setMuted(false);
    item->setAudioMixVolume(std::nullopt);
    // With no mix volume the item counts as 1, so the player's 0.8 is what gets applied.
    EXPECT_FLOAT_EQ(player->appliedVolume(), 0.8f);
}

TEST_F(VideoPlayerTest, SeeksAreClampedOvertakenAndIgnoredWhenNotATime)
{
    std::vector<std::pair<int, bool>> completions;
    auto record = [&](int which) {
        return [&completions, which](bool finished) { completions.push_back({which, finished}); };
    };

    // Invalid and positive infinity are not numeric, so they never reach the engine. 25 s is
    // clamped to 10 and -4 s to 0, which leaves two engine seeks.
    player->seekToTime(MediaTime::invalid(), record(0));
    player->seekToTime(MediaTime::positiveInfinity(), record(1));
    player->seekToTime(seconds(25), record(2));
    player->seekToTime(seconds(-4), MediaTime::zero(), MediaTime::zero(), record(3));
    ASSERT_EQ(player->seeks().size(), 2u);
    EXPECT_EQ(player->seeks()[0].time, seconds(10));
    EXPECT_EQ(player->seeks()[1].time, MediaTime::zero());
    EXPECT_EQ(player->seeks()[1].toleranceBefore, MediaTime::zero());

    player->finishPendingSeeks();
    // Completions run on the main loop, so none is recorded until it is drained. The 25 s seek was
    // overtaken by the later one and reports false, as do the two ignored seeks.
    drainMainLoop();
    std::vector<std::pair<int, bool>> expected{{3, true}, {0, false}, {1, false}, {2, false}};
    EXPECT_EQ(completions, expected);
    EXPECT_EQ(player->currentTime(), MediaTime::zero());
}

TEST_F(VideoPlayerTest, PeriodicObserversFireAtEachMultipleAndOnJumps)
{
    std::vector<double> quarterTimes;
    int boundaryHits = 0;
    // The interval is a quarter second. A zero interval is refused, and the refused token is
    // false.
    auto quarter = player->addPeriodicTimeObserverForInterval(
        MediaTime::make(1, 4), [&](MediaTime time) { quarterTimes.push_back(time.seconds()); });
    player->addBoundaryTimeObserverForTimes({seconds(1)}, [&] { ++boundaryHits; });
    EXPECT_FALSE(player->addPeriodicTimeObserverForInterval(MediaTime::zero(), [](MediaTime) {}));

    player->play(); // starting calls the periodic observers with the time it starts at
    // 0.1 crosses no multiple of 0.25, so nothing is recorded. 0.3 crosses 0.25. 0.9 crosses both
    // 0.5 and 0.75 but gives one call. 1.2 crosses 1.0 and the boundary. Each call carries the
    // current time, not the multiple that was crossed.
    player->advanceTimeTo(seconds(0.1));
    player->advanceTimeTo(seconds(0.3));
    player->advanceTimeTo(seconds(0.9));
    player->advanceTimeTo(seconds(1.2));
    // The jump calls the periodic observer with 0.5 but does not count as passing the 1 s
    // boundary.
    player->seekToTime(seconds(0.5));
    player->finishPendingSeeks();
    player->advanceTimeTo(seconds(1.1)); // the boundary was passed again, by playing
    EXPECT_EQ(quarterTimes, (std::vector<double>{0, 0.3, 0.9, 1.2, 0.5, 1.1}));
    EXPECT_EQ(boundaryHits, 2);

    player->removeTimeObserver(quarter);
    // Moving to 2 s crosses more multiples, but the removed observer gets no call.
    player->advanceTimeTo(seconds(2));
    EXPECT_EQ(quarterTimes.size(), 6u);
}

TEST_F(VideoPlayerTest, AnObserverRemovedByAnotherDuringDeliveryIsNotCalled)
{
    VideoPlayer::TimeObserver second;
    int secondCalls = 0;
    // Both observers fire at 1 s. The first, registered earlier, removes the second before its
    // turn comes.
    player->addPeriodicTimeObserverForInterval(MediaTime::make(1, 1),
                                               [&](MediaTime) { player->removeTimeObserver(second); });
    second =
        player->addPeriodicTimeObserverForInterval(MediaTime::make(1, 1), [&](MediaTime) { ++secondCalls; });
    player->advanceTimeTo(seconds(1.5));
    EXPECT_EQ(secondCalls, 0);

    // A token from another player means nothing here.
    auto other = FakeVideoPlayer::create();
    int kept = 0;
    auto token =
        player->addPeriodicTimeObserverForInterval(MediaTime::make(1, 1), [&](MediaTime) { ++kept; });
    other->removeTimeObserver(token);
    // Moving from 1.5 to 2.5 crosses 2 once, so the observer that kept its token is called exactly
    // once.
    player->advanceTimeTo(seconds(2.5));
    EXPECT_EQ(kept, 1);
}

TEST_F(VideoPlayerTest, CurrentItemPropertiesFollowTheItemAndStallsDropTheRateOnlyWhenNotWaiting)
{
    int bufferFullChanges = 0;
    auto observation =
        player->observe(VideoPlayer::Property::CurrentItemPlaybackBufferFull, [&] { ++bufferFullChanges; });
    item->setPlaybackBufferFull(true);
    auto next = itemOfTenSeconds();
    player->replaceCurrentItemWithPlayerItem(next);
    item->setPlaybackBufferFull(false); // no longer the current item
    next->setPlaybackBufferFull(true);
    // The three changes are: the first item's change, the announcement when the item is replaced,
    // and the new item's change. The old item's later change no longer counts.
    EXPECT_EQ(bufferFullChanges, 3);

    std::vector<float> rates;
    auto rateObservation =
        player->observe(VideoPlayer::Property::Rate, [&] { rates.push_back(player->rate()); });
    player->play();
    // While waiting is on, a stall keeps the rate at 1, so the rate observer records nothing.
    player->stall();
    EXPECT_EQ(player->timeControlStatus(), VideoPlayerTimeControlStatus::WaitingToPlayAtSpecifiedRate);
    player->resumeAfterStall();
    player->setAutomaticallyWaitsToMinimizeStalling(false);
    // With waiting off, the stall drops the rate to 0, which is recorded. The negative and NaN
    // rates that follow are ignored and record nothing.
    player->stall();
    player->setRate(-1);
    player->setRate(NAN);
    EXPECT_EQ(rates, (std::vector<float>{1, 0}));
    EXPECT_EQ(player->timeControlStatus(), VideoPlayerTimeControlStatus::Paused);
}

TEST_F(VideoPlayerTest, PlayingToTheEndStopsAndPostsOnTheItem)
{
    int ends = 0;
    auto observation = NotificationCenter::defaultCenter().addObserver(
        VideoPlayerItem::didPlayToEndTimeNotification, item.get(), [&](const Notification&) { ++ends; });
    player->play();
    // Reaching the end drops the rate to 0 and leaves the time at the ten-second duration.
    player->playToEnd();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(player->rate(), 0);
    EXPECT_EQ(player->currentTime(), seconds(10));
}

namespace {

class RecordingLoaderDelegate : public AssetResourceLoaderDelegate {
public:
    // Every request is recorded whether it is accepted or not. The answer decides whether the
    // loader waits for it.
    bool resourceLoaderShouldWaitForLoadingOfRequestedResource(
        AssetResourceLoader&, const std::shared_ptr<AssetResourceLoadingRequest>& request) override
    {
        requests.push_back(request);
        return accept;
    }
    void resourceLoaderDidCancelLoadingRequest(AssetResourceLoader&,
                                               const std::shared_ptr<AssetResourceLoadingRequest>&) override
    {
        ++cancellations;
    }
    bool accept{true};
    std::vector<std::shared_ptr<AssetResourceLoadingRequest>> requests;
    int cancellations{0};
};

} // namespace

TEST(AssetResourceLoaderTest, RequestsGoToTheDelegateOnItsQueueAndFailWithoutOne)
{
    auto asset = URLAsset::create(URL::parse("dva-stream://7f3a9c").value());
    EXPECT_FALSE(asset->isReadByPlayer());
    auto range = [] {
        return std::make_shared<AssetResourceLoadingRequest>(
            URL::parse("dva-stream://7f3a9c").value(), false,
            AssetResourceLoadingRequest::DataRequest{100, 4, false});
    };

    auto orphan = range();
    asset->resourceLoader().startRequest(orphan);
    // With no delegate set, the request has already failed when startRequest returns, so no
    // spinning is needed.
    EXPECT_TRUE(orphan->takeAnswer().error.has_value());

    auto delegate = std::make_shared<RecordingLoaderDelegate>();
    // The delegate is called on the main queue, so spinUntil has to run the loop before the
    // request reaches it.
    asset->resourceLoader().setDelegate(delegate, DispatchQueue::main().shared_from_this());
    auto served = range();
    asset->resourceLoader().startRequest(served);
    ASSERT_TRUE(spinUntil([&] { return delegate->requests.size() == 1; }));
    const std::uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
    served->respondWithData(std::span(bytes, 3));
    EXPECT_EQ(served->currentOffset(), 103);
    served->respondWithData(std::span(bytes + 3, 3)); // one byte too many: dropped
    served->finishLoading();
    auto answer = served->takeAnswer();
    // Only byte 4 fits the four-byte range, so 5 and 6 are not kept.
    EXPECT_EQ(answer.data, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_TRUE(answer.finished);
    EXPECT_FALSE(answer.error);

    delegate->accept = false;
    auto declined = range();
    asset->resourceLoader().startRequest(declined);
    // A delegate that declines the request makes it finish with an error.
    ASSERT_TRUE(spinUntil([&] { return declined->isFinished(); }));
    EXPECT_TRUE(declined->takeAnswer().error.has_value());

    delegate->accept = true;
    auto cancelled = range();
    asset->resourceLoader().startRequest(cancelled);
    ASSERT_TRUE(spinUntil([&] { return delegate->requests.size() == 3; }));
    asset->resourceLoader().cancelRequest(cancelled);
    ASSERT_TRUE(spinUntil([&] { return delegate->cancellations == 1; }));
    // Once the request is cancelled, data sent to it is dropped.
    cancelled->respondWithData(std::span(bytes, 2));
    EXPECT_TRUE(cancelled->takeAnswer().data.empty());
}
