/*
 * Tests run popups on a manual clock and an explicit main-loop drain, so each animation frame is
 * checked at an exact time instead of being waited for. Each test makes popups through the
 * fixture, which records them for release in TearDown. It then calls show or dismiss and drains
 * the main loop so queued work such as attaching to the window runs. Finally it advances the clock
 * and samples the presented frame and alpha at the start, midway and end of each animation stage.
 * Expected midway values come from the worked curve fractions below, and the geometry from a 100 ×
 * 60 content in a 320 × 480 window.
 */
#include "toolkit/popup/SPPopupView.h"

#include "platform/runloop/Clock.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace toolkit;
using platform::Rect;
using platform::View;
using platform::Window;
using std::chrono::milliseconds;

namespace {

// (320 − 100) / 2 = 110 and (480 − 60) / 2 = 210.
constexpr Rect finalFrame{110, 210, 100, 60}; // a 100 × 60 content centred in 320 × 480

struct SPPopupViewTest : ::testing::Test {
    // Moved only by advance() below, so animation samples fall at exact times.
    platform::ScopedManualClock clock;
    std::unique_ptr<Window> window;
    // Popups from makePopup or pushed by hand. They come from popupWithContentView and are handed
    // back in TearDown, not owned here.
    std::vector<SPPopupView*> made;

    void SetUp() override
    {
        // Clears application state left by an earlier test, then gives each test a fresh key
        // window of 320 × 480, the size every expected frame assumes.
        platform::Application::shared().resetForTesting();
        window = std::make_unique<Window>(Rect(0, 0, 320, 480));
        window->makeKeyAndVisible();
    }

    void TearDown() override
    {
        // Animations are ended and queued main-loop work is run before the popups are released and
        // the window is dropped, so the releases happen with no animation or queued block
        // outstanding.
        platform::Animation::finishAllForTesting();
        platform::drainMainLoop();
        // Every popup from popupWithContentView is handed back here, including ones already
        // dismissed.
        for (SPPopupView* popup : made)
            SPPopupView::releasePopup(*popup);
        window.reset();
        platform::drainMainLoop();
        platform::Application::shared().resetForTesting();
        // Device state is reset too, because one test changes the reported system version.
        platform::Device::current().resetForTesting();
    }

    // Content is always 100 × 60, which in the 320 × 480 window puts the finished container at
    // finalFrame.
    SPPopupView& makePopup(SPPopupViewShowType showType, SPPopupViewDismissType dismissType)
    {
        SPPopupView& popup = SPPopupView::popupWithContentView(std::make_unique<View>(Rect(0, 0, 100, 60)));
        popup.setShowType(showType);
        popup.setDismissType(dismissType);
        made.push_back(&popup);
        return popup;
    }

    // Moves the clock, then runs whatever the new time made due, such as animation ticks and timed
    // dismissals.
    void advance(int64_t ms)
    {
        clock.advance(milliseconds(ms));
        platform::drainMainLoop();
    }
};

// Scales a frame about its centre. For finalFrame at 1.25 the size is 125 × 75 and the origin is
// 160 − 62.5 = 97.5, 240 − 37.5 = 202.5.
Rect scaledAboutCentre(const Rect& frame, double scale)
{
    double width = frame.width() * scale;
    double height = frame.height() * scale;
    return Rect(frame.midX() - width / 2, frame.midY() - height / 2, width, height);
}

// The share of the way each curve has gone at half its time, worked out by hand from the curves'
// definitions rather than read back from the platform: the linear and the ease-in-and-out curve
// (symmetric about its middle) are half-way; ease out, the cubic (0, 0) (0.58, 1) solved for
// x = 0.5; the springs (damping 0.8, 600 ms, initial velocity 15 or 10 distances a second) are
// 1 - e^(-zwt) (cos w't + (zw - v) / w' sin w't) with w = ln 1000 / (z * 0.6 s), w' = w sqrt(1 - z^2),
// at t = 0.3 s: past the end, as a bounce is drawn.
constexpr double halfWay = 0.5;
constexpr double easedOutAtHalf = 0.6846431874;
constexpr double bounceSpringAtHalf = 1.0336275671;
constexpr double slideSpringAtHalf = 1.0240379105;

// Mixes each field linearly. A slide from y −60 to 210 at progress 0.5 is at y 75. With a spring
// progress above 1, the result overshoots past `to`.
Rect between(const Rect& from, const Rect& to, double progress)
{
    auto mix = [progress](double start, double end) { return start + (end - start) * progress; };
    return Rect(mix(from.x(), to.x()), mix(from.y(), to.y()), mix(from.width(), to.width()),
                mix(from.height(), to.height()));
}

// Alpha is drawn within 0...1 even while a spring overshoots.
double alphaBetween(double from, double to, double progress)
{
    // At bounceSpringAtHalf, 0 + 1 × 1.0336 is clamped to 1.
    return std::clamp(from + (to - from) * progress, 0.0, 1.0);
}

// Compares each field within 1e-4, and `where` names the case and the moment in any failure
// message.
void expectFrame(const Rect& actual, const Rect& expected, const std::string& where)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-4) << where;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-4) << where;
    EXPECT_NEAR(actual.width(), expected.width(), 1e-4) << where;
    EXPECT_NEAR(actual.height(), expected.height(), 1e-4) << where;
}

} // namespace

// For each show type, the container frame and alpha are sampled at the start, at half the duration
// and at the end. Fades, grows and bounces start transparent, while slides start opaque and off
// screen. The background goes from 0 at the start to 1 at the end.
TEST_F(SPPopupViewTest, EntranceAnimationsMoveFromTheirStartToTheFinalFrame)
{
    struct Case {
        SPPopupViewShowType type;
        int64_t durationMilliseconds;
        Rect start;
        double startAlpha;
        double midwayProgress;
    };
    const Case cases[] = {
        {SPPopupViewShowTypeFadeIn, 150, finalFrame, 0, halfWay},
        {SPPopupViewShowTypeGrowIn, 150, scaledAboutCentre(finalFrame, 0.85f), 0, halfWay},
        {SPPopupViewShowTypeShrinkIn, 300, scaledAboutCentre(finalFrame, 1.25), 0, halfWay},
        {SPPopupViewShowTypeSlideInFromTop, 300, {110, -60, 100, 60}, 1, halfWay},
        {SPPopupViewShowTypeSlideInFromBottom, 300, {110, 480, 100, 60}, 1, halfWay},
        {SPPopupViewShowTypeSlideInFromLeft, 300, {-100, 210, 100, 60}, 1, halfWay},
        {SPPopupViewShowTypeSlideInFromRight, 300, {320, 210, 100, 60}, 1, halfWay},
        {SPPopupViewShowTypeBounceIn, 600, scaledAboutCentre(finalFrame, 0.1f), 0, bounceSpringAtHalf},
        {SPPopupViewShowTypeBounceInFromTop, 600, {110, -60, 100, 60}, 1, slideSpringAtHalf},
        {SPPopupViewShowTypeBounceInFromBottom, 600, {110, 480, 100, 60}, 1, slideSpringAtHalf},
        {SPPopupViewShowTypeBounceInFromLeft, 600, {-100, 210, 100, 60}, 1, slideSpringAtHalf},
        {SPPopupViewShowTypeBounceInFromRight, 600, {320, 210, 100, 60}, 1, slideSpringAtHalf},
    };
    // One popup per case. Each is dismissed without animation at the end, so no earlier popup is
    // still in the window when the next case starts.
    for (const Case& testCase : cases) {
        std::string name = "show type " + std::to_string(static_cast<long>(testCase.type));
        SPPopupView& popup = makePopup(testCase.type, SPPopupViewDismissTypeNone);
        int finished = 0;
        popup.setDidFinishShowingCompletion([&] { ++finished; });
        // show() only marks the popup as being shown. The drain that follows attaches it and
        // starts the entrance.
        popup.show();
        EXPECT_TRUE(popup.isBeingShown()) << name;
        EXPECT_EQ(popup.superview(), nullptr) << name; // attached on the next main-queue turn
        platform::drainMainLoop();
        EXPECT_EQ(popup.superview(), window.get()) << name;

        // Sampled right after attaching, before any clock time passes, so this is the animation's
        // first frame.
        expectFrame(popup.presentedContainerFrame(), testCase.start, name + " at start");
        EXPECT_NEAR(popup.presentedContainerAlpha(), testCase.startAlpha, 1e-6) << name;
        EXPECT_NEAR(popup.presentedBackgroundAlpha(), 0, 1e-6) << name;

        // Half the duration is 75 ms of 150, 150 of 300 and 300 of 600. The expected frame uses
        // the case's progress at that point, so springs are expected past the final frame.
        advance(testCase.durationMilliseconds / 2);
        expectFrame(popup.presentedContainerFrame(),
                    between(testCase.start, finalFrame, testCase.midwayProgress), name + " midway");
        EXPECT_NEAR(popup.presentedContainerAlpha(),
                    alphaBetween(testCase.startAlpha, 1, testCase.midwayProgress), 1e-6)
            << name;
        EXPECT_TRUE(popup.isBeingShown()) << name;
        EXPECT_EQ(finished, 0) << name;

        // Taking the remainder instead of another half keeps the total equal to the duration even
        // for an odd count.
        advance(testCase.durationMilliseconds - testCase.durationMilliseconds / 2);
        expectFrame(popup.presentedContainerFrame(), finalFrame, name + " at end");
        // Both the drawn frame and the model frame must have settled on finalFrame.
        expectFrame(popup.containerView().frame(), finalFrame, name + " model");
        EXPECT_EQ(popup.presentedContainerAlpha(), 1) << name;
        EXPECT_EQ(popup.presentedBackgroundAlpha(), 1) << name;
        EXPECT_TRUE(popup.isShowing()) << name;
        EXPECT_EQ(finished, 1) << name;

        // Unanimated, so one drain detaches it.
        popup.dismiss(false);
        platform::drainMainLoop();
        EXPECT_EQ(popup.superview(), nullptr) << name;
    }
}

// Each popup first fades in over 150 ms and is then dismissed. One-stage types are sampled at the
// start, midway and end. The bounce types are also sampled between their 130 ms eased-out first
// stage and their 260 ms second stage.
TEST_F(SPPopupViewTest, ExitAnimationsRunTheirStagesOnTheClock)
{
    struct Case {
        SPPopupViewDismissType type;
        int64_t firstMilliseconds;
        double midwayProgress; // of the first stage
        Rect afterFirst;
        double alphaAfterFirst;
        int64_t secondMilliseconds; // 0: one stage
        Rect end;
        double endAlpha;
    };
    // Bounce out ends at a tenth of the size, about 10 × 6 around the centre.
    const Rect bouncedOut = scaledAboutCentre(finalFrame, 0.1f);
    // For the directional bounces, the first stage moves 40 points away from the exit side. Out to
    // the top first goes down from y 210 to 250, and out to the left first goes right from x 110
    // to 150.
    const Case cases[] = {
        {SPPopupViewDismissTypeFadeOut, 150, halfWay, finalFrame, 0, 0, finalFrame, 0},
        {SPPopupViewDismissTypeGrowOut, 150, halfWay, scaledAboutCentre(finalFrame, 1.25), 0, 0,
         scaledAboutCentre(finalFrame, 1.25), 0},
        {SPPopupViewDismissTypeShrinkOut, 300, halfWay, scaledAboutCentre(finalFrame, 0.8f), 0, 0,
         scaledAboutCentre(finalFrame, 0.8f), 0},
        {SPPopupViewDismissTypeSlideOutToTop,
         300,
         halfWay,
         {110, -60, 100, 60},
         1,
         0,
         {110, -60, 100, 60},
         1},
        {SPPopupViewDismissTypeSlideOutToBottom,
         300,
         halfWay,
         {110, 480, 100, 60},
         1,
         0,
         {110, 480, 100, 60},
         1},
        {SPPopupViewDismissTypeSlideOutToLeft,
         300,
         halfWay,
         {-100, 210, 100, 60},
         1,
         0,
         {-100, 210, 100, 60},
         1},
        {SPPopupViewDismissTypeSlideOutToRight,
         300,
         halfWay,
         {320, 210, 100, 60},
         1,
         0,
         {320, 210, 100, 60},
         1},
        {SPPopupViewDismissTypeBounceOut, 130, easedOutAtHalf, scaledAboutCentre(finalFrame, 1.1f), 1, 260,
         bouncedOut, 0},
        {SPPopupViewDismissTypeBounceOutToTop,
         130,
         easedOutAtHalf,
         {110, 250, 100, 60},
         1,
         260,
         {110, -60, 100, 60},
         1},
        {SPPopupViewDismissTypeBounceOutToBottom,
         130,
         easedOutAtHalf,
         {110, 170, 100, 60},
         1,
         260,
         {110, 480, 100, 60},
         1},
        {SPPopupViewDismissTypeBounceOutToLeft,
         130,
         easedOutAtHalf,
         {150, 210, 100, 60},
         1,
         260,
         {-100, 210, 100, 60},
         1},
        {SPPopupViewDismissTypeBounceOutToRight,
         130,
         easedOutAtHalf,
         {70, 210, 100, 60},
         1,
         260,
         {320, 210, 100, 60},
         1},
    };
    for (const Case& testCase : cases) {
        std::string name = "dismiss type " + std::to_string(static_cast<long>(testCase.type));
        SPPopupView& popup = makePopup(SPPopupViewShowTypeFadeIn, testCase.type);
        int finished = 0;
        popup.setDidFinishDismissingCompletion([&] { ++finished; });
        popup.show();
        platform::drainMainLoop();
        // Fade in lasts 150 ms, so the popup is fully shown before the dismissal starts.
        advance(150);
        ASSERT_TRUE(popup.isShowing()) << name;

        // Animated dismissal. The drain starts it, and its first frame is still the shown state.
        popup.dismiss();
        platform::drainMainLoop();
        expectFrame(popup.presentedContainerFrame(), finalFrame, name + " at start");
        EXPECT_EQ(popup.presentedContainerAlpha(), 1) << name;
        EXPECT_EQ(popup.presentedBackgroundAlpha(), 1) << name;

        // Midway through the first stage, where the bounce types use the eased-out fraction
        // instead of one half.
        advance(testCase.firstMilliseconds / 2);
        expectFrame(popup.presentedContainerFrame(),
                    between(finalFrame, testCase.afterFirst, testCase.midwayProgress), name + " midway");
        EXPECT_NEAR(popup.presentedContainerAlpha(),
                    alphaBetween(1, testCase.alphaAfterFirst, testCase.midwayProgress), 1e-6)
            << name;
        EXPECT_TRUE(popup.isBeingDismissed()) << name;

        advance(testCase.firstMilliseconds - testCase.firstMilliseconds / 2);
        // Only two-stage types stop here. The first stage must have reached afterFirst, with the
        // popup still attached and no completion yet.
        if (testCase.secondMilliseconds) {
            expectFrame(popup.presentedContainerFrame(), testCase.afterFirst, name + " between stages");
            EXPECT_EQ(finished, 0) << name;
            EXPECT_EQ(popup.superview(), window.get()) << name;
            advance(testCase.secondMilliseconds);
        }
        expectFrame(popup.presentedContainerFrame(), testCase.end, name + " at end");
        EXPECT_NEAR(popup.presentedContainerAlpha(), testCase.endAlpha, 1e-6) << name;
        // The background's model alpha must be 0 once the dismissal ends.
        EXPECT_EQ(popup.backgroundView().alpha(), 0) << name;
        EXPECT_EQ(finished, 1) << name;
        EXPECT_EQ(popup.superview(), nullptr) << name;
        EXPECT_FALSE(popup.isBeingDismissed()) << name;
    }
}

// Showing while shown or being shown, and dismissing while idle, being shown or being dismissed,
// do nothing. The will-start callbacks count how many requests were acted on.
TEST_F(SPPopupViewTest, RequestsInTheWrongStateAreIgnored)
{
    SPPopupView& popup = makePopup(SPPopupViewShowTypeFadeIn, SPPopupViewDismissTypeFadeOut);
    int willShow = 0;
    int willDismiss = 0;
    popup.setWillStartShowingCompletion([&] { ++willShow; });
    popup.setWillStartDismissingCompletion([&] { ++willDismiss; });
    popup.dismiss(); // idle: ignored
    popup.show();
    popup.show(); // being shown: ignored
    platform::drainMainLoop();
    popup.dismiss(); // entrance still running: ignored
    EXPECT_EQ(willShow, 1);
    EXPECT_EQ(willDismiss, 0);
    // One subview proves the second show did not attach a second copy.
    EXPECT_EQ(window->subviewCount(), 1u);
    advance(150);
    EXPECT_TRUE(popup.isShowing());

    // The second dismiss and the show after it are ignored while the fade-out runs.
    popup.dismiss();
    popup.dismiss();
    popup.show(); // being dismissed: ignored
    EXPECT_EQ(willDismiss, 1);
    EXPECT_EQ(willShow, 1);
    platform::drainMainLoop();
    advance(150);
    // After 150 ms of fade-out the popup is idle in every state flag.
    EXPECT_FALSE(popup.isShowing() || popup.isBeingShown() || popup.isBeingDismissed());

    // A dismissed popup can be shown again.
    popup.show();
    platform::drainMainLoop();
    advance(150);
    EXPECT_TRUE(popup.isShowing());
    EXPECT_EQ(popup.superview(), window.get());
}

// showWithDuration schedules a dismissal. A manual dismiss before it fires must stop it, and when
// nothing interrupts, the dismissal comes exactly at the duration.
TEST_F(SPPopupViewTest, AutomaticDismissalHappensOnceAndAnEarlierDismissCancelsIt)
{
    SPPopupView& popup = makePopup(SPPopupViewShowTypeNone, SPPopupViewDismissTypeNone);
    int dismissals = 0;
    popup.setWillStartDismissingCompletion([&] { ++dismissals; });
    // The timing below shows this duration is in seconds: the popup still shows at 1999 ms and is
    // gone at 2000 ms.
    popup.showWithDuration(2);
    platform::drainMainLoop();
    EXPECT_TRUE(popup.isShowing()); // type 0: shown in the same turn as the layout
    advance(1000);
    popup.dismiss();
    platform::drainMainLoop();
    EXPECT_EQ(popup.superview(), nullptr);
    // At 2500 ms the first timer's deadline has passed, and a count still at 1 shows it no longer
    // fires.
    advance(1500);
    EXPECT_EQ(dismissals, 1);

    popup.showWithDuration(2);
    platform::drainMainLoop();
    // Dismiss type none removes the popup within the same drain that runs the timer.
    advance(1999);
    EXPECT_TRUE(popup.isShowing());
    advance(1);
    EXPECT_EQ(dismissals, 2);
    EXPECT_EQ(popup.superview(), nullptr);
}

// With a bounce-out dismissal, the background still follows show type none. It drops to 0 the
// moment the dismissal starts, while the container keeps animating.
TEST_F(SPPopupViewTest, TheMaskFollowsTheShowTypeNotTheDismissType)
{
    SPPopupView& popup = makePopup(SPPopupViewShowTypeNone, SPPopupViewDismissTypeBounceOut);
    popup.show();
    platform::drainMainLoop();
    EXPECT_EQ(popup.backgroundView().alpha(), 1);
    // The mask is half-alpha black, and the popup fills the window's bounds.
    EXPECT_EQ(popup.backgroundView().backgroundColor(), platform::Color(0, 0, 0, 0.5));
    EXPECT_EQ(popup.frame(), window->bounds());
    EXPECT_EQ(popup.backgroundView().frame(), popup.bounds()); // the mask covers the window
    popup.dismiss();
    platform::drainMainLoop();
    EXPECT_EQ(popup.presentedBackgroundAlpha(), 0); // at once
    EXPECT_EQ(popup.presentedContainerAlpha(), 1);  // still bouncing out
    // 130 + 260 ms, the two bounce-out stages, after which the popup is detached.
    advance(390);
    EXPECT_EQ(popup.superview(), nullptr);
}

// dismiss(false) detaches only on the next main-loop turn. It sets the container's alpha to 0 and
// leaves no animation queued, even for a dismiss type that animates.
TEST_F(SPPopupViewTest, AnUnanimatedDismissalLeavesOnTheNextTurn)
{
    SPPopupView& popup = makePopup(SPPopupViewShowTypeFadeIn, SPPopupViewDismissTypeShrinkOut);
    popup.show();
    platform::drainMainLoop();
    advance(150);
    popup.dismiss(false);
    EXPECT_EQ(popup.superview(), window.get());
    platform::drainMainLoop();
    EXPECT_EQ(popup.superview(), nullptr);
    EXPECT_EQ(popup.containerView().alpha(), 0);
    EXPECT_EQ(platform::Animation::pendingCountForTesting(), 0u);
}

// Checks the container frame for each layout in a 320 × 480 popup, without showing it.
TEST_F(SPPopupViewTest, LayoutsPlaceTheContainer)
{
    struct Case {
        SPPopupViewLayout layout;
        platform::Size content;
        platform::Point origin;
    };
    // Right and bottom sit flush with the edges without rounding: 320 − 100.5 = 219.5 and 480 −
    // 60.25 = 419.75. A centred 101 × 61 gives 109.5 and 209.5, which are expected as 109 and 209.
    const Case cases[] = {
        {{SPPopupViewHorizontalLayoutLeftOfCenter, SPPopupViewVerticalLayoutBelowCenter},
         {100, 60},
         {56, 290}},
        {{SPPopupViewHorizontalLayoutRight, SPPopupViewVerticalLayoutBottom},
         {100.5, 60.25},
         {219.5, 419.75}},
        {{SPPopupViewHorizontalLayoutLeft, SPPopupViewVerticalLayoutTop}, {100, 60}, {0, 0}},
        {{SPPopupViewHorizontalLayoutCenter, SPPopupViewVerticalLayoutCenter}, {101, 61}, {109, 209}},
        // Custom and an unknown number keep the current origin.
        {{SPPopupViewHorizontalLayoutCustom, static_cast<SPPopupViewVerticalLayout>(9)}, {100, 60}, {7, 8}},
    };
    // Made directly instead of through makePopup, so the test body owns it and TearDown does not
    // release it.
    SPPopupView popup{Rect(0, 0, 320, 480)};
    for (const Case& testCase : cases) {
        // The given frame's origin (7, 8) is what the custom and unknown cases must keep. The mask
        // argument is 0.
        Rect frame = popup.getContainerFrameWithLayoutContainerFrameContainerAutoresizingMask(
            testCase.layout, Rect({7, 8}, testCase.content), 0);
        EXPECT_EQ(frame, Rect(testCase.origin, testCase.content))
            << static_cast<long>(testCase.layout.horizontal) << ","
            << static_cast<long>(testCase.layout.vertical);
    }
}

// The point is in the given view's coordinates. (50, 50) in a view at (40, 100) is (90, 150) in
// the window, so a 100 × 60 container centred there is at (40, 120).
TEST_F(SPPopupViewTest, ShowAtCentreReadsThePointInTheGivenView)
{
    View& other = window->addSubview(std::make_unique<View>(Rect(40, 100, 200, 200)));
    SPPopupView& popup = makePopup(SPPopupViewShowTypeNone, SPPopupViewDismissTypeNone);
    popup.showAtCenterInView({50, 50}, &other);
    platform::drainMainLoop();
    EXPECT_EQ(popup.containerView().frame(), Rect(40, 120, 100, 60));
    popup.dismiss(false);
    platform::drainMainLoop();
    // With no view, the point is read as it stands: centred on (50, 50) gives (0, 20).
    popup.showAtCenterInView({50, 50}, nullptr);
    platform::drainMainLoop();
    EXPECT_EQ(popup.containerView().frame(), Rect(0, 20, 100, 60));
}

// A touch at (10, 10) lands on the background, away from the content at (110, 210). With no mask
// it passes through to the view beneath, and with a clear or dimmed mask the popup takes it. In
// every case, the background-dismiss setting alone decides whether a dismissal begins.
TEST_F(SPPopupViewTest, TouchesOnTheMaskAndTheContent)
{
    View& beneath = window->addSubview(std::make_unique<View>(Rect(0, 0, 320, 480)));
    struct Case {
        SPPopupViewMaskType mask;
        bool dismissOnBackground;
        bool reachesBeneath;
    };
    const Case cases[] = {
        {SPPopupViewMaskTypeNone, true, true},
        {SPPopupViewMaskTypeNone, false, true},
        {SPPopupViewMaskTypeClear, true, false},
        {SPPopupViewMaskTypeDimmed, false, false},
    };
    for (const Case& testCase : cases) {
        SPPopupView& popup = makePopup(SPPopupViewShowTypeNone, SPPopupViewDismissTypeNone);
        popup.setMaskType(testCase.mask);
        popup.setShouldDismissOnBackgroundTouch(testCase.dismissOnBackground);
        popup.show();
        platform::drainMainLoop();
        // Hit-testing alone starts a background dismissal, as the next check shows.
        View* hit = window->hitTest({10, 10});
        EXPECT_EQ(hit, testCase.reachesBeneath ? &beneath : static_cast<View*>(&popup))
            << static_cast<long>(testCase.mask);
        EXPECT_EQ(popup.isBeingDismissed(), testCase.dismissOnBackground) << static_cast<long>(testCase.mask);
        popup.dismiss(false);
        platform::drainMainLoop();
    }

    // With content touches dismissing, a button inside still gets the touch.
    auto content = std::make_unique<View>(Rect(0, 0, 100, 60));
    // Once the content is centred, the button spans (120, 220) to (170, 250) in window
    // coordinates, so (130, 230) is on it.
    auto& button = content->addSubview(std::make_unique<platform::Button>(Rect(10, 10, 50, 30)));
    SPPopupView& popup = SPPopupView::popupWithContentView(std::move(content));
    made.push_back(&popup);
    popup.setShowType(SPPopupViewShowTypeNone);
    popup.setShouldDismissOnContentTouch(true);
    popup.show();
    platform::drainMainLoop();
    // The button is still the hit view, even though the touch on the content also starts the
    // dismissal.
    EXPECT_EQ(window->hitTest({130, 230}), &button);
    EXPECT_TRUE(popup.isBeingDismissed());
}

// Popups are spread over two windows. Enumeration covers only the popups directly in one window,
// dismissAllPopups reaches both windows, and dismissPresentingPopup finds the popup around a view
// in its content.
TEST_F(SPPopupViewTest, HelpersFindAndDismissPopups)
{
    // Made key after the fixture's window, so new popups are placed here.
    Window second{Rect(0, 0, 320, 480)};
    second.makeKeyAndVisible();
    SPPopupView& first = makePopup(SPPopupViewShowTypeNone, SPPopupViewDismissTypeFadeOut);
    first.show();
    platform::drainMainLoop();
    // Moved into the second window by hand: one popup in each window.
    SPPopupView& other = makePopup(SPPopupViewShowTypeNone, SPPopupViewDismissTypeFadeOut);
    other.show();
    platform::drainMainLoop();
    // These two moves leave other in the second window and first in the fixture's window.
    ASSERT_FALSE(second.addSubview(other).isError());
    EXPECT_EQ(first.superview(), &second); // the last normal-level window shown takes popups
    ASSERT_FALSE(window->addSubview(first).isError());

    // A popup inside a popup's content is not found.
    first.contentView()->addSubview(std::make_unique<SPPopupView>(Rect(0, 0, 20, 20)));
    int found = 0;
    // Finds only first, because the popup nested in its content is not directly in the window.
    forEachPopupDoBlock(*window, [&](SPPopupView&) { ++found; });
    EXPECT_EQ(found, 1);

    // Both popups are detached after one drain with no clock time passing, even though their
    // dismiss type fades out.
    SPPopupView::dismissAllPopups();
    platform::drainMainLoop();
    EXPECT_EQ(first.superview(), nullptr);
    EXPECT_EQ(other.superview(), nullptr);

    // dismissPresentingPopup from a view inside the content; nothing for a view in no popup.
    first.show();
    platform::drainMainLoop();
    dismissPresentingPopup(*first.contentView());
    EXPECT_TRUE(first.isBeingDismissed());
    View loose;
    // A view in no popup, for which the call does nothing.
    dismissPresentingPopup(loose);
    platform::drainMainLoop();
    // The fade-out of first takes 150 ms.
    advance(150);
    EXPECT_EQ(first.superview(), nullptr);
}

// The popup rotates by the status bar orientation only after the device reports the version set
// below. With the default version, the transform stays identity.
TEST_F(SPPopupViewTest, OldSystemsRotateThePopupByTheStatusBarOrientation)
{
    platform::Application::shared().setStatusBarOrientation(platform::InterfaceOrientation::LandscapeRight);
    SPPopupView& popup = makePopup(SPPopupViewShowTypeNone, SPPopupViewDismissTypeNone);
    popup.updateForInterfaceOrientation();
    EXPECT_EQ(popup.transform(), platform::AffineTransform::identity());

    platform::Device::current().setSystemVersion("7.1");
    popup.updateForInterfaceOrientation();
    // A quarter turn for landscape right.
    EXPECT_EQ(popup.transform(), platform::AffineTransform::rotation(std::numbers::pi / 2));
    EXPECT_EQ(popup.frame(), Rect()); // in no window
}
