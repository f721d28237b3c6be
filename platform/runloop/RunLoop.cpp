#include "platform/runloop/RunLoop.h"

#include "platform/runloop/MainThread.h"
#include "platform/runloop/Timer.h"
#include "platform/runloop/TimerQueue.h"

#include <glib.h>

namespace platform {

RunLoop& RunLoop::main()
{
    // Deliberately leaked: worker threads may still post to the main loop while statics are torn down.
    static RunLoop* s_main = new RunLoop;
    return *s_main;
}

// The timer queue's source creates GLib's default context, here inside main()'s guarded
// initialisation, which orders the creation before every use through main() for a thread sanitizer
// (it cannot see GLib's own locks).
RunLoop::RunLoop() : m_timers(std::make_unique<TimerQueue>()) {}

void RunLoop::run()
{
    MAIN_THREAD_ONLY();
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    {
        MutexLocker lock(m_runningLoopsMutex);
        m_runningLoops.push_back(loop);
    }
    g_main_loop_run(loop);
    {
        MutexLocker lock(m_runningLoopsMutex);
        std::erase(m_runningLoops, loop);
    }
    g_main_loop_unref(loop);
}

void RunLoop::stop()
{
    MutexLocker lock(m_runningLoopsMutex);
    if (m_runningLoops.empty())
        return;
    // Thread-safe in GLib: wakes the context so run() returns.
    g_main_loop_quit(m_runningLoops.back());
}

bool RunLoop::runOnce(bool mayBlock)
{
    MAIN_THREAD_ONLY();
    return g_main_context_iteration(nullptr, mayBlock);
}

bool RunLoop::isMainThread()
{
    return platform::isMainThread();
}

Cancellable RunLoop::performAfterDelay(std::chrono::milliseconds delay, std::function<void()> action)
{
    if (!action)
        return {};
    auto timer = Timer::scheduled(delay, Repeats::No, [action = std::move(action)](Timer&) { action(); });
    return Cancellable(timer);
}

} // namespace platform
