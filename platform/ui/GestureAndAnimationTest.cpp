/*
 * Checks, on a manual clock, that animation blocks set the model at once while layer presentations
 * follow curves, delays and springs, and that completions, frame ticks and transitions follow the
 * clock. Gesture tests send touch strokes through a window to tap, pan and swipe recognisers,
 * checking how they share touches with a button and with each other. Alert and script-driver tests
 * check that actions run after dismissal, and that scripts parse and wait for views, conditions
 * and animations before failing on a watchdog. Tests finish animations or reset the shared
 * application so that state does not carry into the next test.
 */
#include "platform/runloop/Clock.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/RunLoop.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImagePixels.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScriptDriver.h"
#include "platform/ui/TestPrinters.h"
#include "platform/ui/Window.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace platform {
namespace {

TEST(AnimationTest, BlocksApplyAtOnceAndCompletionsFollowTheClock)
{
    // Time here moves only through clock.advance, so each check below sits at an exact number of
    // milliseconds.
    ScopedManualClock clock;
    View view({0, 0, 10, 10});
    std::vector<std::string> finished;
    Animation::animate(
        0.25, [&] { view.setAlpha(0.5); },
        [&](bool done) { finished.push_back(done ? "first" : "first cancelled"); });
    // Duration 0.1 s after a 0.05 s delay ends at 150 ms, before the 0.25 s animation, which is
    // why "spring" is logged first.
    Animation::animateWithSpring(
        0.1, 0.05, 0.7, 0, AnimationOptions::CurveEaseOut,
        [&] {
            view.setFrame({5, 5, 10, 10});
        },
        [&](bool) { finished.push_back("spring"); });
    EXPECT_EQ(view.alpha(), 0.5) << "the model takes the final values at once";
    EXPECT_EQ(view.frame(), Rect(5, 5, 10, 10));
    EXPECT_TRUE(finished.empty());
    // At 150 ms only the spring is due, and the plain animation needs 100 ms more.
    clock.advance(std::chrono::milliseconds(150));
    EXPECT_EQ(finished, std::vector<std::string>{"spring"});
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(finished, (std::vector<std::string>{"spring", "first"}));

    // Tests may finish everything at once; completions that animate again finish too.
    Animation::animate(
        10, {}, [&](bool) { Animation::animate(10, {}, [&](bool) { finished.push_back("chained"); }); });
    // The outer completion starts a second 10 s animation, which must also be finished for
    // "chained" to appear.
    Animation::finishAllForTesting();
    EXPECT_EQ(finished.back(), "chained");
    EXPECT_EQ(Animation::pendingCountForTesting(), 0u);

    // Without animations, a completion still comes from the loop, never from inside the call.
    Animation::performWithoutAnimation(
        [&] { Animation::animate(5, {}, [&](bool) { finished.push_back("immediate"); }); });
    EXPECT_NE(finished.back(), "immediate");
    // The completion is delivered only once both the clock and the main loop have been turned.
    clock.advance(std::chrono::milliseconds(0));
    drainMainLoop();
    EXPECT_EQ(finished.back(), "immediate");
}

// Where a view is drawn, its model untouched, at points along a one-second animation.
TEST(AnimationTest, ViewsAreDrawnAlongTheCurveWhileTheModelHoldsTheEnd)
{
    ScopedManualClock clock;
    View view({0, 0, 100, 40});
    view.setBackgroundColor(Color::redColor());
    // A linear curve makes every presented value the plain fraction of elapsed time.
    Animation::animate(1.0, 0, AnimationOptions::CurveLinear, [&] {
        view.setFrame({100, 60, 200, 40});
        view.setAlpha(0);
        view.setBackgroundColor(Color::blueColor());
        view.setTransform(AffineTransform::quarterTurns(1));
    });
    // The end bounds of 200 by 40 are centred at (100 + 100, 60 + 20) = (200, 80). Turned a
    // quarter, they span 40 by 200, so the origin is (200 - 20, 80 - 100) = (180, -20).
    EXPECT_EQ(view.frame(), Rect(180, -20, 40, 200)) << "the model holds the end at once (turned a quarter)";
    EXPECT_EQ(view.alpha(), 0);

    struct Expected {
        int milliseconds;
        Point center;
        double width, alpha, red, angleDegrees;
    };
    // At 250 ms the centre is (50 + 150 × 0.25, 20 + 60 × 0.25) = (87.5, 35), the width 100 → 200
    // gives 125, the alpha 1 → 0 gives 0.75 and the angle 0 → 90 gives 22.5.
    const Expected along[] = {
        {0, {50, 20}, 100, 1, 1, 0},
        {250, {87.5, 35}, 125, 0.75, 0.75, 22.5},
        {500, {125, 50}, 150, 0.5, 0.5, 45},
        {1000, {200, 80}, 200, 0, 0, 90},
    };
    int elapsed = 0;
    for (const Expected& expected : along) {
        clock.advance(std::chrono::milliseconds(expected.milliseconds - elapsed));
        elapsed = expected.milliseconds;
        SCOPED_TRACE(elapsed);
        LayerPresentation drawn = view.layer().presentation();
        EXPECT_NEAR(drawn.center.x, expected.center.x, 1e-9);
        EXPECT_NEAR(drawn.center.y, expected.center.y, 1e-9);
        EXPECT_NEAR(drawn.bounds.width(), expected.width, 1e-9);
        EXPECT_NEAR(drawn.alpha, expected.alpha, 1e-9);
        ASSERT_TRUE(drawn.backgroundColor);
        EXPECT_NEAR(drawn.backgroundColor->red(), expected.red, 1e-9);
        // Red fades into blue, so the two channels always sum to 1.
        EXPECT_NEAR(drawn.backgroundColor->blue(), 1 - expected.red, 1e-9);
        // A turn animates as a turn: the matrix keeps its scale on the way.
        double angle = expected.angleDegrees * std::numbers::pi / 180;
        // At 45° both a and b are cos 45° ≈ 0.707, where averaging the start and end matrices
        // would give 0.5.
        EXPECT_NEAR(drawn.transform.a, std::cos(angle), 1e-9);
        EXPECT_NEAR(drawn.transform.b, std::sin(angle), 1e-9);
        EXPECT_NEAR(drawn.transform.c, -std::sin(angle), 1e-9);
    }
    // At exactly the duration nothing is left animating, and the model never moved during the
    // animation.
    EXPECT_FALSE(Animation::isAnimatingViews());
    EXPECT_EQ(view.frame(), Rect(180, -20, 40, 200));
}

// What lies over the drawing (a page's widget) is placed where its view is drawn: a screen sliding up
// carries its subview along the curve, while the model already holds the end.
TEST(AnimationTest, AViewIsDrawnWhereItsSlidingAncestorsTakeIt)
{
    ScopedManualClock clock;
    View root({0, 0, 320, 480});
    // The screen starts one full height below the root, at y 480.
    auto& screen = root.addSubview(std::make_unique<View>(Rect{0, 480, 320, 480}));
    auto& page = screen.addSubview(std::make_unique<View>(Rect{0, 56, 320, 180}));
    Animation::animate(1.0, 0, AnimationOptions::CurveLinear, [&] { screen.setFrame({0, 0, 320, 480}); });
    EXPECT_EQ(page.convertRectToView(page.bounds(), &root), Rect(0, 56, 320, 180));
    // The model already places the page at 56, but it is drawn where the screen still is: 480 + 56
    // = 536.
    EXPECT_EQ(page.convertRectToViewAsDrawn(page.bounds(), &root), Rect(0, 536, 320, 180));
    clock.advance(std::chrono::milliseconds(250));
    // At 250 ms the screen is drawn at 480 - 480 × 0.25 = 360, so the page is at 360 + 56 = 416.
    EXPECT_EQ(page.convertRectToViewAsDrawn(page.bounds(), &root), Rect(0, 416, 320, 180));
    clock.advance(std::chrono::milliseconds(750));
    EXPECT_EQ(page.convertRectToViewAsDrawn(page.bounds(), &root), Rect(0, 56, 320, 180));
}

// What a block does without animation jumps at once; the block's other changes still move.
TEST(AnimationTest, ChangesMadeWithoutAnimationInsideABlockDoNotMoveWithIt)
{
    ScopedManualClock clock;
    View moved({0, 0, 100, 40});
    View placed({0, 0, 100, 40});
    Animation::animate(1.0, 0, AnimationOptions::CurveLinear, [&] {
        moved.setAlpha(0);
        Animation::performWithoutAnimation([&] {
            placed.setFrame({200, 0, 100, 40});
            moved.setFrame({0, 100, 100, 40});
        });
    });
    clock.advance(std::chrono::milliseconds(500));
    // The placed view jumped to frame x 200, so its centre is 200 + 50 = 250.
    EXPECT_EQ(placed.layer().presentation().center, (Point{250, 20}));
    // The frame (0, 100, 100, 40) jumped, giving a centre of (50, 120) immediately.
    EXPECT_EQ(moved.layer().presentation().center, (Point{50, 120}));
    EXPECT_NEAR(moved.layer().presentation().alpha, 0.5, 1e-9) << "the block's own change animates";
    // Clears the half-finished alpha animation so it does not outlive the views.
    Animation::finishAllForTesting();
}

TEST(AnimationTest, CurvesDelaysSpringsAndLaterChangesShapeWhatIsDrawn)
{
    ScopedManualClock clock;
    View eased({0, 0, 10, 10});
    View delayed({0, 0, 10, 10});
    View spring({0, 0, 10, 10});
    View snapped({0, 0, 10, 10});
    Animation::animate(1.0, [&] { eased.setCenter({105, 5}); });
    // Duration 0.5 s after a 0.5 s delay. At 250 ms it is still at its start, and at 750 ms it is
    // halfway: 5 + 50.
    Animation::animate(0.5, 0.5, AnimationOptions::CurveLinear, [&] { delayed.setCenter({105, 5}); });
    Animation::animateWithSpring(1.0, 0, 0.3, 0, AnimationOptions::None, [&] { spring.setCenter({105, 5}); });
    Animation::animate(1.0, [&] { snapped.setCenter({105, 5}); });
    // Set again without animation: drawn where the model is, at once.
    snapped.setCenter({55, 5});

    double highest = 0;
    // Samples every 10 ms for 250 ms to catch the spring's peak, which a single reading could
    // miss.
    for (int step = 0; step < 25; ++step) {
        clock.advance(std::chrono::milliseconds(10));
        highest = std::max(highest, spring.layer().presentation().center.x);
    }
    EXPECT_GT(highest, 120) << "a lightly damped spring overshoots";
    // At 250 ms into a 1 s ease-in-out, the curve has covered about 12.9% of the 100-point move.
    EXPECT_NEAR(eased.layer().presentation().center.x, 5 + 100 * 0.1292, 0.1) << "ease in and out by default";
    EXPECT_EQ(delayed.layer().presentation().center.x, 5) << "waits at its start through the delay";
    EXPECT_EQ(snapped.layer().presentation().center.x, 55);
    clock.advance(std::chrono::milliseconds(500));
    EXPECT_NEAR(delayed.layer().presentation().center.x, 5 + 100 * 0.5, 1e-9);
    Animation::finishAllForTesting();
    for (View* view : {&eased, &delayed, &spring})
        EXPECT_EQ(view->layer().presentation().center.x, 105) << "finished at once for tests";
}

TEST(AnimationTest, AnAnimationStartsWhereTheRunningOneIsDrawnAndNestedBlocksKeepTheirTiming)
{
    ScopedManualClock clock;
    View moving({0, 0, 10, 10});
    View inner({0, 0, 10, 10});
    Animation::animate(1.0, 0, AnimationOptions::CurveLinear, [&] { moving.setCenter({105, 5}); });
    // Halfway through, the view is drawn at 5 + 100 × 0.5 = 55.
    clock.advance(std::chrono::milliseconds(500));
    Animation::animate(1.0, 0, AnimationOptions::CurveLinear, [&] {
        moving.setCenter({5, 5});
        Animation::animate(0.2, 0, AnimationOptions::CurveLinear, [&] { inner.setCenter({105, 5}); });
        // Made inside the block: nothing to move from, so it shows where it is put.
        View& added = moving.addSubview(std::make_unique<View>(Rect(0, 0, 4, 4)));
        added.setCenter({50, 50});
    });
    // The new 1 s move runs from the drawn 55 to 5, not from the model's 105.
    EXPECT_NEAR(moving.layer().presentation().center.x, 55, 1e-9)
        << "turns back from where it was drawn, without a jump";
    EXPECT_FALSE(moving.subviews().front()->layer().hasAnimations());
    clock.advance(std::chrono::milliseconds(100));
    // 100 ms in: 55 - 50 × 0.1 = 50.
    EXPECT_NEAR(moving.layer().presentation().center.x, 50, 1e-9);
    // The inner 0.2 s block is halfway at 100 ms: 5 + 100 × 0.5 = 55.
    EXPECT_NEAR(inner.layer().presentation().center.x, 55, 1e-9) << "the inner block's own duration";
    clock.advance(std::chrono::milliseconds(100));
    // At 200 ms the inner animation has ended exactly at its target.
    EXPECT_EQ(inner.layer().presentation().center.x, 105);

    // A view that dies inside a block is simply gone; one that dies while animating takes its animation
    // along.
    auto doomed = std::make_unique<View>(Rect(0, 0, 10, 10));
    Animation::animate(1.0, [&] {
        doomed->setAlpha(0.5);
        doomed.reset();
    });
    auto animated = std::make_unique<View>(Rect(0, 0, 10, 10));
    Animation::animate(1.0, [&] { animated->setAlpha(0.5); });
    animated.reset();
    // Two seconds covers both 1 s animations. Neither view survives to hold one, so nothing is
    // left animating.
    clock.advance(std::chrono::milliseconds(2000));
    EXPECT_FALSE(Animation::isAnimatingViews());

    // Without animations nothing is drawn in between.
    Animation::setAnimationsEnabled(false);
    // With animations off, the block still sets the model, but no animation is attached to the
    // layer.
    Animation::animate(1.0, [&] { moving.setAlpha(0.2); });
    Animation::setAnimationsEnabled(true);
    EXPECT_FALSE(moving.layer().hasAnimations());
    Animation::finishAllForTesting();
}

TEST(AnimationTest, TheFrameHandlerTicksWhileViewsAnimateAndStopsAfter)
{
    ScopedManualClock clock;
    int frames = 0;
    Animation::setFrameHandler([&] { ++frames; });
    View view({0, 0, 10, 10});
    Animation::animate(0.16, [&] { view.setAlpha(0); });
    clock.advance(std::chrono::milliseconds(150));
    // Frames fall at 16, 32, … 144 ms, which is nine by 150 ms.
    EXPECT_EQ(frames, 9) << "a frame every 16 ms";
    EXPECT_TRUE(Animation::isAnimatingViews());
    clock.advance(std::chrono::milliseconds(10));
    // The tenth frame comes at 160 ms, the animation's end.
    EXPECT_EQ(frames, 10) << "the last frame draws the end";
    clock.advance(std::chrono::milliseconds(500));
    EXPECT_EQ(frames, 10) << "then the window is left alone";
    EXPECT_FALSE(Animation::isAnimatingViews());

    // A handler set while views animate starts ticking at once; clearing it stops the ticks.
    Animation::setFrameHandler({});
    Animation::animate(1.0, [&] { view.setAlpha(1); });
    Animation::setFrameHandler([&] { ++frames; });
    clock.advance(std::chrono::milliseconds(32));
    // 32 ms at one frame per 16 ms adds two frames to the earlier ten.
    EXPECT_EQ(frames, 12);
    Animation::setFrameHandler({});
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(frames, 12);
    Animation::finishAllForTesting();
}

// The colour of one pixel of a picture drawn at scale 1, as "r g b a".
std::string pixelText(const Image& picture, int x, int y)
{
    // Premultiplied values equal the plain channels here, because every sampled pixel is opaque.
    auto pixels = premultipliedRGBAPixels(picture);
    // Four bytes per pixel, row by row. Pixel (5, 2) of a 10-wide picture starts at (2 × 10 + 5) ×
    // 4 = 100.
    std::size_t offset = (static_cast<std::size_t>(y) * picture.pixelWidth() + x) * 4;
    return std::to_string(pixels[offset]) + " " + std::to_string(pixels[offset + 1]) + " " +
           std::to_string(pixels[offset + 2]) + " " + std::to_string(pixels[offset + 3]);
}

TEST(AnimationTest, APushFromTheTopSlidesTheOldPictureOutThroughTheBottomEdge)
{
    ScopedManualClock clock;
    View container({0, 0, 10, 20});
    auto& red = container.addSubview(std::make_unique<View>(Rect{0, 0, 10, 20}));
    red.setBackgroundColor(Color(1, 0, 0, 1));
    bool finished = false;
    Animation::transitionWithView(
        container, 1.0, AnimationOptions::TransitionPushFromTop | AnimationOptions::CurveLinear,
        [&] {
            red.removeFromSuperview();
            container.addSubview(std::make_unique<View>(Rect{0, 0, 10, 20}))
                .setBackgroundColor(Color(0, 0, 1, 1));
        },
        [&](bool) { finished = true; });
    EXPECT_EQ(container.subviewCount(), 1u) << "the change is made at once";
    EXPECT_TRUE(Animation::isAnimatingViews());

    // A quarter of the way: the new content's lowest 5 points show at the top, the old picture's
    // highest 15 below them; nothing is drawn outside the bounds.
    clock.advance(std::chrono::milliseconds(250));
    // The render shows the transition in flight, even though the container's only subview is
    // already the blue one.
    auto quarter = Renderer::renderToImage(container);
    ASSERT_TRUE(quarter);
    // Row 2 lies in the new content's 5 rows, and rows 7 and 19 lie in the old picture pushed 5
    // points down.
    EXPECT_EQ(pixelText(*quarter, 5, 2), "0 0 255 255");
    EXPECT_EQ(pixelText(*quarter, 5, 7), "255 0 0 255");
    EXPECT_EQ(pixelText(*quarter, 5, 19), "255 0 0 255");
    EXPECT_FALSE(finished);

    clock.advance(std::chrono::milliseconds(750));
    EXPECT_TRUE(finished);
    EXPECT_FALSE(Animation::isAnimatingViews());
    auto end = Renderer::renderToImage(container);
    // At the end only the new content shows, down to the bottom row.
    EXPECT_EQ(pixelText(*end, 5, 19), "0 0 255 255");

    // Any other transition option changes the content at once.
    Animation::transitionWithView(container, 1.0, AnimationOptions::TransitionCrossDissolve, [&] {
        container.subviews().front()->setBackgroundColor(Color(0, 1, 0, 1));
    });
    EXPECT_FALSE(Animation::isAnimatingViews());
    Animation::finishAllForTesting();
}

// The area covers the top-left 200 by 200 of the window, and the button occupies its square from
// 150 to 190 on both axes.
class GestureTest : public testing::Test {
protected:
    GestureTest()
    {
        auto target = std::make_unique<View>(Rect{0, 0, 200, 200});
        area = target.get();
        window.addSubview(std::move(target));
        auto control = std::make_unique<Button>(Rect{150, 150, 40, 40});
        button = control.get();
        area->addSubview(std::move(control));
        // buttonTaps counts only completed taps inside the button, so a cancelled touch leaves it
        // unchanged.
        button->addTarget(
            *area, [this](Control&) { ++buttonTaps; }, ControlEvents::TouchUpInside);
    }
    template<typename Recognizer>
    std::shared_ptr<Recognizer> attach(std::vector<GestureRecognizerState>& states)
    {
        // Each state the recogniser reports to its target is appended, so tests compare whole
        // state sequences.
        auto recognizer = std::make_shared<Recognizer>();
        recognizer->addTarget(*area,
                              [&states](GestureRecognizer& gesture) { states.push_back(gesture.state()); });
        addGestureRecognizer(*area, recognizer);
        return recognizer;
    }
    // Four events: down at 0, a move through the midpoint at half time, a move to the end, and up
    // there. A stroke from (50, 50) to (120, 50) passes (85, 50) at 0.1 s.
    void stroke(Point from, Point to, double seconds = 0.2)
    {
        window.sendTouch(TouchPhase::Began, from, 0);
        window.sendTouch(TouchPhase::Moved, {(from.x + to.x) / 2, (from.y + to.y) / 2}, seconds / 2);
        window.sendTouch(TouchPhase::Moved, to, seconds);
        window.sendTouch(TouchPhase::Ended, to, seconds);
    }
    Window window{Rect{0, 0, 320, 480}};
    View* area{nullptr};
    Button* button{nullptr};
    int buttonTaps{0};
};

TEST_F(GestureTest, TapRecognisesOnlyAStillTouchAndLeavesControlsTheirTaps)
{
    std::vector<GestureRecognizerState> taps;
    attach<TapGestureRecognizer>(taps);
    // A drift of (2, 1) points still counts as a tap.
    stroke({50, 50}, {52, 51});
    EXPECT_EQ(taps, std::vector<GestureRecognizerState>{GestureRecognizerState::Recognized});
    stroke({50, 50}, {120, 50});
    EXPECT_EQ(taps.size(), 1u) << "a drag is no tap";
    // (160, 160) falls inside the button, which takes this tap while the recogniser reports
    // nothing.
    stroke({160, 160}, {160, 160});
    EXPECT_EQ(taps.size(), 1u);
    EXPECT_EQ(buttonTaps, 1) << "the button keeps its own tap";
}

TEST_F(GestureTest, PanReportsTranslationAndCancelsTheViewsTouches)
{
    std::vector<GestureRecognizerState> states;
    auto pan = attach<PanGestureRecognizer>(states);
    Point translation;
    // The second target runs on each state change, so translation holds the value at the final
    // Ended.
    pan->addTarget(*area, [&](GestureRecognizer&) { translation = pan->translationInView(area); });
    // The stroke starts on the button at (155, 160) and ends 115 points to its left.
    stroke({155, 160}, {40, 160});
    EXPECT_EQ(states, (std::vector<GestureRecognizerState>{GestureRecognizerState::Began,
                                                           GestureRecognizerState::Changed,
                                                           GestureRecognizerState::Ended}));
    EXPECT_EQ(translation, (Point{-115, 0}));
    EXPECT_EQ(buttonTaps, 0) << "the button under the pan lost its touch";
}

TEST_F(GestureTest, SwipeRecognisesItsDirectionOnly)
{
    std::vector<GestureRecognizerState> states;
    auto swipe = attach<SwipeGestureRecognizer>(states);
    swipe->setDirection(SwipeGestureRecognizerDirection::Left);
    // A rightward stroke is ignored by a left-only swipe.
    stroke({20, 50}, {120, 50});
    EXPECT_TRUE(states.empty());
    // A leftward stroke that drifts 10 points down is still recognised.
    stroke({120, 50}, {20, 60});
    EXPECT_EQ(states, std::vector<GestureRecognizerState>{GestureRecognizerState::Recognized});
}

// Writes each set of fingers it hears as "<phase> <count>".
class FingerCountingRecognizer final : public GestureRecognizer {
public:
    void touchesBegan(const Touches& touches) override { note("began", touches); }
    void touchesMoved(const Touches& touches) override { note("moved", touches); }
    void touchesEnded(const Touches& touches) override { note("ended", touches); }
    void touchesCancelled(const Touches& touches) override { note("cancelled", touches); }
    std::vector<std::string> log;

private:
    void note(const char* phase, const Touches& touches)
    {
        log.push_back(std::string(phase) + " " + std::to_string(touches.size()));
    }
};

// The same, for what reaches the view itself.
class FingerCountingView final : public View {
public:
    using View::View;
    void touchesBegan(const std::vector<Touch*>& touches) override { note("began", touches); }
    void touchesMoved(const std::vector<Touch*>& touches) override { note("moved", touches); }
    void touchesEnded(const std::vector<Touch*>& touches) override { note("ended", touches); }
    void touchesCancelled(const std::vector<Touch*>& touches) override { note("cancelled", touches); }
    std::vector<std::string> log;

private:
    void note(const char* phase, const std::vector<Touch*>& touches)
    {
        log.push_back(std::string(phase) + " " + std::to_string(touches.size()));
    }
};

TEST(MultiTouchTest, FingersThatMoveTogetherArriveTogetherAndTheGestureEndsWithTheLastFinger)
{
    Window window{Rect{0, 0, 320, 480}};
    auto& area = window.addSubview(std::make_unique<FingerCountingView>(Rect{0, 0, 200, 200}));
    auto counting = std::make_shared<FingerCountingRecognizer>();
    addGestureRecognizer(area, counting);
    std::vector<std::string> taps;
    auto tap = std::make_shared<TapGestureRecognizer>();
    // Recognising alongside others and not cancelling the view's touches lets the view's log match
    // the recogniser's entry for entry.
    tap->setRecognizesSimultaneously(true);
    tap->setCancelsTouchesInView(false);
    tap->addTarget(area, [&](GestureRecognizer&) { taps.push_back("tap"); });
    addGestureRecognizer(area, tap);

    window.sendTouches(TouchPhase::Began, {{1, {20, 20}}, {2, {60, 60}}}, 0);
    window.sendTouches(TouchPhase::Began, {{3, {100, 100}}}, 0.1);
    // Fingers 1 and 3 move in one event and arrive as one set of two.
    window.sendTouches(TouchPhase::Moved, {{1, {21, 20}}, {3, {101, 100}}}, 0.2);
    // Finger 7 never came down, so this move produces no entry.
    window.sendTouches(TouchPhase::Moved, {{7, {30, 30}}}, 0.25);
    window.sendTouches(TouchPhase::Ended, {{2, {60, 60}}}, 0.3);
    // Finger 2 has already lifted, so a second end for it is dropped.
    window.sendTouches(TouchPhase::Ended, {{2, {60, 60}}}, 0.3);
    EXPECT_TRUE(taps.empty()) << "the followed finger is still down";
    // Finger 1 moved only a point before lifting, so the tap that follows it recognises here.
    window.sendTouches(TouchPhase::Ended, {{1, {21, 20}}, {3, {101, 100}}}, 0.4);
    const std::vector<std::string> expected{"began 2", "began 1", "moved 2", "ended 1", "ended 2"};
    EXPECT_EQ(counting->log, expected) << "an unknown or lifted finger is no event";
    EXPECT_EQ(area.log, expected);
    EXPECT_EQ(taps, std::vector<std::string>{"tap"}) << "a one-finger recogniser follows the first finger";

    // The gesture is over: the next finger starts a new one, and the same finger coming down twice
    // cancels what is in flight.
    window.sendTouches(TouchPhase::Began, {{1, {20, 20}}}, 1);
    // Finger 1 is already down when it comes down again, so the gesture in flight is cancelled
    // before the new set of two begins.
    window.sendTouches(TouchPhase::Began, {{1, {40, 40}}, {2, {50, 50}}}, 1.1);
    // Skips the five entries from the first gesture.
    EXPECT_EQ(std::vector<std::string>(counting->log.begin() + 5, counting->log.end()),
              (std::vector<std::string>{"began 1", "cancelled 1", "began 2"}));
}

// Recognises as soon as a finger comes down.
class ImmediateRecognizer final : public GestureRecognizer {
public:
    void touchesBegan(const Touches&) override { setState(GestureRecognizerState::Recognized); }
};

TEST(MultiTouchTest, TheFirstRecogniserToActFailsTheOthersUnlessEitherOfAPairShares)
{
    struct Case {
        const char* name;
        bool firstShares;
        bool secondShares;
        GestureRecognizerState second;
    };
    const std::vector<Case> cases{
        {"neither shares", false, false, GestureRecognizerState::Failed},
        {"the first shares with the second", true, false, GestureRecognizerState::Recognized},
        {"the second shares with the first", false, true, GestureRecognizerState::Recognized},
    };
    // Each case builds a fresh window so recogniser states do not carry over between cases.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Window window{Rect{0, 0, 320, 480}};
        auto& inner = window.addSubview(std::make_unique<View>(Rect{0, 0, 100, 100}));
        auto first = std::make_shared<ImmediateRecognizer>();
        auto second = std::make_shared<TapGestureRecognizer>();
        // Each answers for this one partner only: a pair is asked, not a recogniser.
        first->setShouldRecognizeSimultaneouslyWith([&, shares = test.firstShares](GestureRecognizer& other) {
            return shares && &other == second.get();
        });
        second->setShouldRecognizeSimultaneouslyWith(
            [&, shares = test.secondShares](GestureRecognizer& other) {
                return shares && &other == first.get();
            });
        // The immediate recogniser sits on the inner view and the tap on the window, so a touch at
        // (10, 10) reaches both.
        addGestureRecognizer(inner, first);
        addGestureRecognizer(window, second);
        window.sendTouch(TouchPhase::Began, {10, 10}, 0);
        window.sendTouch(TouchPhase::Ended, {10, 10}, 0.1);
        // The immediate one recognises on touch down, before the tap can end, so it is the first
        // to act in every case.
        EXPECT_EQ(first->state(), GestureRecognizerState::Recognized);
        EXPECT_EQ(second->state(), test.second);
    }
}

TEST(AlertControllerTest, ActionsRunAfterTheAlertIsGone)
{
    Application::shared().resetForTesting();
    Window window;
    window.setRootViewController(std::make_unique<ViewController>());
    window.makeKeyAndVisible();
    auto alert = std::make_unique<AlertController>("Title", "Message", AlertControllerStyle::Alert);
    std::vector<std::string> ran;
    AlertController* raw = alert.get();
    alert->addAction(std::make_unique<AlertAction>(
        "Cancel", AlertActionStyle::Cancel, [&](AlertAction& action) { ran.push_back(action.title()); }));
    alert->addAction(
        std::make_unique<AlertAction>("Delete", AlertActionStyle::Destructive, [&](AlertAction& action) {
            ran.push_back(action.title() + (raw == nullptr ? "" : " after dismissal"));
        }));
    alert->addAction(std::make_unique<AlertAction>("Another cancel", AlertActionStyle::Cancel));
    // Only two actions are kept: the second Cancel-style action does not join the list.
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions().back()->title(), "Cancel") << "the cancel action goes last";
    // Presented without animation, so the alert's views can be found straight away.
    window.rootViewController()->presentViewController(std::move(alert), false);
    EXPECT_TRUE(window.rootViewController()->isAppeared()) << "an alert leaves its presenter on screen";
    EXPECT_NE(window.viewWithAccessibilityLabel("Message"), nullptr);

    View* destroy = window.viewWithAccessibilityLabel("Delete");
    ASSERT_NE(destroy, nullptr);
    // Passing nullptr converts the point into window coordinates, as sendTouch expects.
    Point center = destroy->convertPointToView(destroy->bounds().center(), nullptr);
    window.sendTouch(TouchPhase::Began, center, 0);
    window.sendTouch(TouchPhase::Ended, center, 0.1);
    // Touch up alone runs nothing, because the action waits for the dismissal to finish.
    EXPECT_TRUE(ran.empty());
    // Finishing the dismissal animation is what lets the Delete handler run and the alert leave
    // the presenter.
    Animation::finishAllForTesting();
    EXPECT_EQ(ran, std::vector<std::string>{"Delete after dismissal"});
    EXPECT_EQ(window.rootViewController()->presentedViewController(), nullptr);
    drainMainLoop();
    // Resets again so this test's window and presentations do not reach later tests.
    Application::shared().resetForTesting();
}

TEST(ScriptDriverTest, ParsesCommandsAndRefusesMistakes)
{
    auto commands =
        ScriptDriver::parse("# tour\ntap \"Rate us\"\ntap 10 20\n\ndrag 0 0 100 0\nscroll 5 5 -40\ntype \"ni "
                            "hao\"\nwait 300\nsnapshot home.png\nexpect \"Search\"\n");
    ASSERT_FALSE(commands.isError());
    ASSERT_EQ(commands->size(), 8u);
    EXPECT_EQ(commands->at(4).text, "ni hao");
    EXPECT_EQ(commands->at(0).kind, ScriptDriver::Command::Kind::TapLabel);
    EXPECT_EQ(commands->at(0).text, "Rate us");
    EXPECT_EQ(commands->at(1).numbers, (std::vector<double>{10, 20}));
    EXPECT_EQ(commands->at(6).line, 9);
    // The bad lines cover a missing argument, a non-number, a negative wait, an unknown command, a
    // snapshot path leaving the directory, a drag with three numbers and an until with no name.
    for (const char* bad :
         {"tap", "tap 1 x", "wait -5", "fly 1 2", "snapshot ../escape.png", "drag 1 2 3", "until"})
        EXPECT_TRUE(ScriptDriver::parse(bad).isError()) << bad;
}

TEST(ScriptDriverTest, DrivesTheWindowsWithoutADisplay)
{
    Application::shared().resetForTesting();
    Window window;
    window.makeKeyAndVisible();
    auto button = std::make_unique<Button>(Rect{100, 100, 80, 40});
    button->setTitle(std::string("Play"), ControlState::Normal);
    int taps = 0;
    button->addTarget(
        window, [&](Control&) { ++taps; }, ControlEvents::TouchUpInside);
    window.addSubview(std::move(button));

    auto snapshots =
        std::filesystem::temp_directory_path() / ("ui-script-test-" + std::to_string(::getpid()));
    // Taps one and two hit the button, which spans 100 to 180 by 100 to 140. The tap at (5, 5)
    // misses. The script fails at "Missing", so the last tap never runs.
    auto commands = ScriptDriver::parse("tap \"Play\"\ntap 140 120\ntap 5 5\nsnapshot screen.png\nexpect "
                                        "\"Play\"\nexpect \"Missing\"\ntap \"Play\"\n");
    ASSERT_FALSE(commands.isError());
    ScopedManualClock clock;
    // A 500 ms limit, in the slot that the wait fixture fills with its watchdog.
    ScriptDriver driver(commands.releaseValue(), snapshots, nullptr, std::chrono::milliseconds(500));
    std::optional<bool> result;
    driver.start([&](bool success) { result = success; });
    // The commands' spacing passes on the manual clock.
    EXPECT_TRUE(spinUntil([&] {
        clock.advance(std::chrono::milliseconds(50));
        return result.has_value();
    }));
    EXPECT_FALSE(*result) << "the script stops at the missing view";
    EXPECT_EQ(taps, 2);
    EXPECT_TRUE(std::filesystem::exists(snapshots / "screen.png"));
    std::filesystem::remove_all(snapshots);
    Application::shared().resetForTesting();
}

class ScriptDriverWaitTest : public testing::Test {
protected:
    ScriptDriverWaitTest()
    {
        Application::shared().resetForTesting();
        m_window.makeKeyAndVisible();
    }
    ~ScriptDriverWaitTest() override
    {
        // Completes leftover animations and posted work before resetting, so nothing runs against
        // the next test's window.
        Animation::finishAllForTesting();
        drainMainLoop();
        Application::shared().resetForTesting();
    }

    Button& addButton(const std::string& title)
    {
        auto button = std::make_unique<Button>(Rect{100, 100, 80, 40});
        button->setTitle(title, ControlState::Normal);
        button->addTarget(
            m_window, [this](Control&) { m_tapTimes.push_back(m_clock.monotonicMilliseconds()); },
            ControlEvents::TouchUpInside);
        return m_window.addSubview(std::move(button));
    }

    std::unique_ptr<ScriptDriver> makeDriver(const char* script)
    {
        auto commands = ScriptDriver::parse(script);
        EXPECT_FALSE(commands.isError());
        return std::make_unique<ScriptDriver>(commands.releaseValue(), std::filesystem::temp_directory_path(),
                                              nullptr, m_watchdog);
    }

    // Moves the manual clock in small steps until the script ends; answers how it ended.
    std::optional<bool> run(ScriptDriver& driver, std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        std::optional<bool> result;
        driver.start([&](bool success) { result = success; });
        // Runs in 10 ms steps until the script reports or the limit passes: 500 steps for the
        // default 5 s.
        for (auto elapsed = std::chrono::milliseconds(0); !result && elapsed < limit;
             elapsed += std::chrono::milliseconds(10))
            m_clock.advance(std::chrono::milliseconds(10));
        return result;
    }

    ScopedManualClock m_clock;
    Window m_window;
    std::chrono::milliseconds m_watchdog{1000};
    std::vector<int64_t> m_tapTimes;
};

TEST_F(ScriptDriverWaitTest, ATapWaitsForItsViewToAppear)
{
    const int64_t start = m_clock.monotonicMilliseconds();
    auto later =
        RunLoop::main().performAfterDelay(std::chrono::milliseconds(400), [this] { addButton("Later"); });
    auto driver = makeDriver("tap \"Later\"\n");
    EXPECT_EQ(run(*driver), std::optional<bool>(true));
    ASSERT_EQ(m_tapTimes.size(), 1u);
    EXPECT_GE(m_tapTimes[0] - start, 400);
}

TEST_F(ScriptDriverWaitTest, UntilWaitsForTheApplicationsConditionAndFailsOnAnUnknownOne)
{
    addButton("After");
    const int64_t start = m_clock.monotonicMilliseconds();
    bool loaded = false;
    // The name matches the script's until argument, and the flag turns true at 400 ms.
    ScriptDriver::Condition adLoaded("ad loaded", [&] { return loaded; });
    auto later = RunLoop::main().performAfterDelay(std::chrono::milliseconds(400), [&] { loaded = true; });
    auto driver = makeDriver("until \"ad loaded\"\ntap \"After\"\n");
    EXPECT_EQ(run(*driver), std::optional<bool>(true));
    ASSERT_EQ(m_tapTimes.size(), 1u);
    EXPECT_GE(m_tapTimes[0] - start, 400);

    auto unknown = makeDriver("until \"never registered\"\ntap \"After\"\n");
    // The 200 ms limit is well inside the 1000 ms watchdog, so an unknown condition must fail
    // without waiting for the watchdog.
    EXPECT_EQ(run(*unknown, std::chrono::milliseconds(200)), std::optional<bool>(false));
    // The tap after the failed until never runs, so the count stays at the first script's one tap.
    EXPECT_EQ(m_tapTimes.size(), 1u);
}

TEST_F(ScriptDriverWaitTest, ATapWaitsUntilNoAnimationIsUnfinished)
{
    auto& button = addButton("Moving");
    const int64_t start = m_clock.monotonicMilliseconds();
    // The button is on screen all along, but still sliding into place for 600 ms, and its completion
    // starts another 300 ms.
    Animation::animate(
        0.6,
        [&] {
            button.setFrame(Rect{120, 100, 80, 40});
        },
        [&](bool) { Animation::animate(0.3, [&] { button.setAlpha(0.9); }); });
    auto driver = makeDriver("tap \"Moving\"\n");
    EXPECT_EQ(run(*driver), std::optional<bool>(true));
    ASSERT_EQ(m_tapTimes.size(), 1u);
    // The tap waits through the 600 ms slide and the 300 ms animation its completion starts: 600 +
    // 300 = 900.
    EXPECT_GE(m_tapTimes[0] - start, 900);
}

TEST_F(ScriptDriverWaitTest, TheWatchdogFailsAStepThatNeverBecomesReady)
{
    addButton("Present");
    const int64_t start = m_clock.monotonicMilliseconds();
    std::optional<int64_t> failedAt;
    auto driver = makeDriver("expect \"Present\"\nexpect \"Absent\"\ntap \"Present\"\n");
    driver->start([&](bool success) {
        EXPECT_FALSE(success);
        failedAt = m_clock.monotonicMilliseconds();
    });
    for (int step = 0; step < 500 && !failedAt; ++step)
        m_clock.advance(std::chrono::milliseconds(10));
    ASSERT_TRUE(failedAt.has_value());
    // The failure comes no sooner than the 1000 ms watchdog, and at most 200 ms later, which
    // allows for the first step and the 10 ms clock steps.
    EXPECT_GE(*failedAt - start, m_watchdog.count());
    EXPECT_LT(*failedAt - start, m_watchdog.count() + 200);
    EXPECT_TRUE(m_tapTimes.empty()) << "nothing after the failed step runs";
}

TEST_F(ScriptDriverWaitTest, DestroyingTheDriverCancelsItsPendingStep)
{
    addButton("Play");
    bool finished = false;
    auto driver = makeDriver("expect \"Nowhere\"\ntap \"Play\"\n");
    driver->start([&](bool) { finished = true; });
    // At 200 ms the driver is still waiting on "Nowhere", well inside the watchdog.
    m_clock.advance(std::chrono::milliseconds(200));
    driver.reset();
    // Five more seconds would pass the watchdog several times over, yet the destroyed driver
    // neither reports nor taps.
    m_clock.advance(std::chrono::seconds(5));
    EXPECT_FALSE(finished);
    EXPECT_TRUE(m_tapTimes.empty());

    // Finishing may destroy the driver too.
    auto selfDestroying = makeDriver("tap \"Play\"\n");
    std::optional<bool> result;
    selfDestroying->start([&](bool success) {
        result = success;
        // The driver is destroyed from inside its own completion callback.
        selfDestroying.reset();
    });
    m_clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(result, std::optional<bool>(true));
    // The reset inside the callback took effect, and the driver's return from the callback did not
    // bring it back.
    EXPECT_EQ(selfDestroying, nullptr);
}

} // namespace
} // namespace platform
