/*
 * Keeps one process-wide table of listener callbacks keyed by increasing ids. The first listen
 * starts a frame source and destroying the last listener stops it. The source is the current
 * WindowHost's tick callback when a host exists, and otherwise a repeating 16 ms timer that
 * reports the clock's time in seconds with a duration of 1/60 s. windowHostDidChange stops the
 * source and starts it again, so listeners follow the new host.
 */
#include "platform/ui/FrameClock.h"

#include "platform/runloop/Clock.h"
#include "platform/runloop/MainThread.h"
#include "platform/runloop/Timer.h"
#include "platform/ui/WindowHost.h"

#include <cstdint>
#include <map>

namespace platform {

namespace {

// The timer fires every 16 ms while each frame is reported as lasting timerFrameDuration, about
// 16.7 ms.
constexpr std::chrono::milliseconds timerInterval{16};

struct FrameClockState {
    // Held by shared_ptr so the snapshot taken in frameDidArrive keeps a callback alive if its
    // listener is destroyed during the dispatch.
    std::map<std::uint64_t, std::shared_ptr<FrameClock::Callback>> listeners;
    std::uint64_t nextIdentifier{1};
    std::shared_ptr<Timer> timer;
    // The window host whose frame clock runs for us, and its callback's id there.
    WindowHost* host{nullptr};
    unsigned hostCallback{0};
};

FrameClockState& state()
{
    static FrameClockState shared;
    return shared;
}

void frameDidArrive(double timestamp, double duration)
{
    // A listener may stop listening, or another start, from inside its call.
    std::vector<std::shared_ptr<FrameClock::Callback>> callbacks;
    for (const auto& [identifier, callback] : state().listeners)
        callbacks.push_back(callback);
    for (const auto& callback : callbacks)
        (*callback)(timestamp, duration);
}

void stopSource()
{
    auto& clock = state();
    if (clock.timer) {
        clock.timer->invalidate();
        clock.timer = nullptr;
    }
    if (clock.host) {
        clock.host->removeTickCallback(clock.hostCallback);
        clock.host = nullptr;
        clock.hostCallback = 0;
    }
}

void startSource()
{
    auto& clock = state();
    if (WindowHost* host = WindowHost::current()) {
        clock.host = host;
        clock.hostCallback = host->addTickCallback(frameDidArrive);
        return;
    }
    clock.timer = Timer::scheduled(timerInterval, Repeats::Yes, [](Timer&) {
        // Milliseconds become seconds: a monotonic reading of 1016 ms is reported as a timestamp
        // of 1.016.
        frameDidArrive(static_cast<double>(Clock::current().monotonicMilliseconds()) / 1000,
                       FrameClock::timerFrameDuration);
    });
}

} // namespace

FrameClock::Listener::~Listener()
{
    MAIN_THREAD_ONLY();
    auto& clock = state();
    clock.listeners.erase(m_identifier);
    // Only the last listener to go stops the source; earlier ones just leave the table.
    if (clock.listeners.empty())
        stopSource();
}

std::unique_ptr<FrameClock::Listener> FrameClock::listen(Callback callback)
{
    MAIN_THREAD_ONLY();
    auto& clock = state();
    // Ids are never reused, so a destroyed Listener can only erase its own entry and never a newer
    // one.
    std::uint64_t identifier = clock.nextIdentifier++;
    clock.listeners.emplace(identifier, std::make_shared<Callback>(std::move(callback)));
    // A size of one means this is the first listener, so no source is running yet.
    if (clock.listeners.size() == 1)
        startSource();
    return std::unique_ptr<Listener>(new Listener(identifier));
}

bool FrameClock::isTicking()
{
    MAIN_THREAD_ONLY();
    return !state().listeners.empty();
}

bool FrameClock::followsWindow()
{
    MAIN_THREAD_ONLY();
    return state().host != nullptr;
}

void FrameClock::windowHostDidChange()
{
    MAIN_THREAD_ONLY();
    if (state().listeners.empty())
        return;
    // A host that is going is still whole while it says so.
    stopSource();
    startSource();
}

} // namespace platform
