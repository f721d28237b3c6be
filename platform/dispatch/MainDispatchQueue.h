#pragma once

#include "platform/dispatch/DispatchQueue.h"

#include "platform/foundation/Mutex.h"

#include <deque>

struct _GSource;

// Internal to platform/dispatch: the main queue. Tasks wait in a FIFO that one GLib source on the
// default main context drains on the main thread, one task at a time, so order holds even when a
// task spins the loop itself. Posting is thread-safe and wakes the main context when the FIFO stops
// being empty. One instance for the process, never destroyed.

namespace platform {

class MainDispatchQueue final : public DispatchQueue {
public:
    MainDispatchQueue();
    ~MainDispatchQueue() override;

    bool hasPendingTasks() const EXCLUDES(m_mutex);
    // Runs the tasks posted before the call (later ones wait for the next turn of the loop).
    void runPendingTasks() EXCLUDES(m_mutex);

private:
    void enqueue(std::function<void()> task) override;
    void runAndWait(std::function<void()> task) override;
    bool isCurrent() const override;
    std::function<void()> takeTask() EXCLUDES(m_mutex);

    mutable Mutex m_mutex;
    std::deque<std::function<void()>> m_tasks GUARDED_BY(m_mutex);
    _GSource* m_source = nullptr;
};

} // namespace platform
