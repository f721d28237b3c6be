#pragma once

// Shows the ad's video player (flat video) in the ad view, under its page, the whole frame fitted
// into the view's bounds. It also spares memory: while playback optimisation is on and the ad is not
// visible, it takes its item out of the player once more players are loaded than the setting
// "dvas:video_max_loaded_player" allows, and puts that same item back when the ad shows again.
//
// Owned by the ad view's view tree; main thread only.

#include "ads/video/DVAVideoRendering.h"

#include <memory>

namespace platform {
class PlayerLayerView;
class VideoPlayer;
class VideoPlayerItem;
} // namespace platform

namespace ads {

class DVAVideoPlayerView final : public DVAVideoRendering {
public:
    explicit DVAVideoPlayerView(const platform::Rect& frame);
    ~DVAVideoPlayerView() override;

    std::string_view className() const override { return "DVAVideoPlayerView"; }

    // Remembers the player's current item as the one to put back; null lets the player go.
    void setUpWithPlayer(std::shared_ptr<platform::VideoPlayer>) override;
    const std::shared_ptr<platform::VideoPlayer>& player() const { return m_player; }

    bool playbackOptimizationEnabled() const { return m_playbackOptimizationEnabled; }
    void enableVideoPlaybackOptimization() override { m_playbackOptimizationEnabled = true; }
    void disableVideoPlaybackOptimization() override { m_playbackOptimizationEnabled = false; }
    // Puts the remembered item back into the player when it holds another.
    void resetVideoPlaybackOptimization() override;
    void optimizeVideoForAdVisibility(bool visible) override;

private:
    std::shared_ptr<platform::VideoPlayer> m_player;
    std::shared_ptr<platform::VideoPlayerItem> m_playerItem;
    platform::PlayerLayerView* m_playerLayer{nullptr};
    bool m_playbackOptimizationEnabled{false};
};

} // namespace ads
