#include "platform/ui/PlayerLayerView.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/media/VideoOutput.h"
#include "platform/media/VideoPlayer.h"
#include "platform/media/VideoPlayerItem.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ImageView.h"

#include <cairo.h>

namespace platform {

PlayerLayerView::PlayerLayerView() : PlayerLayerView(Rect{}) {}

PlayerLayerView::PlayerLayerView(const Rect& frame) : View(frame) {}

PlayerLayerView::~PlayerLayerView()
{
    if (m_item && m_output)
        m_item->removeOutput(m_output);
}

void PlayerLayerView::setPlayer(std::shared_ptr<VideoPlayer> player)
{
    if (player == m_player)
        return;
    m_player = std::move(player);
    m_currentItemObservation =
        m_player ? m_player->observe(VideoPlayer::Property::CurrentItem, [this] { showCurrentItem(); })
                 : nullptr;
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
    if (item == m_item)
        return;
    if (m_item && m_output)
        m_item->removeOutput(m_output);
    m_item = std::move(item);
    m_frame = nullptr;
    m_output = nullptr;
    if (m_item) {
        m_output = VideoOutput::create(PixelFormat::BGRA);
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
    if (auto frame = m_output->copyPixelBuffer()) {
        m_frame = std::move(frame);
        setNeedsDisplay();
    }
}

void PlayerLayerView::drawRect(const Rect&, GraphicsContext& context)
{
    if (!m_frame || m_frame->planes.empty())
        return;
    Rect target = videoRect();
    if (target.isEmpty())
        return;
    const auto& plane = m_frame->planes[0];
    // Cairo reads the frame where it lies; the surface lives only for this draw, while m_frame holds the
    // bytes.
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(const_cast<unsigned char*>(plane.bytes.data()),
                                            CAIRO_FORMAT_RGB24, plane.width, plane.height, plane.stride);
    cairo_t* cairo = context.cairo();
    cairo_save(cairo);
    // A filling frame is cut off at the view's edges rather than drawn over its neighbours.
    Rect shown = target.intersection(bounds());
    cairo_rectangle(cairo, shown.x(), shown.y(), shown.width(), shown.height());
    cairo_clip(cairo);
    cairo_translate(cairo, target.x(), target.y());
    cairo_scale(cairo, target.width() / plane.width, target.height() / plane.height);
    cairo_set_source_surface(cairo, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cairo), CAIRO_FILTER_GOOD);
    // Filtering at the frame's edges reads its own border pixels, not the transparent outside.
    cairo_pattern_set_extend(cairo_get_source(cairo), CAIRO_EXTEND_PAD);
    cairo_paint(cairo);
    cairo_restore(cairo);
    cairo_surface_destroy(surface);
}

} // namespace platform
