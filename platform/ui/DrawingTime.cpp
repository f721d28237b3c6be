/*
 * Keeps the start of the current drawing frame in one main-thread static, so
 * drawingTimeMilliseconds answers that start between beginDrawingFrame and endDrawingFrame, and
 * the clock's present time otherwise.
 */
#include "platform/ui/DrawingTime.h"

#include "platform/runloop/Clock.h"
#include "platform/runloop/MainThread.h"

#include <optional>

namespace platform {

namespace {

std::optional<int64_t>& frameBegan()
{
    static std::optional<int64_t> s_frameBegan;
    return s_frameBegan;
}

} // namespace

int64_t drawingTimeMilliseconds()
{
    MAIN_THREAD_ONLY();
    return frameBegan().value_or(Clock::current().monotonicMilliseconds());
}

void beginDrawingFrame()
{
    MAIN_THREAD_ONLY();
    frameBegan() = Clock::current().monotonicMilliseconds();
}

void endDrawingFrame()
{
    MAIN_THREAD_ONLY();
    // Leaving the value empty makes drawing time follow the clock again until the next frame
    // begins.
    frameBegan().reset();
}

} // namespace platform
