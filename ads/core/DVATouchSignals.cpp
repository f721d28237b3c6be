/*
 * Keeps the last reported touch in one function-local static, which the record and read calls
 * write and return on the main thread.
 */
#include "ads/core/DVATouchSignals.h"

#include "platform/runloop/MainThread.h"

namespace ads {

namespace {

std::optional<DVATouchSignal>& lastTouchSignal()
{
    static std::optional<DVATouchSignal> s_signal;
    return s_signal;
}

} // namespace

void DVARecordTouchSignal(int64_t x, int64_t y, int64_t duration)
{
    MAIN_THREAD_ONLY();
    lastTouchSignal() = DVATouchSignal{x, y, duration};
}

std::optional<DVATouchSignal> DVALastTouchSignal()
{
    MAIN_THREAD_ONLY();
    return lastTouchSignal();
}

void DVAResetTouchSignalForTesting()
{
    // Unlike the other two calls, this one asserts no thread.
    lastTouchSignal().reset();
}

} // namespace ads
