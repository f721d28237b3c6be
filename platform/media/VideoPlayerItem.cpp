/*
 * Implements the item's setters, its list of outputs and property observation. Each setter runs on
 * the main thread and returns early when the value is unchanged. Otherwise it stores the value
 * and, through didChange(), posts a notification named after the property on the item's own
 * NotificationCenter, which is where observe() registers callbacks. The two end-of-playback
 * notifications go to the default center instead, with the item as the object. Every access to the
 * outputs vector takes m_outputsMutex, because outputs() may be called from any thread.
 */
#include "platform/media/VideoPlayerItem.h"

#include "platform/foundation/URL.h"
#include "platform/media/AssetResourceLoader.h"
#include "platform/media/VideoOutput.h"
#include "platform/runloop/MainThread.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace platform {

namespace {

std::string propertyName(VideoPlayerItem::Property property)
{
    // Both observe() and didChange() build the name here, so they always match. For example,
    // Property::Duration (value 1) gives "property.1".
    return "property." + std::to_string(static_cast<int>(property));
}

} // namespace

std::shared_ptr<VideoPlayerItem> VideoPlayerItem::create(std::shared_ptr<URLAsset> asset)
{
    return std::make_shared<VideoPlayerItem>(PrivateTag{}, std::move(asset));
}

std::shared_ptr<VideoPlayerItem> VideoPlayerItem::createWithURL(const URL& url)
{
    return create(URLAsset::create(url));
}

// PrivateTag is private, so only the class's own code can name it. make_shared needs the
// constructor to be public, but other code still has to go through create().
VideoPlayerItem::VideoPlayerItem(PrivateTag, std::shared_ptr<URLAsset> asset) : m_asset(std::move(asset)) {}

void VideoPlayerItem::setAudioMixVolume(std::optional<float> volume)
{
    MAIN_THREAD_ONLY();
    // A NaN or infinite volume leaves the stored value as it was. An empty optional gets through
    // both checks and means full volume.
    if (volume && !std::isfinite(*volume))
        return;
    // Clamping comes before the comparison, so asking for 1.5 while 1.0 is stored changes nothing
    // and posts nothing.
    if (volume)
        volume = std::clamp(*volume, 0.0f, 1.0f);
    if (m_audioMixVolume == volume)
        return;
    m_audioMixVolume = volume;
    didChange(Property::AudioMixVolume);
}

void VideoPlayerItem::addOutput(std::shared_ptr<VideoOutput> output)
{
    MAIN_THREAD_ONLY();
    if (!output)
        return;
    {
        MutexLocker locker(m_outputsMutex);
        // Outputs are compared by pointer, so the same output is held at most once and the single
        // erase in removeOutput takes it out completely.
        if (std::find(m_outputs.begin(), m_outputs.end(), output) != m_outputs.end())
            return;
        m_outputs.push_back(std::move(output));
    }
    // The notification is posted after the lock's scope has closed, so an observer that calls
    // outputs() does not run while the mutex is held.
    didChange(Property::Outputs);
}

void VideoPlayerItem::removeOutput(const std::shared_ptr<VideoOutput>& output)
{
    MAIN_THREAD_ONLY();
    {
        MutexLocker locker(m_outputsMutex);
        auto found = std::find(m_outputs.begin(), m_outputs.end(), output);
        // Removing an output that is not held posts nothing.
        if (found == m_outputs.end())
            return;
        m_outputs.erase(found);
    }
    didChange(Property::Outputs);
}

std::vector<std::shared_ptr<VideoOutput>> VideoPlayerItem::outputs() const
{
    MutexLocker locker(m_outputsMutex);
    // The copy is made under the lock, so the caller can walk it after the lock is released while
    // the main thread adds or removes outputs.
    return m_outputs;
}

std::unique_ptr<ObserverToken> VideoPlayerItem::observe(Property property, std::function<void()> callback)
{
    MAIN_THREAD_ONLY();
    // The Notification argument is dropped so that callers get a plain callback.
    return m_observers.addObserver(propertyName(property), nullptr,
                                   [callback = std::move(callback)](const Notification&) { callback(); });
}

void VideoPlayerItem::setStatus(VideoPlayerItemStatus status, std::optional<Error> error)
{
    MAIN_THREAD_ONLY();
    // An error that comes with any status other than Failed is discarded first. For example,
    // setStatus(ReadyToPlay, err) stores no error, and the comparison below uses the cleared
    // value.
    if (status != VideoPlayerItemStatus::Failed)
        error.reset();
    if (m_status == status && m_error == error)
        return;
    m_status = status;
    m_error = std::move(error);
    didChange(Property::Status);
}

void VideoPlayerItem::setDuration(MediaTime duration)
{
    MAIN_THREAD_ONLY();
    // The timescale is compared as well, so the same instant written in another timescale is still
    // stored and announced.
    if (m_duration == duration && m_duration.timescale == duration.timescale)
        return;
    m_duration = duration;
    didChange(Property::Duration);
}

void VideoPlayerItem::setLoadedTimeRanges(std::vector<MediaTimeRange> ranges)
{
    MAIN_THREAD_ONLY();
    if (m_loadedTimeRanges == ranges)
        return;
    m_loadedTimeRanges = std::move(ranges);
    didChange(Property::LoadedTimeRanges);
}

void VideoPlayerItem::setPlaybackLikelyToKeepUp(bool likely)
{
    MAIN_THREAD_ONLY();
    if (m_playbackLikelyToKeepUp == likely)
        return;
    m_playbackLikelyToKeepUp = likely;
    didChange(Property::PlaybackLikelyToKeepUp);
}

void VideoPlayerItem::setPlaybackBufferFull(bool full)
{
    MAIN_THREAD_ONLY();
    if (m_playbackBufferFull == full)
        return;
    m_playbackBufferFull = full;
    didChange(Property::PlaybackBufferFull);
}

void VideoPlayerItem::setPlaybackBufferEmpty(bool empty)
{
    MAIN_THREAD_ONLY();
    if (m_playbackBufferEmpty == empty)
        return;
    m_playbackBufferEmpty = empty;
    didChange(Property::PlaybackBufferEmpty);
}

void VideoPlayerItem::setVideoTracks(std::vector<VideoTrack> tracks)
{
    MAIN_THREAD_ONLY();
    if (m_videoTracks == tracks)
        return;
    m_videoTracks = std::move(tracks);
    didChange(Property::VideoTracks);
}

void VideoPlayerItem::postDidPlayToEndTime()
{
    MAIN_THREAD_ONLY();
    // This goes to the default center and not to m_observers, so observe() callbacks never see it.
    // Listeners filter by passing the item as the object.
    NotificationCenter::defaultCenter().post(didPlayToEndTimeNotification, this);
}

void VideoPlayerItem::postFailedToPlayToEndTime(const Error& error)
{
    MAIN_THREAD_ONLY();
    // Only the description string is passed along, not the Error itself.
    NotificationCenter::defaultCenter().post(failedToPlayToEndTimeNotification, this,
                                             Dictionary{{"error", Value(error.localizedDescription())}});
}

void VideoPlayerItem::didChange(Property property)
{
    m_observers.post(propertyName(property), this);
}

} // namespace platform
