/*
 * Attaches a player through a subview layer that fills the bounds at the video's aspect, and
 * remembers the item the player holds at that moment. While the ad is hidden and too many players
 * are loaded, the player is emptied. Showing the ad again, or calling the reset, puts the
 * remembered item back.
 */
#include "ads/video/DVAVideoPlayerView.h"

#include "ads/foundation/DVASettings.h"
#include "ads/loading/VEDAderivOvo.h"
#include "ads/video/DVAAudioVideoManager.h"
#include "platform/media/VideoPlayer.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/Color.h"
#include "platform/ui/PlayerLayerView.h"

namespace ads {

DVAVideoPlayerView::DVAVideoPlayerView(const platform::Rect& frame) : DVAVideoRendering(frame) {}

DVAVideoPlayerView::~DVAVideoPlayerView() = default;

void DVAVideoPlayerView::setUpWithPlayer(std::shared_ptr<platform::VideoPlayer> player)
{
    MAIN_THREAD_ONLY();
    // Re-attaching the same player keeps its layer and its remembered item; a null player always
    // clears both.
    if (player && m_player == player)
        return;
    if (m_playerLayer) {
        m_playerLayer->removeFromSuperview();
        m_playerLayer = nullptr;
    }
    m_player = std::move(player);
    m_playerItem = m_player ? m_player->currentItem() : nullptr;
    if (!m_player)
        return;
    setBackgroundColor(platform::Color::clearColor());
    auto layer = std::make_unique<platform::PlayerLayerView>(bounds());
    layer->setAutoresizingMask(platform::AutoresizingMask::FlexibleWidth |
                               platform::AutoresizingMask::FlexibleHeight);
    layer->setVideoGravity(platform::VideoGravity::ResizeAspect);
    layer->setPlayer(m_player);
    // The view tree owns the layer; m_playerLayer only points at it so it can be removed later.
    m_playerLayer = &addSubview(std::move(layer));
}

void DVAVideoPlayerView::resetVideoPlaybackOptimization()
{
    if (m_player && m_player->currentItem() != m_playerItem)
        m_player->replaceCurrentItemWithPlayerItem(m_playerItem);
}

void DVAVideoPlayerView::optimizeVideoForAdVisibility(bool visible)
{
    MAIN_THREAD_ONLY();
    if (!m_playbackOptimizationEnabled || !m_player)
        return;
    if (visible)
        return resetVideoPlaybackOptimization();
    auto maximum = DVASettingsObject("dvas:video_max_loaded_player");
    auto manager = VEDAderivOvo::sharedInstance().audioVideoManager();
    if (!maximum || !maximum->isNumber() || !manager)
        return;
    // Strictly more: with a maximum of 3, four loaded players empty this one and three do not;
    // m_playerItem is kept so the item can be restored.
    if (manager->numLoadedPlayer() > maximum->integerValue())
        m_player->replaceCurrentItemWithPlayerItem(nullptr);
}

} // namespace ads
