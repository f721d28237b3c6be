/*
 * Connects a platform video player to the ad page. It loads each source through a DVAVideoLoader,
 * follows the platform player's properties, and posts "onVideoEvent" notifications to the ad view
 * (canplaythrough, play, pause, timeupdate, ended, error), logging along the way. Setting a source
 * replaces any earlier loader, and only callbacks from the current loader take effect; once
 * loading starts, the loader's item becomes the player's current item. Readiness is posted once
 * per source. When the configuration turns the player's own buffering off, a stall pauses playback
 * and loaded time ranges are watched until enough is buffered ahead.
 */
#include "ads/video/DVAVideoPlayer.h"

#include "ads/core/DVADCacheURLLoader.h"
#include "ads/core/DVAVideoConfiguration.h"
#include "ads/display/DVAAdURLStash.h"
#include "ads/display/DVAAdView.h"
#include "ads/foundation/DVADevice.h"
#include "ads/loading/VEDAderivOvo.h"
#include "ads/telemetry/DVALogbookEvents.h"
#include "ads/telemetry/DVALogbookLogger.h"
#include "ads/video/DVAAudioVideoManager.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/media/VideoPlayerItem.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/Application.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ads {
namespace {

// Seconds as the page reads them: "%f".
std::string secondsText(double seconds)
{
    char text[64];
    // "%f" gives six decimals, so 2.5 seconds becomes "2.500000".
    std::snprintf(text, sizeof text, "%f", seconds);
    return text;
}

} // namespace

DVAVideoPlayer::DVAVideoPlayer(DVAAdView& adView)
    : m_adView(adView), m_player(platform::VideoPlayer::create())
{
    MAIN_THREAD_ONLY();
    if (auto manager = audioVideoManager())
        manager->playerWillLoad(m_player);
    auto& center = platform::NotificationCenter::defaultCenter();
    // Both observers capture this; the destructor drops their tokens first, so no notification
    // reaches a player being torn down.
    m_applicationActiveObservation =
        center.addObserver(platform::ApplicationDidBecomeActiveNotification, nullptr, [this](const auto&) {
            m_isAppActive = true;
            // m_playing holds the page's last play or pause request, so coming back to the
            // foreground resumes only a video the page wanted playing.
            if (m_playing)
                m_player->play();
        });
    // The page still wants to play: the video goes on when the app is back.
    m_applicationInactiveObservation =
        center.addObserver(platform::ApplicationWillResignActiveNotification, nullptr, [this](const auto&) {
            m_isAppActive = false;
            m_player->pause();
        });
    observePlayer();
}

DVAVideoPlayer::~DVAVideoPlayer()
{
    // Every observation goes before anything else, so no property or time callback runs during the
    // steps below.
    m_applicationActiveObservation.reset();
    m_applicationInactiveObservation.reset();
    m_player->removeTimeObserver(m_timeObserver);
    m_playerObservations.clear();
    m_loadedTimeRangesObservation.reset();
    m_itemEndObservation.reset();
    if (m_videoLoader) {
        // The delegate is cleared before cancelling, so any failure that cancelling reports never
        // reaches this player.
        m_videoLoader->setDelegate(nullptr);
        m_videoLoader->cancel();
    }
    // Whoever still shows the platform player shows it silent and still.
    m_player->pause();
    if (auto manager = audioVideoManager()) {
        manager->playerDidUnload(m_player);
        manager->playerDidPauseVideo(m_player);
    }
    // Posts the stop notification only if buffering was still on, for example when the object is
    // destroyed mid-load.
    setBuffering(false);
}

std::shared_ptr<DVAAudioVideoManager> DVAVideoPlayer::audioVideoManager() const
{
    return VEDAderivOvo::sharedInstance().audioVideoManager();
}

void DVAVideoPlayer::observePlayer()
{
    using Property = platform::VideoPlayer::Property;
    // Each token is kept in m_playerObservations, and the handler is a member function called on
    // this player.
    auto observe = [this](Property property, void (DVAVideoPlayer::*handler)()) {
        m_playerObservations.push_back(m_player->observe(property, [this, handler] { (this->*handler)(); }));
    };
    observe(Property::CurrentItemPlaybackLikelyToKeepUp, &DVAVideoPlayer::currentItemStateDidChange);
    observe(Property::CurrentItemPlaybackBufferFull, &DVAVideoPlayer::currentItemStateDidChange);
    observe(Property::CurrentItemDuration, &DVAVideoPlayer::currentItemStateDidChange);
    observe(Property::Rate, &DVAVideoPlayer::rateDidChange);
    observe(Property::Status, &DVAVideoPlayer::statusDidChange);
    observe(Property::CurrentItemStatus, &DVAVideoPlayer::currentItemStatusDidChange);
    // Fires every quarter second of playback and feeds timeupdate events and progress logs.
    m_timeObserver = m_player->addPeriodicTimeObserverForInterval(
        platform::MediaTime::make(1, 4),
        [this](platform::MediaTime time) { notifyVideoPlayerWithTime(time); });
}

void DVAVideoPlayer::observeLoadedTimeRanges(bool observing)
{
    if (!observing) {
        m_loadedTimeRangesObservation.reset();
        return;
    }
    // Followed across items by the player, so the observation never outlives the item it watched.
    if (!m_loadedTimeRangesObservation) {
        // The guard keeps a second request from adding a duplicate observation while a stall is
        // already being watched.
        m_loadedTimeRangesObservation = m_player->observe(
            platform::VideoPlayer::Property::CurrentItemLoadedTimeRanges, [this] { checkRebuffering(); });
    }
}

void DVAVideoPlayer::setSourceURLResourceCacheVideoConfiguration(
    const std::optional<platform::URL>& url, std::shared_ptr<DVAResourceCache> resourceCache,
    std::shared_ptr<DVAVideoConfiguration> configuration)
{
    MAIN_THREAD_ONLY();
    // The logger is fetched again on each load; until the first load, log() drops everything.
    m_logger = DVALoggingHierarchy::sharedInstance().loggerForObject(m_loggingObject);
    auto manager = audioVideoManager();
    m_sourceURL = url;
    if (auto part = urlPart())
        log({{"loading_started", *part}, {"num_videos", manager ? manager->numLoadedPlayer() : int64_t{0}}});
    // The old loader is detached before it is cancelled; its late callbacks would be ignored
    // anyway by the identity check in the delegate methods.
    if (m_videoLoader) {
        m_videoLoader->setDelegate(nullptr);
        m_videoLoader->cancel();
    }
    // The end observation belonged to the previous item; a new one is added only when the new
    // loader starts.
    m_itemEndObservation.reset();
    // Stays on until itemIsReady, an item failure, or a failure with no fallback turns it off.
    setBuffering(true);
    if (auto* adView = m_adView.get(); adView && url)
        DVAAdURLStash::sharedInstance().adViewWillLoadURLRequest(adView, platform::URLRequest(*url));
    m_configuration = std::move(configuration);
    // Resetting both flags lets the new source post canplaythrough and an item failure once each.
    m_hasPostedCanPlayThrough = false;
    m_hasPostedItemFailure = false;
    // The loader holds this player weakly; the player's playback paces its ranged downloads.
    m_videoLoader = DVAVideoLoader::create(this);
    DVALoggingHierarchy::sharedInstance().linkObjectWithChildObjects(m_loggingObject,
                                                                     {&m_videoLoader->loggingObject()});
    m_videoLoader->setDelegate(this);
    m_videoLoader->loadURLResourceCacheConfiguration(url, std::move(resourceCache), m_configuration);
}

void DVAVideoPlayer::videoLoaderDidStartedLoadingURL(DVAVideoLoader& loader,
                                                     const std::optional<platform::URL>&)
{
    if (&loader != m_videoLoader.get())
        return;
    // With the platform's buffering off, the player stops waiting on its own, and rateDidChange
    // and checkRebuffering handle stalls instead.
    if (m_configuration && !m_configuration->enableAVPlayerPlaybackBuffering())
        m_player->setAutomaticallyWaitsToMinimizeStalling(false);
    // The item may be null; replacing with null then clears the player's current item.
    m_playerItem = loader.playerItem();
    if (m_playerItem) {
        m_itemEndObservation = platform::NotificationCenter::defaultCenter().addObserver(
            platform::VideoPlayerItem::didPlayToEndTimeNotification, m_playerItem.get(),
            [this](const auto&) { itemDidPlayToEnd(); });
    }
    m_player->replaceCurrentItemWithPlayerItem(m_playerItem);
}

void DVAVideoPlayer::videoLoaderDidFailToLoadURLWithError(DVAVideoLoader& loader,
                                                          const std::optional<platform::URL>& url,
                                                          const platform::Error& error)
{
    if (&loader != m_videoLoader.get())
        return;
    if (auto part = urlPart()) {
        for (const auto& [key, value] : DVALogbookErrorParameters(&error))
            part->set(key, value);
        log({{"loading_failed", *part}});
    }
    // A cached copy that could not be had falls back to its own address, once: an address that is itself
    // a "dcache" URL would only fail the same way again.
    auto inner = url && url->scheme() == "dcache" ? DVAURLFromDCacheURL(*url) : std::nullopt;
    if (inner && inner->scheme() != "dcache")
        return setSourceURLResourceCacheVideoConfiguration(inner, nullptr, m_configuration);
    // Reached only when there is no fallback, so the failed source no longer counts as buffering.
    setBuffering(false);
}

void DVAVideoPlayer::playNativePlayerUserInitiated(bool userInitiated)
{
    MAIN_THREAD_ONLY();
    if (auto manager = audioVideoManager())
        manager->playerWillStartPlayingVideoUserInitiated(m_player, userInitiated);
    log({{"play", 1}});
    m_player->play();
    // Records the page's intent after the play call; foreground resume and stall handling both
    // read it.
    m_playing = true;
}

void DVAVideoPlayer::pauseNativePlayerUserInitiated(bool)
{
    MAIN_THREAD_ONLY();
    m_playing = false;
    // Clearing the stall and the range watch keeps checkRebuffering from restarting a video the
    // page paused.
    m_playbackStalled = false;
    m_player->pause();
    observeLoadedTimeRanges(false);
    if (auto manager = audioVideoManager())
        manager->playerDidPauseVideo(m_player);
}

void DVAVideoPlayer::play()
{
    // Rate changes before canplaythrough stay hidden from the page; rateDidChange calls this for
    // every positive rate.
    if (m_hasPostedCanPlayThrough)
        postEvent("play");
}

void DVAVideoPlayer::pause()
{
    if (m_hasPostedCanPlayThrough)
        postEvent("pause");
}

void DVAVideoPlayer::setVolumeUserInitiated(float volume, bool userInitiated)
{
    MAIN_THREAD_ONLY();
    // NaN, infinite and negative volumes are ignored, and 1.5 is clamped to 1.
    if (!std::isfinite(volume) || volume < 0)
        return;
    volume = std::min(volume, 1.0f);
    auto manager = audioVideoManager();
    // The manager hears of sound only when it becomes audible: positive volume, not muted, and the
    // player running.
    if (manager && volume > 0 && !m_muted && m_player->rate() > 0)
        manager->playerWillStartPlayingSoundUserInitiated(m_player, userInitiated);
    m_player->setVolume(volume);
    m_volume = volume;
    if (manager && volume == 0)
        manager->playerDidStopPlayingSound(m_player);
}

void DVAVideoPlayer::setMutedUserInitiated(bool muted, bool userInitiated)
{
    MAIN_THREAD_ONLY();
    auto manager = audioVideoManager();
    // Unmuting counts as starting sound only with a positive volume and a running player.
    if (manager && !muted && m_volume > 0 && m_player->rate() > 0)
        manager->playerWillStartPlayingSoundUserInitiated(m_player, userInitiated);
    m_player->setMuted(muted);
    m_muted = muted;
    if (manager && muted)
        manager->playerDidStopPlayingSound(m_player);
}

void DVAVideoPlayer::seekToTime(double seconds)
{
    MAIN_THREAD_ONLY();
    // The player keeps the time within the video once its duration is known.
    if (!std::isfinite(seconds))
        return;
    // Negative times become 0; a nanosecond timescale keeps fractions, so 2.5 seconds becomes 2
    // 500 000 000 over 1 000 000 000.
    m_player->seekToTime(platform::MediaTime::makeWithSeconds(std::max(seconds, 0.0), 1'000'000'000));
}

platform::Size DVAVideoPlayer::videoSize() const
{
    // Stays -1 by -1 when there is no item or no video track with a non-zero natural size.
    platform::Size size{-1, -1};
    const auto& item = m_player->currentItem();
    if (!item)
        return size;
    double density = DVADevice::sharedInstance().mainScreenDensity();
    // A density that is zero, negative or NaN fails the test and counts as 1.
    if (!(density > 0))
        density = 1;
    // When several tracks qualify, the last one sets the size.
    for (const auto& track : item->videoTracks()) {
        const auto& natural = track.naturalSize;
        if (natural.width == 0 && natural.height == 0)
            continue;
        // For a quarter turn (a 0, b 1, c -1, d 0), 1920 by 1080 at density 2 gives |-1080|/2 by
        // |1920|/2, which is 540 by 960.
        const auto& t = track.preferredTransform;
        // A quarter turn swaps the sides; the page and the views want the shown size, not its signs.
        size = {std::abs(t.a * natural.width + t.c * natural.height) / density,
                std::abs(t.b * natural.width + t.d * natural.height) / density};
    }
    return size;
}

void DVAVideoPlayer::statusDidChange()
{
    auto status = m_player->status();
    log({{"status", static_cast<int64_t>(status)}});
    // Every change to any status other than ReadyToPlay posts another error.
    if (status != platform::VideoPlayerStatus::ReadyToPlay)
        postEvent("error");
}

// An item that cannot be opened (nothing at its address, no video in it, a resource that failed) ends its
// source: the page hears it once, however often the item comes back into the player, and nothing counts
// the player as buffering any more.
void DVAVideoPlayer::currentItemStatusDidChange()
{
    const auto& item = m_player->currentItem();
    // Only a failure of the item this player installed counts, and only the first one.
    if (!item || item != m_playerItem || item->status() != platform::VideoPlayerItemStatus::Failed ||
        m_hasPostedItemFailure)
        return;
    m_hasPostedItemFailure = true;
    setBuffering(false);
    postEvent("error");
}

void DVAVideoPlayer::rateDidChange()
{
    float rate = m_player->rate();
    // Maps the rate to the page's play and pause events, which post only after canplaythrough.
    if (rate == 0)
        pause();
    else
        play();
    // A stall with the player's own handling off: wait, paused, until enough is buffered ahead.
    if (rate == 0 && m_playing && m_configuration && !m_configuration->enableAVPlayerPlaybackBuffering() &&
        !m_playbackStalled && m_isAppActive) {
        m_playbackStalled = true;
        observeLoadedTimeRanges(true);
        m_player->pause();
    }
    // The rate is read again because the pause above may have changed it; any positive rate ends
    // the stall and its range watch.
    if (m_player->rate() > 0) {
        m_playbackStalled = false;
        observeLoadedTimeRanges(false);
    }
}

void DVAVideoPlayer::currentItemStateDidChange()
{
    // Once readiness is posted, later buffer and duration changes for this source are ignored.
    if (m_hasPostedCanPlayThrough)
        return;
    const auto& item = m_player->currentItem();
    // A duration that is not numeric yet, as while still loading, keeps waiting.
    if (!item || !item->duration().isNumeric())
        return;
    if (item->isPlaybackLikelyToKeepUp() || item->isPlaybackBufferFull())
        itemIsReady();
}

void DVAVideoPlayer::itemIsReady()
{
    if (m_hasPostedCanPlayThrough)
        return;
    if (auto part = urlPart())
        log({{"ready_to_play", *part}});
    setBuffering(false);
    const auto& item = m_player->currentItem();
    double duration = item ? item->duration().seconds() : 0;
    auto size = videoSize();
    // A non-finite duration, such as a live stream, is reported as 0.
    postEvent("canplaythrough", {{"duration", secondsText(std::isfinite(duration) ? duration : 0)},
                                 {"videoWidth", size.width},
                                 {"videoHeight", size.height},
                                 {"screenDensity", DVADevice::sharedInstance().mainScreenDensity()}});
    m_hasPostedCanPlayThrough = true;
    // The delegate hears of readiness on a later main-queue turn; the weak pointer skips the call
    // if the player is gone by then.
    platform::DispatchQueue::main().async([player = platform::WeakPtr<DVAVideoPlayer>(this)] {
        if (!player)
            return;
        if (auto* delegate = player->m_delegate.get())
            delegate->playerDidLoadURLWithAVPlayer(*player, player->m_sourceURL, player->m_player);
    });
}

void DVAVideoPlayer::checkRebuffering()
{
    // The watch ends once the page has paused or playback has resumed.
    if (!m_playing || m_player->rate() > 0) {
        m_playbackStalled = false;
        observeLoadedTimeRanges(false);
        return;
    }
    const auto& item = m_player->currentItem();
    if (!item || !m_configuration)
        return;
    // Only the range the playhead stands in counts, and only the first range.
    double bufferedAhead = 0;
    auto now = m_player->currentTime();
    if (const auto& ranges = item->loadedTimeRanges(); !ranges.empty()) {
        const auto& range = ranges.front();
        if (range.isValid() && now.isNumeric() && range.duration != platform::MediaTime::zero() &&
            range.containsTime(now))
            bufferedAhead = std::max(0.0, (range.end() - now).seconds());
    }
    // The first resume waits for bufferForPlaybackTimeInterval; every later one waits for the
    // after-rebuffer interval.
    double threshold = m_hasPlaybackStalledAtLeastOnce
                           ? m_configuration->bufferForPlaybackAfterRebufferTimeInterval()
                           : m_configuration->bufferForPlaybackTimeInterval();
    if (bufferedAhead < threshold)
        return;
    m_hasPlaybackStalledAtLeastOnce = true;
    // The rate change this causes clears m_playbackStalled and stops the range watch in
    // rateDidChange.
    m_player->play();
}

void DVAVideoPlayer::itemDidPlayToEnd()
{
    // The manager counts an ended video as paused.
    if (auto manager = audioVideoManager())
        manager->playerDidPauseVideo(m_player);
    postEvent("ended");
}

void DVAVideoPlayer::notifyVideoPlayerWithTime(platform::MediaTime time)
{
    // A paused player or a non-numeric time sends no timeupdate and logs no progress.
    if (m_player->rate() <= 0 || !time.isNumeric())
        return;
    postEvent("timeupdate", {{"time", secondsText(time.seconds())}});
    const auto& item = m_player->currentItem();
    double duration = item ? item->duration().seconds() : 0;
    log({{"progress",
          platform::Dictionary{{"time_ms", time.seconds() * 1000},
                               {"duration_ms", std::isfinite(duration) ? duration * 1000 : 0.0}}}});
}

void DVAVideoPlayer::postEvent(const std::string& event, platform::Dictionary details)
{
    auto* adView = m_adView.get();
    // The ad view is held weakly; once it is gone, events are dropped.
    if (!adView)
        return;
    // The "event" key replaces any key of that name already in details.
    details.set("event", event);
    adView->postJSNotificationUserInfo("onVideoEvent", details);
}

void DVAVideoPlayer::setBuffering(bool buffering)
{
    // Only real changes are posted, so start and stop notifications always alternate.
    if (m_isBuffering == buffering)
        return;
    m_isBuffering = buffering;
    platform::NotificationCenter::defaultCenter().post(buffering
                                                           ? kDVAVideoPlayerWillStartBufferingNotification
                                                           : kDVAVideoPlayerDidStopBufferingNotification,
                                                       this);
}

void DVAVideoPlayer::log(platform::Dictionary event)
{
    if (m_logger)
        m_logger->reportEvent(DVALogbookEventWithValue("video_player", std::move(event)));
}

std::optional<platform::Dictionary> DVAVideoPlayer::urlPart() const
{
    // Events about an address say nothing without one.
    if (!m_sourceURL || m_sourceURL->absoluteString().empty())
        return std::nullopt;
    // is_dcache is 1 for a "dcache" URL and 0 otherwise.
    return platform::Dictionary{{"url", m_sourceURL->absoluteString()},
                                {"is_dcache", int64_t{m_sourceURL->scheme() == "dcache"}}};
}

} // namespace ads
