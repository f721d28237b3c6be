// A thread of its own for drawing with GL: runs the tasks posted to it one at a time, in order, so the
// GL context made current there stays current between them. stop() runs what was posted before it,
// ends the thread and waits for it, which a view does before its GL context goes.
//
// Shared by whoever posts to it (a view, its display link). Any thread may post; a task posted after
// stop() is dropped. performAndWait() from the thread itself runs the task at once.
#pragma once

#include "platform/foundation/Mutex.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace platform {

class RenderThread {
    struct PrivateTag {};

public:
    static std::shared_ptr<RenderThread> create(std::string name);
    RenderThread(PrivateTag, std::string name);
    ~RenderThread();
    RenderThread(const RenderThread&) = delete;
    RenderThread& operator=(const RenderThread&) = delete;

    const std::string& name() const { return m_name; }

    void performAsync(std::function<void()> task);
    // Runs the task there and returns when it has run; false when the thread had already stopped.
    bool performAndWait(std::function<void()> task);
    // Not from the thread itself.
    void stop();
    bool isCurrent() const;

private:
    void run();

    const std::string m_name;
    Mutex m_mutex;
    ConditionVariable m_wake;
    std::deque<std::function<void()>> m_tasks GUARDED_BY(m_mutex);
    bool m_stopping GUARDED_BY(m_mutex) = false;
    std::thread m_thread;
};

} // namespace platform
