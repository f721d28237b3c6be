#pragma once

// Plays the video of one HTML ad: the page's video messages drive it (play, pause, seek, volume,
// mute), a DVAVideoLoader turns each source into a player item, and it tells the page what happens as
// "onVideoEvent" messages on its ad view ("canplaythrough" once per source when the item is ready,
// "play" and "pause" after that, "timeupdate" every quarter second of playback, "ended", and "error"
// when the platform player fails or, once per source, when the source's item cannot be opened).
// When the video's configuration turns the platform player's stall handling off, it pauses on a stall
// itself and resumes once enough is buffered ahead. It reports every start, pause, sound change and
// unload to the audio-video manager, posts the buffering notifications other parts of the SDK watch,
// and writes "video_player" events into the ad's event log.
//
// Owned by its ad view's video; the ad view is held weakly. Main thread only.

#include "ads/core/DVAVideoPlayback.h"
#include "ads/telemetry/DVALoggingHierarchy.h"
#include "ads/video/DVAAssetLoadingVideoPlayerItem.h"
#include "ads/video/DVAVideoLoader.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/media/VideoPlayer.h"

#include <memory>
#include <optional>
#include <vector>

namespace ads {

class DVAAdView;
class DVAAudioVideoManager;
class DVALogbookLogger;
class DVAResourceCache;
class DVAVideoConfiguration;
class DVAVideoPlayer;

inline constexpr const char* kDVAVideoPlayerWillStartBufferingNotification =
    "DVAVideoPlayerWillStartBufferingNotification";
inline constexpr const char* kDVAVideoPlayerDidStopBufferingNotification =
    "DVAVideoPlayerDidStopBufferingNotification";

class DVAVideoPlayerDelegate {
public:
    // The source's item is ready: the ad view shows the platform player.
    virtual void playerDidLoadURLWithAVPlayer(DVAVideoPlayer&, const std::optional<platform::URL>&,
                                              const std::shared_ptr<platform::VideoPlayer>&) = 0;

protected:
    ~DVAVideoPlayerDelegate() = default;
};

class DVAVideoPlayer final : public platform::Weakable,
                             public DVADMSGVideoPlayer,
                             public DVAVideoLoaderDelegate,
                             public DVAAssetLoadingPlayer {
public:
    explicit DVAVideoPlayer(DVAAdView& adView);
    ~DVAVideoPlayer() override;

    DVAVideoPlayerDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(platform::WeakPtr<DVAVideoPlayerDelegate> delegate) { m_delegate = delegate; }
    const std::shared_ptr<platform::VideoPlayer>& player() const override { return m_player; }
    const std::optional<platform::URL>& sourceURL() const { return m_sourceURL; }
    bool hasPostedCanPlayThrough() const override { return m_hasPostedCanPlayThrough; }
    const DVALoggingHierarchyObject& loggingObject() const { return m_loggingObject; }

    // Starts loading the source; the previous item plays on until the new one is delivered.
    void setSourceURLResourceCacheVideoConfiguration(const std::optional<platform::URL>&,
                                                     std::shared_ptr<DVAResourceCache>,
                                                     std::shared_ptr<DVAVideoConfiguration>);

    // The page's orders.
    void load() override {}
    void playNativePlayerUserInitiated(bool userInitiated) override;
    void pauseNativePlayerUserInitiated(bool userInitiated) override;
    void setVolumeUserInitiated(float volume, bool userInitiated) override;
    void setMutedUserInitiated(bool muted, bool userInitiated) override;
    void seekToTime(double seconds) override;

    // The page hears "play" or "pause" (once it heard "canplaythrough"); playback is left alone.
    void play();
    void pause();
    // In points, width and height as shown (magnitudes); (-1, -1) while unknown.
    platform::Size videoSize() const;

    void videoLoaderDidStartedLoadingURL(DVAVideoLoader&, const std::optional<platform::URL>&) override;
    void videoLoaderDidFailToLoadURLWithError(DVAVideoLoader&, const std::optional<platform::URL>&,
                                              const platform::Error&) override;

private:
    void observePlayer();
    void observeLoadedTimeRanges(bool);
    void statusDidChange();
    void currentItemStatusDidChange();
    void rateDidChange();
    void currentItemStateDidChange();
    void itemIsReady();
    void checkRebuffering();
    void itemDidPlayToEnd();
    void notifyVideoPlayerWithTime(platform::MediaTime);
    void postEvent(const std::string& event, platform::Dictionary details = {});
    void setBuffering(bool);
    // One "video_player" record of the ad's event log.
    void log(platform::Dictionary event);
    // The source's part of the records that name it; none without an address.
    std::optional<platform::Dictionary> urlPart() const;
    std::shared_ptr<DVAAudioVideoManager> audioVideoManager() const;

    DVALoggingHierarchyObject m_loggingObject;
    platform::WeakPtr<DVAAdView> m_adView;
    platform::WeakPtr<DVAVideoPlayerDelegate> m_delegate;
    const std::shared_ptr<platform::VideoPlayer> m_player;
    std::shared_ptr<platform::VideoPlayerItem> m_playerItem;
    std::shared_ptr<DVAVideoLoader> m_videoLoader;
    std::shared_ptr<DVAVideoConfiguration> m_configuration;
    std::optional<platform::URL> m_sourceURL;
    std::shared_ptr<DVALogbookLogger> m_logger;
    bool m_isBuffering{false};
    bool m_hasPostedCanPlayThrough{false};
    bool m_hasPostedItemFailure{false};
    bool m_playing{false};
    bool m_playbackStalled{false};
    bool m_hasPlaybackStalledAtLeastOnce{false};
    float m_volume{1};
    bool m_muted{false};
    bool m_isAppActive{true};
    std::vector<std::unique_ptr<platform::ObserverToken>> m_playerObservations;
    platform::VideoPlayer::TimeObserver m_timeObserver;
    std::unique_ptr<platform::ObserverToken> m_itemEndObservation;
    std::unique_ptr<platform::ObserverToken> m_loadedTimeRangesObservation;
    std::unique_ptr<platform::ObserverToken> m_applicationActiveObservation;
    std::unique_ptr<platform::ObserverToken> m_applicationInactiveObservation;
};

} // namespace ads
