#include "platform/runloop/TestSupport.h"

#include "platform/runloop/MainThread.h"
#include "platform/runloop/RunLoop.h"

#include <glib.h>

namespace platform {

namespace {

// While spinning, the loop wakes every millisecond even when no source is ready, so a condition
// that another thread makes true (without posting to the loop) is noticed promptly. It only wakes, so
// it runs below every other source: GLib dispatches only the most urgent of the ready sources, and a
// condition slower than a millisecond (a window snapshot) would otherwise find it due at every
// iteration and starve all work below the default priority, WebKitGTK's messages from its web
// processes among them, until the page's watchdog ended it as hung.
class PollingWakeUp {
public:
    PollingWakeUp() : m_source(g_timeout_source_new(1))
    {
        g_source_set_callback(
            m_source, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
        g_source_set_priority(m_source, G_PRIORITY_LOW);
        g_source_attach(m_source, nullptr);
    }
    ~PollingWakeUp()
    {
        g_source_destroy(m_source);
        g_source_unref(m_source);
    }
    PollingWakeUp(const PollingWakeUp&) = delete;
    PollingWakeUp& operator=(const PollingWakeUp&) = delete;

private:
    GSource* m_source;
};

// Code under the thread sanitizer runs several times slower, and slower still beside the rest of the
// suite; the watchdog only catches what never comes, so it waits longer there.
#if defined(__SANITIZE_THREAD__)
constexpr int watchdogScale = 4;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr int watchdogScale = 4;
#else
constexpr int watchdogScale = 1;
#endif
#else
constexpr int watchdogScale = 1;
#endif

template<typename Condition> bool iterateUntil(std::chrono::milliseconds watchdog, Condition condition)
{
    RunLoop::main(); // makes the main context before anything else uses it
    const PollingWakeUp wakeUp;
    const auto deadline = std::chrono::steady_clock::now() + watchdog;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        g_main_context_iteration(nullptr, TRUE);
    }
    return true;
}

} // namespace

bool spinUntil(std::function<bool()> condition, std::chrono::milliseconds watchdog)
{
    MAIN_THREAD_ONLY();
    return iterateUntil(watchdog * watchdogScale, condition);
}

bool blockUntil(std::function<bool()> condition, std::chrono::milliseconds watchdog)
{
    MAIN_THREAD_ONLY();
    RunLoop::main();
    bool expired = false;
    GSource* timeout = g_timeout_source_new(static_cast<guint>(watchdog.count() * watchdogScale));
    g_source_set_callback(
        timeout,
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &expired, nullptr);
    g_source_attach(timeout, nullptr);
    while (!condition() && !expired)
        RunLoop::main().runOnce(true);
    g_source_destroy(timeout);
    g_source_unref(timeout);
    return condition();
}

void spinFor(std::chrono::milliseconds realTime)
{
    MAIN_THREAD_ONLY();
    iterateUntil(realTime, [] { return false; });
}

void drainMainLoop()
{
    MAIN_THREAD_ONLY();
    // Bounded, so a source that is always ready cannot hang a test.
    constexpr int maximumIterations = 100'000;
    for (int iteration = 0; iteration < maximumIterations && RunLoop::main().runOnce(false); ++iteration) {
    }
}

} // namespace platform
