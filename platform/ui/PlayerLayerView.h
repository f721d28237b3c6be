// Stands in for a player layer: a view that shows the frames of its player's current item, placed in
// its bounds by its video gravity, beneath its subviews and whatever is drawn above it (web views with
// a clear background let it show through). It follows the player from item to item; without a player,
// an item or a first frame it draws nothing but its background. Drawn by the renderer like any view, so
// video shows in the window and in headless snapshots alike.
// Owned like any view; main thread only.
#pragma once

#include "platform/foundation/WeakPtr.h"
#include "platform/ui/View.h"

#include <memory>

namespace platform {

class ObserverToken;
class VideoOutput;
class VideoPlayer;
class VideoPlayerItem;
struct PixelBuffer;

enum class VideoGravity {
    ResizeAspect,     // The whole frame, as large as fits, centred.
    ResizeAspectFill, // The bounds filled, the frame's overflow cut off.
    Resize,           // Stretched to the bounds.
};

class PlayerLayerView : public View {
public:
    PlayerLayerView();
    explicit PlayerLayerView(const Rect& frame);
    ~PlayerLayerView() override;

    std::string_view className() const override { return "PlayerLayerView"; }

    const std::shared_ptr<VideoPlayer>& player() const { return m_player; }
    void setPlayer(std::shared_ptr<VideoPlayer>);

    VideoGravity videoGravity() const { return m_videoGravity; }
    void setVideoGravity(VideoGravity);

    // Whether a frame of the current item is there to show.
    bool isReadyForDisplay() const { return m_frame != nullptr; }
    // Where the frame lands in the bounds; empty before the first frame.
    Rect videoRect() const;

    void drawRect(const Rect&, GraphicsContext&) override;
    bool drawsOwnContent() const override { return true; }

private:
    void showCurrentItem();
    void frameDidArrive();

    std::shared_ptr<VideoPlayer> m_player;
    std::unique_ptr<ObserverToken> m_currentItemObservation;
    std::shared_ptr<VideoPlayerItem> m_item;
    std::shared_ptr<VideoOutput> m_output;
    std::shared_ptr<const PixelBuffer> m_frame;
    VideoGravity m_videoGravity{VideoGravity::ResizeAspect};
};

} // namespace platform
