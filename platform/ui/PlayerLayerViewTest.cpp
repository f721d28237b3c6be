/*
 * Checks that PlayerLayerView places the current item's frame by its gravity, follows item
 * changes, moves its output between items and renders a decoded frame without a display. Frames
 * are either offered straight to the item's outputs or decoded from a generated clip. Pixels are
 * then read back from rendered images.
 */
#include "platform/ui/PlayerLayerView.h"

#include "platform/foundation/URL.h"
#include "platform/media/FakeVideoPlayer.h"
#include "platform/media/TestVideoClip.h"
#include "platform/media/VideoOutput.h"
#include "platform/media/VideoPlayerItem.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Color.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImagePixels.h"
#include "platform/ui/Renderer.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A frame of 4×2 pixels: the left half red, the right half blue.
std::shared_ptr<const PixelBuffer> redBlueFrame()
{
    auto frame = std::make_shared<PixelBuffer>();
    frame->width = 4;
    frame->height = 2;
    // Each row is 4 pixels of 4 bytes, 16 bytes in all.
    PixelBuffer::Plane plane{{}, 16, 4, 2};
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 4; ++column) {
            bool red = column < 2;
            // The bytes go blue, green, red, alpha, so the first two columns are red and the last
            // two blue.
            plane.bytes.insert(plane.bytes.end(),
                               {std::uint8_t(red ? 0 : 255), 0, std::uint8_t(red ? 255 : 0), 255});
        }
    frame->planes.push_back(std::move(plane));
    return frame;
}

void offerToOutputs(VideoPlayerItem& item, std::shared_ptr<const PixelBuffer> frame)
{
    for (const auto& output : item.outputs())
        output->offerPixelBuffer(frame);
}

struct Rgb {
    int red, green, blue;
    bool operator==(const Rgb&) const = default;
};

Rgb colorAt(const Image& image, int x, int y)
{
    auto pixels = premultipliedRGBAPixels(image);
    // Rows are pixelWidth pixels of 4 bytes each: (10, 50) in a 150-pixel-wide image starts at
    // byte (50×150+10)×4 = 30040.
    std::size_t at = (static_cast<std::size_t>(y) * image.pixelWidth() + x) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2]};
}

std::ostream& operator<<(std::ostream& stream, const Rgb& color)
{
    return stream << "(" << color.red << ", " << color.green << ", " << color.blue << ")";
}

constexpr Rgb red{255, 0, 0};
constexpr Rgb blue{0, 0, 255};
constexpr Rgb white{255, 255, 255};

} // namespace

TEST(PlayerLayerViewTest, ShowsTheCurrentItemsFrameByItsGravityAndFollowsTheItem)
{
    auto player = FakeVideoPlayer::create();
    auto item = VideoPlayerItem::createWithURL(URL::parse("https://ads.example.com/clip.mp4").value());
    player->replaceCurrentItemWithPlayerItem(item);
    // The root is wider than the view, so pixels right of x 100 show whether drawing stays inside
    // the view.
    View root(Rect{0, 0, 150, 100});
    root.setBackgroundColor(Color::whiteColor());
    auto& view = root.addSubview(std::make_unique<PlayerLayerView>(Rect{0, 0, 100, 100}));
    view.setPlayer(player);
    EXPECT_FALSE(view.isReadyForDisplay());

    offerToOutputs(*item, redBlueFrame());
    // The frame reaches the view through the output's callback, so the run loop must turn before
    // the view has it.
    ASSERT_TRUE(spinUntil([&] { return view.isReadyForDisplay(); }));
    // Fit: the 4×2 frame scales by 25 to 100×50, centred vertically at y 25.
    EXPECT_EQ(view.videoRect(), (Rect{0, 25, 100, 50}));
    auto fit = Renderer::renderToImage(root);
    EXPECT_EQ(colorAt(*fit, 10, 50), red);
    EXPECT_EQ(colorAt(*fit, 90, 50), blue);
    EXPECT_EQ(colorAt(*fit, 50, 10), white); // letterboxed

    view.setVideoGravity(VideoGravity::ResizeAspectFill);
    // Fill: the frame scales by 50 to 200×100, centred at x -50, so the 100 visible points hold
    // one red column and one blue column.
    EXPECT_EQ(view.videoRect(), (Rect{-50, 0, 200, 100}));
    auto fill = Renderer::renderToImage(root);
    EXPECT_EQ(colorAt(*fill, 10, 10), red);
    EXPECT_EQ(colorAt(*fill, 90, 90), blue);
    EXPECT_EQ(colorAt(*fill, 120, 50), white); // cut off at the view's edge

    // Another item: the old one's frame goes, and only the new item feeds the view.
    auto next = VideoPlayerItem::createWithURL(URL::parse("https://ads.example.com/next.mp4").value());
    player->replaceCurrentItemWithPlayerItem(next);
    // Switching items drops the old frame before any new one arrives.
    EXPECT_FALSE(view.isReadyForDisplay());
    EXPECT_TRUE(item->outputs().empty());
    EXPECT_EQ(next->outputs().size(), 1u);
    // Without a player, the output leaves the item too.
    view.setPlayer(nullptr);
    EXPECT_TRUE(next->outputs().empty());
}

// The GStreamer player's first frame, in a snapshot made without any display.
TEST(PlayerLayerViewTest, AGStreamerPlayersFrameShowsInAHeadlessSnapshot)
{
    // A three-frame red clip of 160×90 is written to a temporary file and decoded by the real
    // player.
    auto path = temporaryTestFilePath("tpc-player-layer-clip", "mp4");
    ASSERT_TRUE(writeTestVideoClip(
        path, {.width = 160, .height = 90, .numberOfFrames = 3, .withSound = false, .pattern = "red"}));
    auto player = VideoPlayer::create();
    auto item = VideoPlayerItem::createWithURL(URL::fileURL(path));
    player->replaceCurrentItemWithPlayerItem(item);
    View root(Rect{0, 0, 160, 120});
    root.setBackgroundColor(Color::whiteColor());
    auto& view = root.addSubview(std::make_unique<PlayerLayerView>(Rect{0, 0, 160, 120}));
    view.setPlayer(player);
    // Decoding runs through the run loop and may take a while, so the wait allows up to 15
    // seconds.
    ASSERT_TRUE(spinUntil([&] { return view.isReadyForDisplay(); }, std::chrono::seconds(15)));
    std::filesystem::remove(path);

    auto snapshot = Renderer::renderToImage(root);
    // A 160×90 frame fits the 160×120 view at scale 1 from y 15 to 105, so the centre is red
    // within loose bounds and y 5 is letterbox white.
    Rgb middle = colorAt(*snapshot, 80, 60);
    EXPECT_GT(middle.red, 200);
    EXPECT_LT(middle.green, 60);
    EXPECT_LT(middle.blue, 60);
    EXPECT_EQ(colorAt(*snapshot, 80, 5), white);
}
