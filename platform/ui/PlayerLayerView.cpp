/*
 * Follows a player's current item and attaches a BGRA output of its own to that item. It keeps the
 * latest frame copied from the output and draws it into videoRect, clipped to the bounds.
 * showCurrentItem runs on setPlayer and whenever the player's current item changes, and
 * frameDidArrive replaces the frame and asks for a redraw.
 */
#include "platform/ui/PlayerLayerView.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/media/VideoOutput.h"
#include "platform/media/VideoPlayer.h"
#include "platform/media/VideoPlayerItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PixelBufferDrawing.h"

namespace platform {

PlayerLayerView::PlayerLayerView() : PlayerLayerView(Rect{}) {}

PlayerLayerView::PlayerLayerView(const Rect& frame) : View(frame) {}

PlayerLayerView::~PlayerLayerView()
{
    // The output is taken off the item, so the item no longer feeds a destroyed view.
    if (m_item && m_output)
        m_item->removeOutput(m_output);
}

void PlayerLayerView::setPlayer(std::shared_ptr<VideoPlayer> player)
{
    if (player == m_player)
        return;
    m_player = std::move(player);
    // The new token replaces the old one; its callback captures this, and the view's own token
    // holds it.
    m_currentItemObservation =
        m_player ? m_player->observe(VideoPlayer::Property::CurrentItem, [this] { showCurrentItem(); })
                 : nullptr;
    // Also called right away, since the new player may already have an item.
    showCurrentItem();
}

void PlayerLayerView::setVideoGravity(VideoGravity gravity)
{
    if (gravity == m_videoGravity)
        return;
    m_videoGravity = gravity;
    setNeedsDisplay();
}

Rect PlayerLayerView::videoRect() const
{
    if (!m_frame)
        return {};
    // Indexed by the gravity's order: fit for ResizeAspect, fill for ResizeAspectFill and stretch
    // for Resize.
    static constexpr ContentMode modes[] = {ContentMode::ScaleAspectFit, ContentMode::ScaleAspectFill,
                                            ContentMode::ScaleToFill};
    Size size{static_cast<double>(m_frame->width), static_cast<double>(m_frame->height)};
    return ImageView::imageRect(size, bounds(), modes[static_cast<int>(m_videoGravity)]);
}

// Frames come through an output of our own on the item being shown; another item (or none) takes it
// along, and the last frame of the old item goes.
void PlayerLayerView::showCurrentItem()
{
    auto item = m_player ? m_player->currentItem() : nullptr;
    // The same item keeps its output and its frame.
    if (item == m_item)
        return;
    if (m_item && m_output)
        m_item->removeOutput(m_output);
    m_item = std::move(item);
    // The old item's frame is dropped, so nothing shows until the new item delivers one.
    m_frame = nullptr;
    m_output = nullptr;
    if (m_item) {
        m_output = VideoOutput::create(PixelFormat::BGRA);
        // Held weakly, so a frame arriving after the view is gone is ignored.
        m_output->setFrameDidArriveCallback([weakThis = WeakPtr<PlayerLayerView>(this)] {
            if (auto* view = weakThis.get())
                view->frameDidArrive();
        });
        m_item->addOutput(m_output);
    }
    setNeedsDisplay();
}

void PlayerLayerView::frameDidArrive()
{
    if (!m_output)
        return;
    // When no buffer comes back, the previous frame stays.
    if (auto frame = m_output->copyPixelBuffer()) {
        m_frame = std::move(frame);
        setNeedsDisplay();
    }
}

void PlayerLayerView::drawRect(const Rect&, GraphicsContext& context)
{
    // A filling frame is cut off at the view's edges rather than drawn over its neighbours.
    if (m_frame)
        drawPixelBuffer(context, *m_frame, videoRect(), bounds());
}

} // namespace platform
