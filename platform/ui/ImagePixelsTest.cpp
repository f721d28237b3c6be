/*
 * Tests premultipliedRGBAPixels on views drawn by Renderer and on a filled image. It checks the
 * byte order, premultiplication, top-down rows, and that byte counts follow pixels rather than
 * points.
 */
#include "platform/ui/ImagePixels.h"

#include "platform/ui/Image.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

std::vector<uint8_t> pixelAt(const std::vector<uint8_t>& pixels, int width, int x, int y)
{
    // Each row is width × 4 bytes. For example, pixel (3, 0) in a 4-wide image starts at byte 12,
    // and pixel (1, 1) starts at byte 20.
    size_t offset = (static_cast<size_t>(y) * width + x) * 4;
    return {pixels.begin() + offset, pixels.begin() + offset + 4};
}

TEST(ImagePixelsTest, ReadsRowsTopDownAsPremultipliedRGBA)
{
    // Left half opaque red, top right quarter half-transparent blue, bottom right nothing.
    View root({0, 0, 4, 2});
    root.addSubview(std::make_unique<View>(Rect(0, 0, 2, 2))).setBackgroundColor(Color::redColor());
    // Blue at half alpha premultiplies to about 255 × 0.5 for both blue and alpha. Rounding can
    // land on 127 or 128, so the checks allow a difference of 1.
    root.addSubview(std::make_unique<View>(Rect(2, 0, 2, 1))).setBackgroundColor(Color(0, 0, 1, 0.5));
    auto image = Renderer::renderToImage(root);
    ASSERT_TRUE(image);

    auto pixels = premultipliedRGBAPixels(*image);
    ASSERT_EQ(pixels.size(), 4u * 2 * 4);
    EXPECT_EQ(pixelAt(pixels, 4, 0, 0), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(pixels, 4, 1, 1), (std::vector<uint8_t>{255, 0, 0, 255}));
    auto halfBlue = pixelAt(pixels, 4, 3, 0);
    EXPECT_EQ(halfBlue[0], 0);
    EXPECT_NEAR(halfBlue[2], 128, 1);
    EXPECT_NEAR(halfBlue[3], 128, 1);
    // No subview covers the bottom right, and the test expects that pixel to read all zeros.
    EXPECT_EQ(pixelAt(pixels, 4, 3, 1), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(ImagePixelsTest, CountsPixelsNotPoints)
{
    // The ARGB value 0xFF00FF00 is opaque green, so every pixel should read 0, 255, 0, 255.
    auto image = Image::createFilled({3, 5}, 0xFF00FF00);
    auto pixels = premultipliedRGBAPixels(*image);
    ASSERT_EQ(pixels.size(), 3u * 5 * 4);
    EXPECT_EQ(pixelAt(pixels, 3, 2, 4), (std::vector<uint8_t>{0, 255, 0, 255}));

    View root({0, 0, 3, 2});
    auto doubled = Renderer::renderToImage(root, 2.0);
    ASSERT_TRUE(doubled);
    // At scale 2, a 3 × 2 point view gives 6 × 4 pixels, which is 96 bytes.
    EXPECT_EQ(premultipliedRGBAPixels(*doubled).size(), 6u * 4 * 4);
}

} // namespace
} // namespace platform
