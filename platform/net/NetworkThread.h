#pragma once

// NetworkThread: the thread libsoup runs on for the network protocol (NetworkProtocol.h), so reading,
// writing, TLS and parsing HTTP stay off the main thread. It runs a GLib main loop on a context of its
// own, pushed as the thread's default, so each GIO operation started there calls back there.
//
// One for the process, started on first use and stopped as the process exits (before the libraries it
// uses tear themselves down); loads may let go of their last objects later, and what they post then never
// runs. post() may be called from any thread; the sessions and messages of the network
// protocol are used only by the tasks it runs (their state is GUARDED_BY it).

#include "platform/foundation/Mutex.h"

#include <functional>

typedef struct _GMainContext GMainContext;
typedef struct _GThread GThread;

namespace platform {

class CAPABILITY("thread") NetworkThread {
public:
    static NetworkThread& shared();

    NetworkThread(const NetworkThread&) = delete;
    NetworkThread& operator=(const NetworkThread&) = delete;

    // Runs `task` on the network thread, after the tasks posted before it; never before returning.
    void post(std::function<void()> task);

    bool isCurrent() const;
    // The analysis trusts from here on that the caller runs on the network thread; in debug builds a call
    // from anywhere else aborts with the function's name.
    void assertIsCurrent(const char* function) const ASSERT_CAPABILITY(this);

private:
    NetworkThread();

    GMainContext* const m_context;
    GThread* const m_thread;
};

} // namespace platform
