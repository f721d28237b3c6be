/*
 * Implements block-based view animation over one process-wide state. run snapshots every layer's
 * model and drawn values, runs the block, and gives each changed layer a LayerAnimation from its
 * drawn value to its new one. Nested blocks and performWithoutAnimation mark properties with
 * sequence numbers so that the outer block leaves those properties alone. Each run also schedules
 * a one-shot timer for its completion, and while layers animate a 16 ms timer calls the frame
 * handler. The public entry points shown here that start or record animations check for the main
 * thread.
 */
#include "platform/ui/Animation.h"

#include "platform/runloop/Clock.h"
#include "platform/runloop/MainThread.h"
#include "platform/runloop/Timer.h"
#include "platform/ui/AnimationCurve.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace platform {

namespace {

// One run's completion, keyed by that run's sequence number; the timer fires it after the delay
// plus the duration.
struct PendingCompletion {
    uint64_t sequence;
    std::shared_ptr<Timer> timer;
    Animation::Completion completion;
};

// A layer whose values were set without animation inside an animation block.
struct Jump {
    const Layer* layer;
    // The serial tells a layer apart from a later one made at the same address.
    uint64_t serial;
    // A bit set of changed properties, in the form LayerPresentation::differences returns.
    unsigned properties;
    uint64_t sequence;
};

struct AnimationState {
    bool enabled{true};
    int blockDepth{0};
    // While blocks run: what they must leave where it was put.
    std::vector<Jump> jumps;
    // Each run and each performWithoutAnimation takes the next number, so any call nested in a
    // block gets a number at least that block's first.
    uint64_t nextSequence{1};
    std::vector<PendingCompletion> pending;
    std::function<void()> frameHandler;
    std::shared_ptr<Timer> frameTimer;
};

// About sixty frames a second.
constexpr std::chrono::milliseconds FrameInterval{16};

AnimationState& state()
{
    static AnimationState animationState;
    return animationState;
}

std::chrono::milliseconds toMilliseconds(double seconds)
{
    // Non-finite, zero and negative times become 0 ms, and large ones are capped at a million
    // seconds before rounding: 0.25 s gives 250 ms and 0.0004 s rounds to 0.
    if (!std::isfinite(seconds) || seconds <= 0)
        return std::chrono::milliseconds(0);
    return std::chrono::milliseconds(static_cast<int64_t>(std::llround(std::min(seconds, 1e6) * 1000)));
}

// Takes the completion out of the pending list before running it, so a completion that starts a
// new animation (or finishes all) sees a consistent list.
void complete(uint64_t sequence)
{
    auto& pending = state().pending;
    auto found = std::find_if(pending.begin(), pending.end(),
                              [sequence](auto& entry) { return entry.sequence == sequence; });
    if (found == pending.end())
        return;
    PendingCompletion entry = std::move(*found);
    pending.erase(found);
    // Stops the timer when the completion is run early by finishAllForTesting.
    if (entry.timer)
        entry.timer->invalidate();
    // Completions always hear true.
    if (entry.completion)
        entry.completion(true);
}

// Redraws while anything animates, then once more for the final values, and stops.
void frameTick()
{
    AnimationState& animationState = state();
    // Drops animations whose time has passed and reports whether any remain.
    bool running = Layer::removeFinishedAnimations(Clock::current().monotonicMilliseconds());
    if (!running && animationState.frameTimer) {
        animationState.frameTimer->invalidate();
        animationState.frameTimer.reset();
    }
    if (animationState.frameHandler)
        animationState.frameHandler();
}

void scheduleFrames()
{
    AnimationState& animationState = state();
    // Without a frame handler nothing needs drawing, and an existing timer is kept rather than
    // doubled.
    if (!animationState.frameHandler || animationState.frameTimer)
        return;
    animationState.frameTimer = Timer::scheduled(FrameInterval, Repeats::Yes, [](Timer&) { frameTick(); });
}

// The values every view had before a block, to find what the block changed.
struct CapturedLayer {
    Layer* layer;
    uint64_t serial;
    LayerPresentation model;
    LayerPresentation presented;
};

std::vector<CapturedLayer> captureLayers(int64_t now)
{
    std::vector<CapturedLayer> captured;
    Layer::forEachLayer([&](Layer& layer) {
        LayerPresentation model = layer.modelValues();
        // An animating layer is captured where it is drawn now, so a new animation picks up
        // mid-flight instead of jumping back to the old model value.
        LayerPresentation presented = layer.hasAnimations() ? layer.presentationAt(now) : model;
        captured.push_back({&layer, layer.serial(), std::move(model), std::move(presented)});
    });
    return captured;
}

unsigned jumpedSince(const Layer& layer, uint64_t serial, uint64_t sequence)
{
    unsigned properties = 0;
    for (const Jump& jump : state().jumps) {
        // The serial check ignores a different layer at a reused address, and only jumps numbered
        // from firstSequence on, that is during this block, count.
        if (jump.layer == &layer && jump.serial == serial && jump.sequence >= sequence)
            properties |= jump.properties;
    }
    return properties;
}

// Each changed value animates from where it was drawn to its new model value. Views made inside
// the block have nothing to animate from and show their values at once; values a block nested in
// this one animated keep the inner block's timing.
void animateChanges(const std::vector<CapturedLayer>& captured, uint64_t firstSequence,
                    LayerAnimation animation)
{
    bool added = false;
    for (const CapturedLayer& before : captured) {
        // Layers destroyed during the block are skipped; layers made in it were never captured.
        if (!Layer::isAlive(before.layer, before.serial))
            continue;
        LayerPresentation after = before.layer->modelValues();
        // A block that changes a layer's opacity, and inside performWithoutAnimation its frame,
        // animates only the opacity.
        unsigned changed = before.model.differences(after) &
                           ~before.layer->propertiesAnimatedSince(firstSequence) &
                           ~jumpedSince(*before.layer, before.serial, firstSequence);
        if (!changed)
            continue;
        animation.properties = changed;
        animation.from = before.presented;
        animation.to = std::move(after);
        before.layer->addAnimation(animation);
        added = true;
    }
    if (added)
        scheduleFrames();
}

void run(double duration, double delay, AnimationCurve curve, const Animation::Block& animations,
         Animation::Completion completion)
{
    MAIN_THREAD_ONLY();
    AnimationState& animationState = state();
    // A duration under half a millisecond rounds to 0 and counts as not animating.
    bool animates = animationState.enabled && toMilliseconds(duration).count() > 0;
    int64_t now = Clock::current().monotonicMilliseconds();
    // Taken before the block, so every nested run inside it gets a sequence at least this.
    uint64_t firstSequence = animationState.nextSequence;
    std::vector<CapturedLayer> captured;
    // Capturing walks every layer, so it is skipped when nothing will animate.
    if (animations && animates)
        captured = captureLayers(now);
    if (animations) {
        ++animationState.blockDepth;
        animations();
        --animationState.blockDepth;
    }
    // With animations disabled the completion timer is due at once, whatever the duration and
    // delay.
    auto total = animationState.enabled ? toMilliseconds(duration) + toMilliseconds(delay)
                                        : std::chrono::milliseconds(0);
    // Assigned after the block, so this run's sequence is greater than any of its nested runs.
    uint64_t sequence = animationState.nextSequence++;
    if (animates) {
        LayerAnimation animation;
        // The delay shifts the start time; the duration is counted from there.
        animation.beginMilliseconds = now + toMilliseconds(delay).count();
        animation.durationMilliseconds = toMilliseconds(duration).count();
        animation.curve = curve;
        animation.sequence = sequence;
        animateChanges(captured, firstSequence, std::move(animation));
    }
    // Nested blocks leave the jumps for their enclosing block to read.
    if (animationState.blockDepth == 0)
        animationState.jumps.clear();
    // Completions without a callback still count as pending, so finishAllForTesting sees every
    // running animation.
    auto timer = Timer::scheduled(total, Repeats::No, [sequence](Timer&) { complete(sequence); });
    animationState.pending.push_back({sequence, std::move(timer), std::move(completion)});
}

} // namespace

void Animation::animate(double duration, Block animations, Completion completion)
{
    run(duration, 0, AnimationCurve(), animations, std::move(completion));
}

void Animation::animate(double duration, double delay, AnimationOptions options, Block animations,
                        Completion completion)
{
    run(duration, delay, AnimationCurve::fromOptions(options), animations, std::move(completion));
}

void Animation::animateWithSpring(double duration, double delay, double dampingRatio, double initialVelocity,
                                  AnimationOptions, Block animations, Completion completion)
{
    run(duration, delay, AnimationCurve::spring(dampingRatio, initialVelocity, duration), animations,
        std::move(completion));
}

void Animation::transitionWithView(View& view, double duration, AnimationOptions options,
                                   const Block& changes, Completion completion)
{
    MAIN_THREAD_ONLY();
    // Masks the four option bits from bit 20 up, so other option bits do not affect the
    // comparison.
    constexpr unsigned transitionBits = 15u << 20;
    bool pushes = (static_cast<unsigned>(options) & transitionBits) ==
                  static_cast<unsigned>(AnimationOptions::TransitionPushFromTop);
    std::shared_ptr<const Image> before;
    if (pushes && state().enabled && toMilliseconds(duration).count() > 0)
        before = Renderer::renderToImage(view, Screen::main().scale());
    // The changes apply at once, and any movement comes from the snapshot transition.
    performWithoutAnimation(changes);
    if (before) {
        view.layer().addTransition({std::move(before), Clock::current().monotonicMilliseconds(),
                                    toMilliseconds(duration).count(), AnimationCurve::fromOptions(options)});
        scheduleFrames();
    }
    // An empty block only schedules the completion with the transition's timing.
    run(duration, 0, AnimationCurve::fromOptions(options), {}, std::move(completion));
}

void Animation::performWithoutAnimation(const Block& actions)
{
    MAIN_THREAD_ONLY();
    AnimationState& animationState = state();
    // Inside an animation block, what changes here must not move with that block.
    std::vector<CapturedLayer> captured;
    // Outside any block nothing could animate these changes, so nothing is recorded.
    if (isInsideAnimationBlock() && animationState.enabled)
        captured = captureLayers(Clock::current().monotonicMilliseconds());
    bool wasEnabled = animationState.enabled;
    animationState.enabled = false;
    if (actions)
        actions();
    // Restores rather than setting true, so a call nested in another, or made while animations are
    // disabled, leaves the flag as it was.
    animationState.enabled = wasEnabled;
    if (captured.empty())
        return;
    // A fresh sequence, at least the enclosing block's first, so that block's jumpedSince finds
    // these changes.
    uint64_t sequence = animationState.nextSequence++;
    for (const CapturedLayer& before : captured) {
        if (!Layer::isAlive(before.layer, before.serial))
            continue;
        if (unsigned changed = before.model.differences(before.layer->modelValues()))
            animationState.jumps.push_back({before.layer, before.serial, changed, sequence});
    }
}

bool Animation::areAnimationsEnabled()
{
    return state().enabled;
}

void Animation::setAnimationsEnabled(bool enabled)
{
    state().enabled = enabled;
}

bool Animation::isInsideAnimationBlock()
{
    return state().blockDepth > 0;
}

bool Animation::isAnimatingViews()
{
    // Also discards finished layer animations as it checks.
    return Layer::removeFinishedAnimations(Clock::current().monotonicMilliseconds());
}

bool Animation::hasUnfinishedAnimations()
{
    return !state().pending.empty() || isAnimatingViews();
}

void Animation::setFrameHandler(std::function<void()> handler)
{
    MAIN_THREAD_ONLY();
    AnimationState& animationState = state();
    animationState.frameHandler = std::move(handler);
    if (!animationState.frameHandler) {
        if (animationState.frameTimer)
            animationState.frameTimer->invalidate();
        animationState.frameTimer.reset();
        return;
    }
    // A frame timer starts only if layers are mid-animation; otherwise the next added animation
    // starts it.
    if (isAnimatingViews())
        scheduleFrames();
}

void Animation::finishAllForTesting()
{
    // Completions may start further animations; those finish too. Earliest deadline first, then
    // the order they were made.
    auto& pending = state().pending;
    while (!pending.empty()) {
        auto next = std::min_element(pending.begin(), pending.end(), [](const auto& left, const auto& right) {
            // An entry without a timer counts as due at time 0, so it comes first.
            int64_t leftDue = left.timer ? left.timer->fireDate() : 0;
            int64_t rightDue = right.timer ? right.timer->fireDate() : 0;
            return leftDue != rightDue ? leftDue < rightDue : left.sequence < right.sequence;
        });
        // complete erases the entry, so the loop ends once the completions stop adding new runs.
        complete(next->sequence);
    }
    // Layer animations still running are removed as well, after every completion has run.
    Layer::removeAllAnimationsEverywhere();
}

std::size_t Animation::pendingCountForTesting()
{
    return state().pending.size();
}

} // namespace platform
