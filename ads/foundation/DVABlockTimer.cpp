/*
 * Turns second counts into clamped whole milliseconds and builds scheduled platform timers from
 * them, wrapping the block so an empty one fires and does nothing.
 */
#include "ads/foundation/DVABlockTimer.h"

#include <cmath>
#include <limits>

namespace ads {

std::chrono::milliseconds DVAMillisecondsFromSeconds(double seconds)
{
    // Written as a negated comparison so NaN, which compares false, also gives 0, along with zero
    // and negatives.
    if (!(seconds > 0))
        return std::chrono::milliseconds(0);
    // Rounds to the nearest millisecond: 0.0015 s gives 1.5, then 2 ms.
    double milliseconds = std::round(seconds * 1000.0);
    // A year is beyond any interval the SDK means; larger values from a server are clamped there.
    constexpr double maximum = 365.0 * 24 * 3600 * 1000;
    return std::chrono::milliseconds(static_cast<int64_t>(std::min(milliseconds, maximum)));
}

std::shared_ptr<platform::Timer> DVACreateBlockTimer(platform::Repeats repeats,
                                                     std::function<void(platform::Timer&)> block,
                                                     double interval, double tolerance)
{
    auto timer = platform::Timer::scheduled(DVAMillisecondsFromSeconds(interval), repeats,
                                            [block = std::move(block)](platform::Timer& firing) {
                                                if (block)
                                                    block(firing);
                                            });
    // Only a positive tolerance is applied; otherwise none is set.
    if (tolerance > 0)
        timer->setTolerance(DVAMillisecondsFromSeconds(tolerance));
    return timer;
}

} // namespace ads
