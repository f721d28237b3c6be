#pragma once

// The main thread is the process's first thread: it owns GLib's default main context and runs
// the main run loop, and every view, timer callback and main-queue task runs there.
// isMainThread() may be called from any thread.
//
// MAIN_THREAD_ONLY() goes at the top of a public entry point that must be called on the main
// thread. In debug builds a call from another thread aborts with the function's name; release
// builds compile it away.

namespace platform {

bool isMainThread();

// Aborts the process naming the function that was entered on the wrong thread.
[[noreturn]] void reportNotOnMainThread(const char* function);

} // namespace platform

#ifdef NDEBUG
#define MAIN_THREAD_ONLY() ((void)0)
#else
#define MAIN_THREAD_ONLY()                                                                                   \
    do {                                                                                                     \
        if (!::platform::isMainThread())                                                                     \
            ::platform::reportNotOnMainThread(__func__);                                                     \
    } while (false)
#endif
