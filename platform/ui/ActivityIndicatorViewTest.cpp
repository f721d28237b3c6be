#include "platform/ui/ActivityIndicatorView.h"

#include "platform/runloop/ManualClock.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImagePixels.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using std::chrono::milliseconds;

// One step of the wheel, and several: fewer than a whole turn, which would look like none.
constexpr milliseconds kStep{83};
constexpr milliseconds kSeveralSteps{5 * 83};

std::vector<uint8_t> pixelsOf(View& view)
{
    auto image = Renderer::renderToImage(view);
    return image ? premultipliedRGBAPixels(*image) : std::vector<uint8_t>{};
}

// How dark a pixel of the indicator drawn on white is: 0 for white, 255 for black.
int darknessAt(const std::vector<uint8_t>& pixels, int width, int x, int y)
{
    size_t offset = (static_cast<size_t>(y) * width + x) * 4;
    return 255 - pixels[offset];
}

TEST(ActivityIndicatorViewTest, ShowsOnlyWhileAnimatingUnlessToldToStayVisible)
{
    ActivityIndicatorView indicator;
    EXPECT_FALSE(indicator.isAnimating());
    EXPECT_TRUE(indicator.hidesWhenStopped());
    EXPECT_TRUE(indicator.isHidden()) << "a new indicator is stopped, so hidden";

    indicator.startAnimating();
    EXPECT_TRUE(indicator.isAnimating());
    EXPECT_FALSE(indicator.isHidden());
    indicator.stopAnimating();
    EXPECT_FALSE(indicator.isAnimating());
    EXPECT_TRUE(indicator.isHidden());

    indicator.setHidesWhenStopped(false);
    EXPECT_FALSE(indicator.isHidden()) << "a stopped indicator shows once it no longer hides when stopped";
    indicator.startAnimating();
    indicator.stopAnimating();
    EXPECT_FALSE(indicator.isHidden());
    indicator.setHidesWhenStopped(true);
    EXPECT_TRUE(indicator.isHidden());
}

// Drawn gray on white: the leading spoke (straight up at first) is solid, the one just ahead of it
// (one o'clock) the faintest, the middle empty; a step later the one o'clock spoke leads.
TEST(ActivityIndicatorViewTest, DrawsFadingSpokesThatTurnEveryStepInAWindow)
{
    ScopedManualClock clock;
    Window window({0, 0, 40, 40});
    window.setBackgroundColor(Color::whiteColor());
    auto& indicator =
        window.addSubview(std::make_unique<ActivityIndicatorView>(ActivityIndicatorViewStyle::Gray));
    EXPECT_EQ(indicator.intrinsicContentSize(), (Size{20, 20}));
    indicator.setFrame({10, 10, 20, 20});
    indicator.startAnimating();

    auto before = pixelsOf(window);
    ASSERT_EQ(before.size(), 40u * 40 * 4);
    int top = darknessAt(before, 40, 20, 13);
    int oneOClock = darknessAt(before, 40, 23, 13);
    EXPECT_GT(top, 100) << "the leading spoke is solid gray";
    EXPECT_GT(oneOClock, 5) << "the faintest spoke still shows";
    EXPECT_LT(oneOClock, top / 3);
    EXPECT_EQ(darknessAt(before, 40, 20, 20), 0) << "the middle of the wheel is empty";

    clock.advance(kStep);
    auto after = pixelsOf(window);
    EXPECT_GT(darknessAt(after, 40, 23, 13), top / 2) << "one o'clock leads after a step";
    EXPECT_LT(darknessAt(after, 40, 20, 13), top) << "the spoke that led fades";
}

// The wheel turns only while it animates in a window: no timer keeps firing once it has stopped,
// or left the window, and it turns again on coming back.
TEST(ActivityIndicatorViewTest, TurnsOnlyWhileAnimatingInAWindow)
{
    ScopedManualClock clock;
    Window window({0, 0, 20, 20});
    int redrawsAsked = 0;
    window.setInvalidationHandler(
        [&](Invalidation invalidation) { redrawsAsked += invalidation == Invalidation::Redraw; });
    auto turnsWithin = [&](View& drawn, milliseconds time) {
        auto before = pixelsOf(drawn);
        redrawsAsked = 0;
        clock.advance(time);
        return pixelsOf(drawn) != before;
    };

    auto owned = std::make_unique<ActivityIndicatorView>();
    auto& indicator = *owned;
    indicator.setHidesWhenStopped(false);
    indicator.startAnimating();
    EXPECT_FALSE(turnsWithin(indicator, kSeveralSteps)) << "out of a window it waits";

    window.addSubview(std::move(owned));
    EXPECT_TRUE(turnsWithin(indicator, kStep)) << "in a window it turns";
    EXPECT_GE(redrawsAsked, 1);

    indicator.stopAnimating();
    EXPECT_FALSE(turnsWithin(indicator, kSeveralSteps)) << "stopped";
    EXPECT_EQ(redrawsAsked, 0);

    indicator.startAnimating();
    auto removed = indicator.removeFromSuperview();
    EXPECT_FALSE(turnsWithin(indicator, kSeveralSteps)) << "removed from the window";
    EXPECT_EQ(redrawsAsked, 0);
    EXPECT_TRUE(indicator.isAnimating()) << "leaving the window keeps its state";

    window.addSubview(std::move(removed));
    EXPECT_TRUE(turnsWithin(indicator, kStep)) << "back in the window";
}

} // namespace
} // namespace platform
