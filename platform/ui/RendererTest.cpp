#include "platform/ui/Renderer.h"

#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace platform {
namespace {

// Reads one pixel as (red, green, blue, alpha) bytes, un-premultiplied.
struct Pixel {
    int red, green, blue, alpha;
};

Pixel pixelAt(const Image& image, int x, int y)
{
    cairo_surface_t* surface = image.surface();
    const unsigned char* data = cairo_image_surface_get_data(surface);
    uint32_t word = *reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface) + x * 4);
    int alpha = static_cast<int>(word >> 24);
    auto unpremultiply = [alpha](uint32_t value) { return alpha ? static_cast<int>((value * 255 + alpha / 2) / alpha) : 0; };
    return { unpremultiply((word >> 16) & 0xFF), unpremultiply((word >> 8) & 0xFF), unpremultiply(word & 0xFF), alpha };
}

void expectColor(const Image& image, int x, int y, Pixel expected, int tolerance = 3)
{
    Pixel actual = pixelAt(image, x, y);
    EXPECT_NEAR(actual.red, expected.red, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(actual.green, expected.green, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(actual.blue, expected.blue, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(actual.alpha, expected.alpha, tolerance) << "at " << x << "," << y;
}

constexpr Pixel White { 255, 255, 255, 255 };
constexpr Pixel Red { 255, 0, 0, 255 };
constexpr Pixel Blue { 0, 0, 255, 255 };
constexpr Pixel Green { 0, 255, 0, 255 };

TEST(RendererTest, DrawsBackgroundsClipsCornersBordersAlphaAndTransforms)
{
    View root({ 0, 0, 120, 120 });
    root.setBackgroundColor(Color::whiteColor());

    View& red = root.addSubview(std::make_unique<View>(Rect(10, 10, 40, 40)));
    red.setBackgroundColor(Color::redColor());
    red.layer().setCornerRadius(15);
    red.layer().setBorderWidth(4);
    red.layer().setBorderColor(Color::blueColor());
    red.setClipsToBounds(true);
    // A green child that sticks out of the clipped, rounded red view.
    View& overflow = red.addSubview(std::make_unique<View>(Rect(20, 20, 60, 60)));
    overflow.setBackgroundColor(Color::greenColor());

    View& faded = root.addSubview(std::make_unique<View>(Rect(70, 10, 40, 40)));
    faded.setBackgroundColor(Color::blueColor());
    faded.setAlpha(0.5);

    // A bar 40 wide, 10 tall, turned a quarter about its centre (90, 90): it covers x 85…95, y 70…110.
    View& turned = root.addSubview(std::make_unique<View>(Rect(70, 85, 40, 10)));
    turned.setBackgroundColor(Color::redColor());
    turned.setTransform(AffineTransform::quarterTurns(1));

    View& hidden = root.addSubview(std::make_unique<View>(Rect(0, 100, 20, 20)));
    hidden.setBackgroundColor(Color::redColor());
    hidden.setHidden(true);

    auto image = Renderer::renderToImage(root);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 120);

    expectColor(*image, 25, 22, Red);    // inside the red view
    expectColor(*image, 11, 11, White);  // cut off by the rounded corner
    expectColor(*image, 30, 11, Blue);   // on the border, which is drawn over the content
    expectColor(*image, 40, 40, Green);  // the child inside the parent's bounds
    expectColor(*image, 55, 55, White);  // the child outside them is clipped
    expectColor(*image, 90, 30, { 127, 127, 255, 255 }, 4); // half-transparent blue over white
    expectColor(*image, 90, 105, Red);   // the turned bar, below its untransformed frame
    expectColor(*image, 75, 90, White);  // where the unturned bar would have been
    expectColor(*image, 10, 110, White); // hidden
}

TEST(RendererTest, DrawsShadowsOutsideTheView)
{
    View root({ 0, 0, 100, 100 });
    root.setBackgroundColor(Color::whiteColor());
    View& card = root.addSubview(std::make_unique<View>(Rect(20, 20, 40, 40)));
    card.setBackgroundColor(Color::whiteColor());
    card.layer().setShadowColor(Color::blackColor());
    card.layer().setShadowOffset({ 0, 6 });
    card.layer().setShadowOpacity(0.8f);
    card.layer().setShadowRadius(3);
    auto image = Renderer::renderToImage(root);
    ASSERT_TRUE(image);
    Pixel below = pixelAt(*image, 40, 63);
    EXPECT_LT(below.red, 250); // darkened by the shadow
    expectColor(*image, 40, 40, White);
    expectColor(*image, 40, 90, White);
}

TEST(RendererTest, RendersChineseTextAndWritesPngSnapshots)
{
    View root({ 0, 0, 160, 60 });
    root.setBackgroundColor(Color::whiteColor());
    Label& label = root.addSubview(std::make_unique<Label>(Rect(0, 0, 160, 60)));
    label.setText("你好，谢谢");
    label.setFont(Font::systemFont(30));
    label.setTextColor(Color::blackColor());
    label.setTextAlignment(TextAlignment::Center);

    auto image = Renderer::renderToImage(root, 2.0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 320);
    int dark = 0;
    for (int y = 0; y < image->pixelHeight(); ++y) {
        for (int x = 0; x < image->pixelWidth(); ++x)
            dark += pixelAt(*image, x, y).red < 100;
    }
    // Five CJK glyphs at 60 pixels cover thousands of pixels; missing glyph boxes would cover few.
    EXPECT_GT(dark, 3000);
    // Centred: the left and right margins stay white.
    expectColor(*image, 2, 60, White);
    expectColor(*image, 317, 60, White);

    auto path = std::filesystem::temp_directory_path() / ("ui-core-snapshot-" + std::to_string(::getpid()) + ".png");
    ASSERT_FALSE(Renderer::snapshot(root, path).isError());
    auto reloaded = Image::createWithContentsOfFile(path);
    ASSERT_FALSE(reloaded.isError());
    EXPECT_EQ(reloaded.value()->size(), (Size { 160, 60 }));
    std::filesystem::remove(path);

    EXPECT_TRUE(Renderer::snapshot(root, "/nonexistent-folder/snapshot.png").isError());
    View empty;
    EXPECT_TRUE(Renderer::snapshot(empty, path).isError());
}

}
}
