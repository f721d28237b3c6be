#include "ads/foundation/DVAClocks.h"

#include "platform/foundation/Mutex.h"
#include "platform/runloop/Clock.h"

namespace ads {

namespace {

struct MonotonicBase {
    platform::Mutex mutex;
    const platform::Clock* clock GUARDED_BY(mutex){nullptr};
    int64_t baseMilliseconds GUARDED_BY(mutex){0};
    uint64_t offset GUARDED_BY(mutex){0};
    uint64_t lastReading GUARDED_BY(mutex){0};
};

} // namespace

uint64_t DVAMonotonicMilliseconds()
{
    static auto* s_base = new MonotonicBase;
    const platform::Clock& clock = platform::Clock::current();
    int64_t now = clock.monotonicMilliseconds();
    platform::MutexLocker lock(s_base->mutex);
    // A different clock (a test installing a manual one) has its own origin: carry on from the last
    // reading so the SDK's clock still never goes back.
    if (s_base->clock != &clock || now < s_base->baseMilliseconds) {
        s_base->clock = &clock;
        s_base->baseMilliseconds = now;
        s_base->offset = s_base->lastReading == 0 ? 1 : s_base->lastReading;
    }
    s_base->lastReading = s_base->offset + static_cast<uint64_t>(now - s_base->baseMilliseconds);
    return s_base->lastReading;
}

double DVASecondsSinceBoot()
{
    double seconds = platform::Clock::current().secondsSinceBoot();
    return seconds > 0 ? seconds : 0.0;
}

} // namespace ads
