#pragma once

// A main-run-loop timer that runs a block with the firing timer: the SDK's one way to make timers.
// Any thread may make one; the block always runs on the main thread. The caller keeps the returned
// timer to invalidate it; a block must capture its target weakly.

#include "platform/runloop/Timer.h"

#include <functional>
#include <memory>

namespace ads {

// Tolerances the SDK uses: a tenth of the interval for periodic work, 10 ms for one-shot time-outs.
inline constexpr double kDVAOneShotTimerToleranceSeconds = 0.01;

// `interval` and `tolerance` in seconds; a tolerance of 0 or less sets none. A non-finite or negative
// interval counts as 0 (the platform fires a one-shot timer on the loop's next turn and gives a
// repeating one its shortest interval).
std::shared_ptr<platform::Timer> DVACreateBlockTimer(platform::Repeats repeats,
                                                     std::function<void(platform::Timer&)> block,
                                                     double interval, double tolerance);

// Seconds to whole milliseconds, saturating; NaN and negatives give 0.
std::chrono::milliseconds DVAMillisecondsFromSeconds(double seconds);

} // namespace ads
