/*
 * Checks the drawn button images by point and pixel size, scale and caching, then samples single
 * pixels to check that each arrow points its way and the close mark is a white cross on a dark
 * translucent disc.
 */
#include "ads/foundation/DVAButtonImages.h"

#include "platform/ui/Image.h"
#include "platform/ui/ImagePixels.h"
#include "platform/ui/TestPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace ads {
namespace {

using platform::Point;

// Red, green, blue and alpha bytes at a point (in points) of the image.
std::array<int, 4> pixelAtPoint(const platform::Image& image, Point point)
{
    auto pixels = platform::premultipliedRGBAPixels(image);
    // Points map to pixels by the scale: (12.5, 12.5) on a scale-2, 50-pixel-wide image is pixel
    // (25, 25), at byte offset (25 × 50 + 25) × 4 = 5100.
    int x = static_cast<int>(point.x * image.scale());
    int y = static_cast<int>(point.y * image.scale());
    size_t offset = (static_cast<size_t>(y) * image.pixelWidth() + x) * 4;
    return {pixels[offset], pixels[offset + 1], pixels[offset + 2], pixels[offset + 3]};
}

TEST(DVAButtonImagesTest, ImagesHaveTheirSizesAndScales)
{
    struct Case {
        const char* name;
        std::shared_ptr<const platform::Image> image;
        double points;
        int pixels;
        double scale;
    };
    // The transparent image is filled rather than drawn, so it has scale 1 and 10 pixels for its
    // 10 points.
    const Case cases[] = {
        {"back", DVABrowserBackButtonImage(), 27, 54, 2},
        {"forward", DVABrowserForwardButtonImage(), 27, 54, 2},
        {"close", DVACloseButtonImage(), 25, 50, 2},
        {"transparent", DVATransparentImage(), 10, 10, 1},
    };
    for (const auto& testCase : cases) {
        ASSERT_TRUE(testCase.image) << testCase.name;
        EXPECT_EQ(testCase.image->size(), (platform::Size{testCase.points, testCase.points}))
            << testCase.name;
        EXPECT_EQ(testCase.image->pixelWidth(), testCase.pixels) << testCase.name;
        EXPECT_EQ(testCase.image->pixelHeight(), testCase.pixels) << testCase.name;
        EXPECT_EQ(testCase.image->scale(), testCase.scale) << testCase.name;
    }
    // Equal pointers show the image is cached, not redrawn.
    EXPECT_EQ(DVACloseButtonImage(), DVACloseButtonImage()) << "drawn once and shared";
}

TEST(DVAButtonImagesTest, ArrowsPointTheirWayAndTheCloseMarkIsACross)
{
    const int opaque = 255;
    auto back = DVABrowserBackButtonImage();
    auto forward = DVABrowserForwardButtonImage();
    // The tip of each chevron is drawn; the open side across from it is not.
    EXPECT_EQ(pixelAtPoint(*back, {9.5, 13.5})[3], opaque);
    EXPECT_EQ(pixelAtPoint(*back, {17.5, 13.5})[3], 0);
    EXPECT_EQ(pixelAtPoint(*forward, {17.5, 13.5})[3], opaque);
    EXPECT_EQ(pixelAtPoint(*forward, {9.5, 13.5})[3], 0);
    EXPECT_EQ(pixelAtPoint(*back, {0.5, 0.5})[3], 0);

    auto close = DVACloseButtonImage();
    EXPECT_EQ(pixelAtPoint(*close, {12.5, 12.5}), (std::array<int, 4>{255, 255, 255, 255})) << "the cross";
    // Above the cross's upper arms but inside the disc; premultiplied black at 0.6 alpha gives low
    // colour bytes and an alpha near 153.
    auto disc = pixelAtPoint(*close, {12.5, 4});
    EXPECT_LT(disc[0], 40) << "a dark disc between the arms";
    EXPECT_GT(disc[3], 100);
    EXPECT_LT(disc[3], opaque);
    EXPECT_EQ(pixelAtPoint(*close, {0.5, 0.5})[3], 0) << "outside the disc";

    auto transparent = platform::premultipliedRGBAPixels(*DVATransparentImage());
    // 10 × 10 pixels × 4 bytes gives 400, all zero.
    EXPECT_EQ(std::count(transparent.begin(), transparent.end(), 0), 400);
}

} // namespace
} // namespace ads
