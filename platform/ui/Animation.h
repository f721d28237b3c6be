// Block animations, as views animate on the phone OS: the block sets the final values at once (the
// model is never in between), while every view value the block changed (centre, bounds and so
// frame, transform, alpha, background colour) is drawn moving from where it was to its new value
// along the animation's curve, on the run loop's clock (see Layer::presentation()). The completion
// runs with finished = true when the animation's time is up, so a test with a manual clock advances
// time, or calls finishAllForTesting(), instead of waiting. Springs take the same road with their
// duration. Main thread only.
#pragma once

#include <cstddef>
#include <functional>

namespace platform {

class View;

enum class AnimationOptions : unsigned {
    None = 0,
    AllowUserInteraction = 1 << 1,
    BeginFromCurrentState = 1 << 2,
    Repeat = 1 << 3,
    Autoreverse = 1 << 4,
    CurveEaseInOut = 0 << 16,
    CurveEaseIn = 1 << 16,
    CurveEaseOut = 2 << 16,
    CurveLinear = 3 << 16,
    TransitionCrossDissolve = 5 << 20,
    TransitionPushFromTop = 8 << 20,
};

constexpr AnimationOptions operator|(AnimationOptions left, AnimationOptions right)
{
    return static_cast<AnimationOptions>(static_cast<unsigned>(left) | static_cast<unsigned>(right));
}

class Animation {
public:
    using Block = std::function<void()>;
    using Completion = std::function<void(bool finished)>;

    // Durations and delays in seconds; negative or non-finite ones count as 0. The completion always
    // runs later from the run loop, never inside this call.
    static void animate(double duration, Block animations, Completion completion = {});
    static void animate(double duration, double delay, AnimationOptions, Block animations,
                        Completion completion = {});
    static void animateWithSpring(double duration, double delay, double dampingRatio, double initialVelocity,
                                  AnimationOptions, Block animations, Completion completion = {});
    // Changes the view's content with a transition of the whole of it: with TransitionPushFromTop the
    // picture the view showed slides out through its bottom edge while its new content comes in from
    // the top, within its bounds, along the options' curve. The block's changes are made at once and
    // are not animated themselves. A push is the one transition drawn this way; with any other option
    // the changes simply show at once. The completion runs as animate()'s does.
    static void transitionWithView(View&, double duration, AnimationOptions, const Block& changes,
                                   Completion completion = {});
    // Changes made here show at once, even inside an animation block.
    static void performWithoutAnimation(const Block& actions);

    // Off: animations run as if their duration were 0.
    static bool areAnimationsEnabled();
    static void setAnimationsEnabled(bool);

    // True while an animation block runs, for code that wants to know whether a change is animated.
    static bool isInsideAnimationBlock();

    // True while some view is drawn between an animation's start and end values.
    static bool isAnimatingViews();
    // True until every animation has finished: views are still moving or a completion is still due
    // (one that may start the next animation). What a script waits for before it taps or looks.
    static bool hasUnfinishedAnimations();
    // The window's redraw: called about sixty times a second while views animate, and once more
    // after the last one ends so its final values are drawn. Empty to stop.
    static void setFrameHandler(std::function<void()>);

    // Runs every pending completion now with finished = true, in the order they were due, and
    // draws every view at its final values.
    static void finishAllForTesting();
    static std::size_t pendingCountForTesting();
};

} // namespace platform
