/*
 * Implements a VideoPlayer without an engine. Its hooks for rate, volume, item and seek only
 * record what was asked. Its test-facing methods play the engine's side by calling the base
 * class's notifications, such as timeDidAdvance, seekDidFinish and setRateFromEngine. Seeks wait
 * in a pending list until finishPendingSeeks. A scoped factory installs itself for VideoPlayer
 * creation and keeps weak references to every player it makes.
 */
#include "platform/media/FakeVideoPlayer.h"

#include "platform/media/VideoPlayerItem.h"

#include <utility>

namespace platform {

std::shared_ptr<FakeVideoPlayer> FakeVideoPlayer::create()
{
    std::shared_ptr<FakeVideoPlayer> player(new FakeVideoPlayer);
    // Starts ready to play, so tests need not drive the status first.
    player->setStatus(VideoPlayerStatus::ReadyToPlay);
    return player;
}

void FakeVideoPlayer::advanceTimeTo(MediaTime time)
{
    timeDidAdvance(time);
}

void FakeVideoPlayer::finishPendingSeeks()
{
    // std::exchange empties the list before any callback runs, so a seek started from
    // seekDidFinish is kept for the next call instead of being finished here.
    for (const auto& seek : std::exchange(m_pendingSeeks, {})) {
        if (currentItem())
            currentItem()->setCurrentTime(seek.time);
        seekDidFinish(seek.identifier, true);
    }
}

void FakeVideoPlayer::stall()
{
    if (rate() == 0)
        return;
    m_stalled = true;
    if (automaticallyWaitsToMinimizeStalling()) {
        setTimeControlStatus(VideoPlayerTimeControlStatus::WaitingToPlayAtSpecifiedRate);
        return;
    }
    setRateFromEngine(0);
}

void FakeVideoPlayer::resumeAfterStall()
{
    if (!m_stalled)
        return;
    m_stalled = false;
    if (rate() > 0)
        setTimeControlStatus(VideoPlayerTimeControlStatus::Playing);
}

void FakeVideoPlayer::playToEnd()
{
    auto item = currentItem();
    if (!item)
        return;
    // An item whose duration is not numeric skips the time jump but still stops and posts its end.
    if (item->duration().isNumeric())
        advanceTimeTo(item->duration());
    setRateFromEngine(0);
    item->postDidPlayToEndTime();
}

void FakeVideoPlayer::rateDidChange()
{
    if (rate() == 0)
        m_stalled = false;
}

void FakeVideoPlayer::effectiveVolumeDidChange(float effectiveVolume)
{
    m_appliedVolume = effectiveVolume;
}

void FakeVideoPlayer::currentItemDidChange(const std::shared_ptr<VideoPlayerItem>&)
{
    ++m_itemChangeCount;
    // Seeks aimed at the previous item are dropped, so a later finishPendingSeeks never moves the
    // new item's time.
    m_pendingSeeks.clear();
}

void FakeVideoPlayer::seekCurrentItem(std::uint64_t seekIdentifier, MediaTime time, MediaTime toleranceBefore,
                                      MediaTime toleranceAfter)
{
    SeekRequest request{seekIdentifier, time, toleranceBefore, toleranceAfter};
    // The player ended the seeks this one overtook.
    m_pendingSeeks.assign(1, request);
    m_seeks.push_back(request);
}

ScopedFakeVideoPlayerFactory::ScopedFakeVideoPlayerFactory()
    : m_made(std::make_shared<std::vector<std::weak_ptr<FakeVideoPlayer>>>())
{
    // The lambda captures the shared list rather than `this`, so it stays valid while the
    // installed factory is held.
    VideoPlayer::setFactoryForTesting([made = m_made]() -> std::shared_ptr<VideoPlayer> {
        auto player = FakeVideoPlayer::create();
        made->push_back(player);
        return player;
    });
}

ScopedFakeVideoPlayerFactory::~ScopedFakeVideoPlayerFactory()
{
    VideoPlayer::setFactoryForTesting({});
}

std::vector<std::shared_ptr<FakeVideoPlayer>> ScopedFakeVideoPlayerFactory::livePlayers() const
{
    std::vector<std::shared_ptr<FakeVideoPlayer>> players;
    for (const auto& weak : *m_made) {
        if (auto player = weak.lock())
            players.push_back(std::move(player));
    }
    return players;
}

} // namespace platform
