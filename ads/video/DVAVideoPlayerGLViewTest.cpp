#include "ads/video/DVAVideoPlayerGLView.h"

#include "ads/foundation/DVAScopedSettings.h"
#include "ads/video/DVAVideoTestPage.h"
#include "platform/media/FakeVideoPlayer.h"
#include "platform/media/VideoOutput.h"
#include "platform/media/VideoPlayerItem.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/GLView.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImagePixels.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

using namespace std::chrono_literals;

class RecordingGLViewDelegate final : public platform::Weakable, public DVAVideoPlayerGLViewDelegate {
public:
    void videoPlayerGLViewDidSetUpVideoPlayer(DVAVideoPlayerGLView&,
                                              const std::shared_ptr<platform::VideoPlayer>& player) override
    {
        setUp.push_back(player);
    }
    void videoPlayerGLViewDidFailToSetupVideoPlayerWithError(DVAVideoPlayerGLView&,
                                                             const std::shared_ptr<platform::VideoPlayer>&,
                                                             const platform::Error& error) override
    {
        failures.push_back(error);
    }
    std::vector<std::shared_ptr<platform::VideoPlayer>> setUp;
    std::vector<platform::Error> failures;
};

// A panorama dark on its left half and bright on its right, so the middle of the view tells which
// way it looks once a drag has turned it off the boundary.
std::shared_ptr<platform::PixelBuffer> halfBrightPanorama()
{
    constexpr int width = 64;
    constexpr int height = 32;
    auto frame = std::make_shared<platform::PixelBuffer>();
    frame->format = platform::PixelFormat::NV12;
    frame->width = width;
    frame->height = height;
    frame->matrix = platform::YCbCrMatrix::ITU_R_601;
    platform::PixelBuffer::Plane luma{std::vector<std::uint8_t>(width * height), width, width, height};
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column)
            luma.bytes[row * width + column] = column < width / 2 ? 40 : 220;
    }
    platform::PixelBuffer::Plane chroma{std::vector<std::uint8_t>(width * height / 2, 128), width, width / 2,
                                        height / 2};
    frame->planes = {std::move(luma), std::move(chroma)};
    return frame;
}

// The green byte of the middle of what the view shows.
int middleBrightness(DVAVideoPlayerGLView& view)
{
    auto image = platform::Renderer::renderToImage(view);
    auto pixels = platform::premultipliedRGBAPixels(*image);
    std::size_t middle =
        (static_cast<std::size_t>(image->pixelHeight() / 2) * image->pixelWidth() + image->pixelWidth() / 2) *
        4;
    return pixels[middle + 1];
}

struct PlayerWithItem {
    std::shared_ptr<platform::FakeVideoPlayer> player = platform::FakeVideoPlayer::create();
    PlayerWithItem()
    {
        player->replaceCurrentItemWithPlayerItem(
            platform::VideoPlayerItem::createWithURL(DVATestURL("https://cdn.example.test/360.mp4")));
    }
    // What the engine does with each decoded frame.
    void decodeFrame(const std::shared_ptr<const platform::PixelBuffer>& frame)
    {
        for (const auto& output : player->currentItem()->outputs())
            output->offerPixelBuffer(frame);
    }
};

TEST(DVAVideoPlayerGLViewTest, RendersOnlyAPlayerWithAnItemAndSetsTheSamePlayerUpAgainAfterNone)
{
    DVAScopedSettings settings;
    auto viewGL = DVAVideoPlayerGLView::create({0, 0, 160, 90});
    ASSERT_FALSE(viewGL.isError()) << viewGL.error().debugDescription();
    auto view = viewGL.releaseValue();
    auto empty = platform::FakeVideoPlayer::create();
    view->setUpWithPlayer(empty);
    EXPECT_FALSE(view->isRendering()) << "no current item, nothing to render";

    PlayerWithItem playing;
    view->setUpWithPlayer(playing.player);
    EXPECT_TRUE(view->isRendering());
    view->setUpWithPlayer(nullptr);
    EXPECT_FALSE(view->isRendering());
    EXPECT_FALSE(view->currentPlayer());
    view->setUpWithPlayer(playing.player);
    EXPECT_TRUE(view->isRendering());
}

// In a window the render thread draws the player's frames and turns with drags; out of the window,
// hidden or in the background, it stops drawing (the background waits until it has), and comes back
// with a fresh output.
TEST(DVAVideoPlayerGLViewTest, DrawsThePlayersFramesOnlyWhileShownInAWindowAndInTheForeground)
{
    DVAScopedSettings settings;
    platform::Window window({0, 0, 320, 480});
    auto madeGL = DVAVideoPlayerGLView::create({0, 0, 160, 90});
    ASSERT_FALSE(madeGL.isError()) << madeGL.error().debugDescription();
    auto made = madeGL.releaseValue();
    RecordingGLViewDelegate delegate;
    made->setDelegate(&delegate);
    auto& view = window.addSubview(std::move(made));
    PlayerWithItem playing;
    view.setUpWithPlayer(playing.player);
    ASSERT_TRUE(platform::spinUntil([&] { return !delegate.setUp.empty(); }));
    EXPECT_EQ(delegate.setUp.front(), playing.player);
    EXPECT_TRUE(delegate.failures.empty());
    ASSERT_TRUE(platform::spinUntil([&] { return !playing.player->currentItem()->outputs().empty(); }));
    EXPECT_TRUE(view.isDrawing());

    // The engine decodes a frame at each turn, as a playing video does: until the first is drawn the
    // view swaps an output that has none for a new one, which a single frame may miss. The first
    // picture builds the shaders on the software rasteriser, which a loaded machine can make take
    // half a minute under a sanitizer.
    auto frame = halfBrightPanorama();
    view.handleUserTouchMovedByVector({-100, 0}); // the view turns right, onto the bright half
    EXPECT_TRUE(platform::spinUntil(
        [&] {
            playing.decodeFrame(frame);
            return middleBrightness(view) > 200;
        },
        30s));
    view.handleUserTouchMovedByVector({200, 0});
    EXPECT_TRUE(platform::spinUntil([&] {
        playing.decodeFrame(frame);
        return middleBrightness(view) < 60;
    }));

    auto outputBefore = playing.player->currentItem()->outputs();
    auto detached = view.removeFromSuperview();
    EXPECT_TRUE(platform::spinUntil([&] { return !view.isDrawing(); }));
    window.addSubview(std::move(detached));
    EXPECT_TRUE(platform::spinUntil([&] {
        auto outputs = playing.player->currentItem()->outputs();
        return view.isDrawing() && outputs.size() == 1 && outputs != outputBefore;
    })) << "back in the window with one fresh output";

    // The page's "hide" hides the view: nothing ticks until it shows again.
    view.setHidden(true);
    EXPECT_TRUE(platform::spinUntil([&] { return !view.isDrawing(); }));
    view.setHidden(false);
    EXPECT_TRUE(platform::spinUntil([&] { return view.isDrawing(); }));

    platform::NotificationCenter::defaultCenter().post(platform::ApplicationDidEnterBackgroundNotification);
    EXPECT_FALSE(view.isDrawing());
    platform::NotificationCenter::defaultCenter().post(platform::ApplicationWillEnterForegroundNotification);
    EXPECT_TRUE(platform::spinUntil([&] { return view.isDrawing(); }));
    view.setUpWithPlayer(nullptr);
    EXPECT_TRUE(playing.player->currentItem()->outputs().empty())
        << "the output leaves with the render thread";
}

} // namespace
} // namespace ads
