/*
 * Keeps a video player's engine-independent state on the main thread: rate, volume, status,
 * current item, pending seeks and time observers. The engine side is driven through calls such as
 * seekCurrentItem, rateDidChange, currentItemDidChange and effectiveVolumeDidChange, and it
 * reports back through setStatus, setRateFromEngine, timeDidAdvance, timeDidJump and
 * seekDidFinish. Property changes are posted under a name built from the property's number, and
 * the current item's properties are forwarded under the player's own names. Each seek's completion
 * runs once, with true when the engine finishes it or false when it is overtaken or abandoned.
 */
#include "platform/media/VideoPlayer.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/media/VideoPlayerItem.h"
#include "platform/runloop/MainThread.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace platform {

namespace {

std::string propertyName(VideoPlayer::Property property)
{
    // Property 3 is posted as "property.3"; the name only has to match between didChange and
    // observe.
    return "property." + std::to_string(static_cast<int>(property));
}

VideoPlayer::Factory& installedFactory()
{
    // An empty factory, the default, leaves create() to make the engine player.
    static VideoPlayer::Factory factory;
    return factory;
}

// The item properties a player follows, and under which of its own names.
struct ForwardedProperty {
    VideoPlayerItem::Property itemProperty;
    VideoPlayer::Property playerProperty;
};
// The same table is used to subscribe to a new item and to announce every forwarded property when
// the item changes.
constexpr ForwardedProperty forwardedProperties[] = {
    {VideoPlayerItem::Property::Status, VideoPlayer::Property::CurrentItemStatus},
    {VideoPlayerItem::Property::Duration, VideoPlayer::Property::CurrentItemDuration},
    {VideoPlayerItem::Property::LoadedTimeRanges, VideoPlayer::Property::CurrentItemLoadedTimeRanges},
    {VideoPlayerItem::Property::PlaybackLikelyToKeepUp,
     VideoPlayer::Property::CurrentItemPlaybackLikelyToKeepUp},
    {VideoPlayerItem::Property::PlaybackBufferFull, VideoPlayer::Property::CurrentItemPlaybackBufferFull},
    {VideoPlayerItem::Property::PlaybackBufferEmpty, VideoPlayer::Property::CurrentItemPlaybackBufferEmpty},
};

// Which step of `interval` a time falls in, for telling when playback crossed a multiple of it.
double stepOf(const MediaTime& time, const MediaTime& interval)
{
    // The floor of the ratio: with a 0.5 s interval, 1.2 s is step 2 and 1.6 s is step 3, so a
    // move from 1.2 to 1.6 counts as crossing 1.5.
    return std::floor(time.seconds() / interval.seconds());
}

} // namespace

struct VideoPlayer::TimeObservers {
    struct Periodic {
        std::uint64_t identifier;
        MediaTime interval;
        std::shared_ptr<std::function<void(MediaTime)>> callback;
    };
    struct Boundary {
        std::uint64_t identifier;
        std::vector<MediaTime> times;
        std::shared_ptr<std::function<void()>> callback;
    };
    std::vector<Periodic> periodic;
    std::vector<Boundary> boundary;
    std::uint64_t nextIdentifier{1};
    // The last reported time, against which timeDidAdvance finds the steps and boundaries crossed.
    MediaTime lastTime;
};

std::shared_ptr<VideoPlayer> VideoPlayer::create()
{
    MAIN_THREAD_ONLY();
    if (auto& factory = installedFactory())
        return factory();
    return createEnginePlayer();
}

void VideoPlayer::setFactoryForTesting(Factory factory)
{
    MAIN_THREAD_ONLY();
    installedFactory() = std::move(factory);
}

VideoPlayer::VideoPlayer() : m_timeObservers(std::make_unique<TimeObservers>()) {}

VideoPlayer::~VideoPlayer()
{
    // Waiting completions are queued with false; each queued call holds only its completion, not
    // the player.
    cancelPendingSeeks();
}

void VideoPlayer::setRate(float rate)
{
    MAIN_THREAD_ONLY();
    // NaN, infinite and negative rates are ignored; a rate of 0 pauses.
    if (!std::isfinite(rate) || rate < 0)
        return;
    changeRate(rate, RateChange::Asked);
}

void VideoPlayer::setAutomaticallyWaitsToMinimizeStalling(bool waits)
{
    MAIN_THREAD_ONLY();
    m_automaticallyWaitsToMinimizeStalling = waits;
}

void VideoPlayer::setVolume(float volume)
{
    MAIN_THREAD_ONLY();
    if (!std::isfinite(volume))
        return;
    // The volume is clamped, so 1.5 becomes 1 and -0.2 becomes 0; an unchanged volume posts
    // nothing.
    volume = std::clamp(volume, 0.0f, 1.0f);
    if (volume == m_volume)
        return;
    m_volume = volume;
    effectiveVolumeDidChange(effectiveVolume());
}

void VideoPlayer::setMuted(bool muted)
{
    MAIN_THREAD_ONLY();
    if (muted == m_muted)
        return;
    m_muted = muted;
    effectiveVolumeDidChange(effectiveVolume());
}

float VideoPlayer::effectiveVolume() const
{
    if (m_muted)
        return 0;
    // A volume of 0.8 with an item mix of 0.5 plays at 0.4; an item with no mix counts as 1.
    float mix = m_currentItem ? m_currentItem->audioMixVolume().value_or(1.0f) : 1.0f;
    return m_volume * mix;
}

void VideoPlayer::replaceCurrentItemWithPlayerItem(std::shared_ptr<VideoPlayerItem> item)
{
    MAIN_THREAD_ONLY();
    if (item == m_currentItem)
        return;
    // Seeks on the old item end with false before the swap.
    cancelPendingSeeks();
    auto previous = std::exchange(m_currentItem, std::move(item));
    observeCurrentItem();
    // Crossings are then measured from the new item's own time, not from the old item's.
    m_timeObservers->lastTime = currentTime();
    currentItemDidChange(previous);
    effectiveVolumeDidChange(effectiveVolume());
    didChange(Property::CurrentItem);
    // Every forwarded property is announced, since each now reads from a different item.
    for (const auto& forwarded : forwardedProperties)
        didChange(forwarded.playerProperty);
}

MediaTime VideoPlayer::currentTime() const
{
    return m_currentItem ? m_currentItem->currentTime() : MediaTime::invalid();
}

void VideoPlayer::seekToTime(MediaTime time, MediaTime toleranceBefore, MediaTime toleranceAfter,
                             std::function<void(bool finished)> completion)
{
    MAIN_THREAD_ONLY();
    // A non-numeric time, or having no item, fails the seek; the failure is still delivered later,
    // so the completion never runs inside this call.
    if (!time.isNumeric() || !m_currentItem) {
        if (completion)
            DispatchQueue::main().async([completion = std::move(completion)] { completion(false); });
        return;
    }
    cancelPendingSeeks();
    MediaTime duration = m_currentItem->duration();
    // The time is clamped to [0, duration]: seeking to 12 s in a 10 s item goes to 10 s, and an
    // unknown duration leaves only the lower bound.
    if (duration.isNumeric() && time > duration)
        time = duration;
    if (time < MediaTime::zero())
        time = MediaTime::zero();
    // Positive infinity and non-negative numbers pass as tolerances; anything else, whether
    // negative, invalid or indefinite, becomes zero.
    auto tolerance = [](MediaTime value) {
        return value.isPositiveInfinity() || (value.isNumeric() && value >= MediaTime::zero())
                   ? value
                   : MediaTime::zero();
    };
    // The identifier lets seekDidFinish match the engine's answer to this seek and ignore answers
    // for seeks already cancelled.
    std::uint64_t identifier = m_nextSeekIdentifier++;
    m_pendingSeeks.push_back({identifier, std::move(completion)});
    seekCurrentItem(identifier, time, tolerance(toleranceBefore), tolerance(toleranceAfter));
}

VideoPlayer::TimeObserver
VideoPlayer::addPeriodicTimeObserverForInterval(MediaTime interval, std::function<void(MediaTime)> callback)
{
    MAIN_THREAD_ONLY();
    // A non-numeric or non-positive interval, or an empty callback, registers nothing and returns
    // a default TimeObserver.
    if (!interval.isNumeric() || interval <= MediaTime::zero() || !callback)
        return {};
    std::uint64_t identifier = m_timeObservers->nextIdentifier++;
    m_timeObservers->periodic.push_back(
        {identifier, interval, std::make_shared<std::function<void(MediaTime)>>(std::move(callback))});
    return {identifier};
}

VideoPlayer::TimeObserver VideoPlayer::addBoundaryTimeObserverForTimes(std::vector<MediaTime> times,
                                                                       std::function<void()> callback)
{
    MAIN_THREAD_ONLY();
    // Non-numeric boundaries are dropped; if none remain, nothing is registered.
    std::erase_if(times, [](const MediaTime& time) { return !time.isNumeric(); });
    if (times.empty() || !callback)
        return {};
    std::uint64_t identifier = m_timeObservers->nextIdentifier++;
    m_timeObservers->boundary.push_back(
        {identifier, std::move(times), std::make_shared<std::function<void()>>(std::move(callback))});
    return {identifier};
}

void VideoPlayer::removeTimeObserver(TimeObserver observer)
{
    MAIN_THREAD_ONLY();
    // Both kinds draw identifiers from one counter, so searching both lists removes at most one
    // entry; an unknown identifier removes nothing.
    std::erase_if(m_timeObservers->periodic,
                  [&](const auto& entry) { return entry.identifier == observer.identifier; });
    std::erase_if(m_timeObservers->boundary,
                  [&](const auto& entry) { return entry.identifier == observer.identifier; });
}

std::unique_ptr<ObserverToken> VideoPlayer::observe(Property property, std::function<void()> callback)
{
    MAIN_THREAD_ONLY();
    return m_observers.addObserver(propertyName(property), nullptr,
                                   [callback = std::move(callback)](const Notification&) { callback(); });
}

void VideoPlayer::setStatus(VideoPlayerStatus status, std::optional<Error> error)
{
    MAIN_THREAD_ONLY();
    // An error is kept only with Failed; any other status clears it.
    if (status != VideoPlayerStatus::Failed)
        error.reset();
    if (status == m_status && error == m_error)
        return;
    m_status = status;
    m_error = std::move(error);
    didChange(Property::Status);
}

void VideoPlayer::setRateFromEngine(float rate)
{
    MAIN_THREAD_ONLY();
    changeRate(rate, RateChange::ByEngine);
}

void VideoPlayer::changeRate(float rate, RateChange change)
{
    if (rate == m_rate)
        return;
    // Only a move between zero and non-zero counts: 1 to 2 does not, 0 to 1 does.
    bool startsOrStops = (m_rate == 0) != (rate == 0);
    m_rate = rate;
    // Only an asked rate calls rateDidChange; a rate from setRateFromEngine is just recorded and
    // announced.
    if (change == RateChange::Asked)
        rateDidChange();
    didChange(Property::Rate);
    setTimeControlStatus(rate == 0 ? VideoPlayerTimeControlStatus::Paused
                                   : VideoPlayerTimeControlStatus::Playing);
    // Starting or stopping fires each periodic observer once with the current time, as a jump
    // does.
    if (startsOrStops)
        timeDidJump(currentTime());
}

void VideoPlayer::setTimeControlStatus(VideoPlayerTimeControlStatus status)
{
    MAIN_THREAD_ONLY();
    if (status == m_timeControlStatus)
        return;
    m_timeControlStatus = status;
    didChange(Property::TimeControlStatus);
}

void VideoPlayer::timeDidAdvance(MediaTime now)
{
    MAIN_THREAD_ONLY();
    if (!m_currentItem || !now.isNumeric())
        return;
    // lastTime moves even when time went backwards, so later crossings are measured from the
    // newest report.
    MediaTime previous = std::exchange(m_timeObservers->lastTime, now);
    m_currentItem->setCurrentTime(now);
    // Standing still or going back fires nothing, and so does the first report after lastTime was
    // unknown.
    if (!previous.isNumeric() || now <= previous)
        return;
    // This reference keeps the player alive if a callback drops the last reference to it mid-loop.
    auto keepAlive = weak_from_this().lock();
    // Callbacks may add or remove observers: walk a snapshot, and skip what was removed meanwhile.
    auto periodic = m_timeObservers->periodic;
    for (const auto& entry : periodic) {
        if (stepOf(now, entry.interval) != stepOf(previous, entry.interval) &&
            isTimeObserverLive(entry.identifier))
            (*entry.callback)(now);
    }
    auto boundary = m_timeObservers->boundary;
    for (const auto& entry : boundary) {
        // A boundary fires when it lies in (previous, now]: with times {5}, a move from 4.9 to 5
        // fires, but a move from 5 to 5.1 does not.
        bool passed = std::any_of(entry.times.begin(), entry.times.end(),
                                  [&](const MediaTime& time) { return previous < time && time <= now; });
        if (passed && isTimeObserverLive(entry.identifier))
            (*entry.callback)();
    }
}

void VideoPlayer::timeDidJump(MediaTime now)
{
    MAIN_THREAD_ONLY();
    if (!m_currentItem || !now.isNumeric())
        return;
    // A jump moves the reference time without firing boundaries; each periodic observer fires
    // once, whatever its interval.
    m_timeObservers->lastTime = now;
    m_currentItem->setCurrentTime(now);
    auto keepAlive = weak_from_this().lock();
    auto periodic = m_timeObservers->periodic;
    for (const auto& entry : periodic) {
        if (isTimeObserverLive(entry.identifier))
            (*entry.callback)(now);
    }
}

void VideoPlayer::seekDidFinish(std::uint64_t seekIdentifier, bool finished)
{
    MAIN_THREAD_ONLY();
    auto found = std::find_if(m_pendingSeeks.begin(), m_pendingSeeks.end(),
                              [&](const PendingSeek& seek) { return seek.identifier == seekIdentifier; });
    if (found == m_pendingSeeks.end())
        return;
    // The entry is removed before the completion runs, so a completion that seeks again does not
    // find it in the list.
    auto completion = std::move(found->completion);
    m_pendingSeeks.erase(found);
    // Only a finished seek reports the new time to periodic observers, and it does so before the
    // completion runs.
    if (finished)
        timeDidJump(currentTime());
    if (completion)
        completion(finished);
}

bool VideoPlayer::isTimeObserverLive(std::uint64_t identifier) const
{
    auto matches = [&](const auto& entry) { return entry.identifier == identifier; };
    return std::any_of(m_timeObservers->periodic.begin(), m_timeObservers->periodic.end(), matches) ||
           std::any_of(m_timeObservers->boundary.begin(), m_timeObservers->boundary.end(), matches);
}

void VideoPlayer::didChange(Property property)
{
    m_observers.post(propertyName(property), this);
}

void VideoPlayer::observeCurrentItem()
{
    // Observations of the previous item are cleared before the new item's are added.
    m_currentItemObservations.clear();
    if (!m_currentItem)
        return;
    for (const auto& forwarded : forwardedProperties) {
        m_currentItemObservations.push_back(m_currentItem->observe(
            forwarded.itemProperty, [this, property = forwarded.playerProperty] { didChange(property); }));
    }
    // A change in the item's audio mix volume recomputes the effective volume.
    m_currentItemObservations.push_back(m_currentItem->observe(
        VideoPlayerItem::Property::AudioMixVolume, [this] { effectiveVolumeDidChange(effectiveVolume()); }));
}

void VideoPlayer::cancelPendingSeeks()
{
    // Overtaken seeks end with false, on a later turn of the loop so their callers see a settled player.
    for (auto& seek : std::exchange(m_pendingSeeks, {})) {
        if (seek.completion)
            DispatchQueue::main().async([completion = std::move(seek.completion)] { completion(false); });
    }
}

} // namespace platform
