#include "platform/ui/Animation.h"

#include "platform/runloop/MainThread.h"
#include "platform/runloop/Timer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace platform {

namespace {

struct PendingCompletion {
    uint64_t sequence;
    std::shared_ptr<Timer> timer;
    Animation::Completion completion;
};

struct AnimationState {
    bool enabled { true };
    int blockDepth { 0 };
    uint64_t nextSequence { 1 };
    std::vector<PendingCompletion> pending;
};

AnimationState& state()
{
    static AnimationState animationState;
    return animationState;
}

std::chrono::milliseconds toMilliseconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return std::chrono::milliseconds(0);
    return std::chrono::milliseconds(static_cast<int64_t>(std::llround(std::min(seconds, 1e6) * 1000)));
}

// Takes the completion out of the pending list before running it, so a completion that starts a
// new animation (or finishes all) sees a consistent list.
void complete(uint64_t sequence)
{
    auto& pending = state().pending;
    auto found = std::find_if(pending.begin(), pending.end(), [sequence](auto& entry) { return entry.sequence == sequence; });
    if (found == pending.end())
        return;
    PendingCompletion entry = std::move(*found);
    pending.erase(found);
    if (entry.timer)
        entry.timer->invalidate();
    if (entry.completion)
        entry.completion(true);
}

void run(double duration, double delay, const Animation::Block& animations, Animation::Completion completion)
{
    MAIN_THREAD_ONLY();
    AnimationState& animationState = state();
    if (animations) {
        ++animationState.blockDepth;
        animations();
        --animationState.blockDepth;
    }
    auto total = animationState.enabled ? toMilliseconds(duration) + toMilliseconds(delay) : std::chrono::milliseconds(0);
    uint64_t sequence = animationState.nextSequence++;
    // Completions without a callback still count as pending, so finishAllForTesting and the
    // window's frame scheduling see a running animation.
    auto timer = Timer::scheduled(total, Repeats::No, [sequence](Timer&) { complete(sequence); });
    animationState.pending.push_back({ sequence, std::move(timer), std::move(completion) });
}

}

void Animation::animate(double duration, Block animations, Completion completion)
{
    run(duration, 0, animations, std::move(completion));
}

void Animation::animate(double duration, double delay, AnimationOptions, Block animations, Completion completion)
{
    run(duration, delay, animations, std::move(completion));
}

void Animation::animateWithSpring(double duration, double delay, double, double, AnimationOptions, Block animations, Completion completion)
{
    run(duration, delay, animations, std::move(completion));
}

void Animation::performWithoutAnimation(const Block& actions)
{
    bool wasEnabled = state().enabled;
    state().enabled = false;
    if (actions)
        actions();
    state().enabled = wasEnabled;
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

void Animation::finishAllForTesting()
{
    // Completions may start further animations; those finish too. Earliest deadline first, then
    // the order they were made.
    auto& pending = state().pending;
    while (!pending.empty()) {
        auto next = std::min_element(pending.begin(), pending.end(), [](const auto& left, const auto& right) {
            int64_t leftDue = left.timer ? left.timer->fireDate() : 0;
            int64_t rightDue = right.timer ? right.timer->fireDate() : 0;
            return leftDue != rightDue ? leftDue < rightDue : left.sequence < right.sequence;
        });
        complete(next->sequence);
    }
}

std::size_t Animation::pendingCountForTesting()
{
    return state().pending.size();
}

}
