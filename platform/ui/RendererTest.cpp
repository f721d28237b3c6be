#include "platform/ui/Renderer.h"

#include "platform/runloop/Clock.h"
#include "platform/runloop/ManualClock.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayerShadow.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/View.h"

#include <cairo.h>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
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
    uint32_t word =
        *reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface) + x * 4);
    int alpha = static_cast<int>(word >> 24);
    auto unpremultiply = [alpha](uint32_t value) {
        return alpha ? static_cast<int>((value * 255 + alpha / 2) / alpha) : 0;
    };
    return {unpremultiply((word >> 16) & 0xFF), unpremultiply((word >> 8) & 0xFF), unpremultiply(word & 0xFF),
            alpha};
}

void expectColor(const Image& image, int x, int y, Pixel expected, int tolerance = 3)
{
    Pixel actual = pixelAt(image, x, y);
    EXPECT_NEAR(actual.red, expected.red, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(actual.green, expected.green, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(actual.blue, expected.blue, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(actual.alpha, expected.alpha, tolerance) << "at " << x << "," << y;
}

constexpr Pixel White{255, 255, 255, 255};
constexpr Pixel Red{255, 0, 0, 255};
constexpr Pixel Blue{0, 0, 255, 255};
constexpr Pixel Green{0, 255, 0, 255};

TEST(RendererTest, DrawsBackgroundsClipsCornersBordersAlphaAndTransforms)
{
    View root({0, 0, 120, 120});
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

    expectColor(*image, 25, 22, Red);                     // inside the red view
    expectColor(*image, 11, 11, White);                   // cut off by the rounded corner
    expectColor(*image, 30, 11, Blue);                    // on the border, which is drawn over the content
    expectColor(*image, 40, 40, Green);                   // the child inside the parent's bounds
    expectColor(*image, 55, 55, White);                   // the child outside them is clipped
    expectColor(*image, 90, 30, {127, 127, 255, 255}, 4); // half-transparent blue over white
    expectColor(*image, 90, 105, Red);                    // the turned bar, below its untransformed frame
    expectColor(*image, 75, 90, White);                   // where the unturned bar would have been
    expectColor(*image, 10, 110, White);                  // hidden
}

// How much of a Gaussian-blurred edge covers a point `outside` past it (negative: inside).
double edgeCoverage(double outside, double deviation)
{
    return 0.5 * std::erfc(outside / (deviation * std::numbers::sqrt2));
}

// One pass of the view's tree, at scale 1.
std::shared_ptr<const Image> renderPass(View& view, Renderer::Pass pass)
{
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(view.bounds().width()),
                                   static_cast<int>(view.bounds().height()));
    cairo_t* context = cairo_create(surface);
    Renderer::render(view, context, pass);
    cairo_destroy(context);
    cairo_surface_flush(surface);
    return std::make_shared<Image>(surface, 1.0);
}

TEST(RendererTest, AViewDrawnAboveNativeContentIsDrawnWithItsSubviewsInThatPassAlone)
{
    View root(Rect(0, 0, 40, 20));
    root.setBackgroundColor(Color::whiteColor());
    auto& holder = root.addSubview(std::make_unique<View>(Rect(0, 0, 40, 20)));
    holder.setBackgroundColor(Color::fromRGB255(0, 255, 0));
    auto& above = holder.addSubview(std::make_unique<View>(Rect(5, 0, 20, 20)));
    above.setBackgroundColor(Color::fromRGB255(255, 0, 0));
    above.setDrawsAboveNativeContent(true);
    above.addSubview(std::make_unique<View>(Rect(10, 0, 10, 20)))
        .setBackgroundColor(Color::fromRGB255(0, 0, 255));

    auto below = renderPass(root, Renderer::Pass::BelowNativeContent);
    expectColor(*below, 10, 10, Green);
    expectColor(*below, 20, 10, Green);
    auto overNative = renderPass(root, Renderer::Pass::AboveNativeContent);
    expectColor(*overNative, 2, 10, {0, 0, 0, 0});
    expectColor(*overNative, 10, 10, Red);
    expectColor(*overNative, 20, 10, Blue);
    expectColor(*overNative, 32, 10, {0, 0, 0, 0});
    // Both passes, as snapshots without a window draw them.
    auto whole = Renderer::renderToImage(root);
    expectColor(*whole, 2, 10, Green);
    expectColor(*whole, 10, 10, Red);
    expectColor(*whole, 20, 10, Blue);
}

TEST(RendererTest, DrawsShadowsBlurredOutsideTheView)
{
    View root({0, 0, 100, 120});
    root.setBackgroundColor(Color::whiteColor());
    // The shadow's shape is the card moved down by 20: x 20…60, y 40…80, blurred by radius 8.
    View& card = root.addSubview(std::make_unique<View>(Rect(20, 20, 40, 40)));
    card.setBackgroundColor(Color::whiteColor());
    card.layer().setShadowColor(Color::blackColor());
    card.layer().setShadowOffset({0, 20});
    card.layer().setShadowOpacity(1);
    card.layer().setShadowRadius(8);
    auto image = Renderer::renderToImage(root, 2.0);
    ASSERT_TRUE(image);
    // Sampled at pixel centres (half a pixel at scale 2), against a Gaussian blur of deviation 4.
    struct Sample {
        double x, y;
    };
    const Sample samples[] = {{40, 70}, {40, 78}, {40, 80}, {40, 82}, {40, 84}, {40, 88},
                              {40, 94}, {58, 70}, {60, 70}, {64, 70}, {62, 82}};
    for (const Sample& sample : samples) {
        double x = sample.x + 0.25, y = sample.y + 0.25;
        double coverage =
            edgeCoverage(std::max(20 - x, x - 60), 4) * edgeCoverage(std::max(40 - y, y - 80), 4);
        int expected = static_cast<int>(std::lround(255 * (1 - coverage)));
        Pixel actual = pixelAt(*image, static_cast<int>(sample.x * 2), static_cast<int>(sample.y * 2));
        EXPECT_NEAR(actual.red, expected, 8) << "at " << sample.x << "," << sample.y;
        EXPECT_EQ(actual.red, actual.blue);
    }
    expectColor(*image, 80, 80, White);  // the card itself covers its shadow
    expectColor(*image, 80, 200, White); // far below, nothing
}

TEST(RendererTest, ShadowsTakeTheirColourAndOpacityFadeWithTheViewAndShareMasks)
{
    View root({0, 0, 300, 100});
    root.setBackgroundColor(Color::whiteColor());
    auto addCard = [&](double x, double alpha) -> View& {
        View& card = root.addSubview(std::make_unique<View>(Rect(x, 10, 40, 40)));
        card.setBackgroundColor(Color::whiteColor());
        card.setAlpha(alpha);
        card.layer().setCornerRadius(6);
        card.layer().setShadowColor(Color::redColor());
        card.layer().setShadowOffset({0, 30});
        card.layer().setShadowOpacity(0.5f);
        card.layer().setShadowRadius(2);
        return card;
    };
    size_t masksBefore = LayerShadow::cachedMaskCountForTesting();
    addCard(10, 1);
    addCard(110, 0.5);
    addCard(210, 1);
    auto image = Renderer::renderToImage(root);
    ASSERT_TRUE(image);
    expectColor(*image, 30, 65, {255, 127, 127, 255}, 4);  // half-opaque red, well inside the shape
    expectColor(*image, 130, 65, {255, 191, 191, 255}, 4); // and half of that again under a half-faded view
    expectColor(*image, 230, 65, {255, 127, 127, 255}, 4);
    EXPECT_GT(pixelAt(*image, 11, 79).green, 215) << "the shape's rounded corner stays light";
    EXPECT_EQ(LayerShadow::cachedMaskCountForTesting(), masksBefore + 1)
        << "cards of one size share one blurred mask";
}

TEST(RendererTest, ShadowsOfHugeViewsAndOfManySizesStayBounded)
{
    View root({0, 0, 100, 100});
    root.setBackgroundColor(Color::whiteColor());
    // Far wider than any mask may be: blurred at a lower density, still drawn below the bar.
    View& bar = root.addSubview(std::make_unique<View>(Rect(-50000, 20, 100000, 20)));
    bar.setBackgroundColor(Color::whiteColor());
    bar.layer().setShadowOpacity(1);
    bar.layer().setShadowOffset({0, 30});
    bar.layer().setShadowRadius(4);
    auto image = Renderer::renderToImage(root);
    ASSERT_TRUE(image);
    EXPECT_LT(pixelAt(*image, 50, 60).red, 60);
    expectColor(*image, 50, 30, White);
    expectColor(*image, 50, 95, White);

    // Every size makes its own mask; the cache keeps only the recent ones.
    for (int size = 1; size <= 80; ++size) {
        bar.setFrame({0, 0, static_cast<double>(size), 10});
        ASSERT_TRUE(Renderer::renderToImage(root));
    }
    EXPECT_LE(LayerShadow::cachedMaskCountForTesting(), 48u);
}

// A search field's text starts after its magnifier, well inside the rounded field.
TEST(RendererTest, SearchFieldTextStartsAfterTheMagnifier)
{
    SearchBar bar(Rect(0, 0, 320, 44));
    bar.setText("Hello");
    bar.layoutIfNeeded();
    auto image = Renderer::renderToImage(bar);
    ASSERT_TRUE(image);
    double fieldX = bar.searchField().frame().x();
    int firstInk = -1;
    for (int x = 0; x < 200 && firstInk < 0; ++x) {
        for (int y = 12; y < 32; ++y) {
            if (pixelAt(*image, x, y).red < 80) {
                firstInk = x;
                break;
            }
        }
    }
    ASSERT_GE(firstInk, 0) << "the text is drawn";
    EXPECT_GE(firstInk - fieldX, 24) << "text starts " << firstInk - fieldX << " pt inside the field";
    EXPECT_LT(firstInk - fieldX, 40);
}

TEST(RendererTest, RendersChineseTextAndWritesPngSnapshots)
{
    View root({0, 0, 160, 60});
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

    auto path =
        std::filesystem::temp_directory_path() / ("ui-core-snapshot-" + std::to_string(::getpid()) + ".png");
    ASSERT_FALSE(Renderer::snapshot(root, path).isError());
    auto reloaded = Image::createWithContentsOfFile(path);
    ASSERT_FALSE(reloaded.isError());
    EXPECT_EQ(reloaded.value()->size(), (Size{160, 60}));
    std::filesystem::remove(path);

    EXPECT_TRUE(Renderer::snapshot(root, "/nonexistent-folder/snapshot.png").isError());
    View empty;
    EXPECT_TRUE(Renderer::snapshot(empty, path).isError());
}

TEST(RendererTest, DrawsAnimatedViewsBetweenTheirStartAndEnd)
{
    ScopedManualClock clock;
    View root({0, 0, 200, 60});
    root.setBackgroundColor(Color::whiteColor());
    View& square = root.addSubview(std::make_unique<View>(Rect(0, 10, 40, 40)));
    square.setBackgroundColor(Color::redColor());
    // A mask fading in over everything, as a popup dims what is behind it.
    View& mask = root.addSubview(std::make_unique<View>(Rect(150, 0, 50, 60)));
    mask.setBackgroundColor(Color::blackColor().withAlphaComponent(0.5));
    mask.setAlpha(0);
    Animation::animate(1.0, 0, AnimationOptions::CurveLinear, [&] {
        square.setFrame({100, 10, 40, 40});
        mask.setAlpha(1);
    });
    struct Frame {
        int milliseconds;
        int squareLeft;
        int maskGray;
    };
    const Frame frames[] = {{0, 0, 255}, {500, 50, 191}, {1000, 100, 127}};
    int elapsed = 0;
    for (const Frame& frame : frames) {
        clock.advance(std::chrono::milliseconds(frame.milliseconds - elapsed));
        elapsed = frame.milliseconds;
        SCOPED_TRACE(elapsed);
        auto image = Renderer::renderToImage(root);
        ASSERT_TRUE(image);
        int left = frame.squareLeft;
        expectColor(*image, left + 2, 30, Red);
        expectColor(*image, left + 37, 30, Red);
        if (left >= 3)
            expectColor(*image, left - 3, 30, White);
        expectColor(*image, 180, 30, {frame.maskGray, frame.maskGray, frame.maskGray, 255}, 3);
    }
    EXPECT_EQ(square.frame(), Rect(100, 10, 40, 40)) << "the model was at its end all along";
    Animation::finishAllForTesting();
}

} // namespace
} // namespace platform
