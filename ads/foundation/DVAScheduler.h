#pragma once

// A periodic task scheduler: every tick of one repeating main-run-loop timer posts each task's
// block to that task's queue, never waiting for it. Used for content hashing, the pinger's retry
// pass and visible-bounds sampling.
//
// Shared-owned (the timer holds it weakly, so a tick after its owner let go does nothing). Tasks
// may be added from any thread; the table is guarded, since ticks read it on the main thread.
// start() and stop() may be called from any thread.

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Mutex.h"
#include "platform/runloop/Timer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace ads {

class DVAScheduler : public std::enable_shared_from_this<DVAScheduler> {
    struct PrivateTag {};

public:
    // Intervals from the server are clamped: shorter than this, a tick would spin the main loop.
    static constexpr double minimumInterval = 1.0;

    // A stopped scheduler ticking every `interval` seconds once started (non-finite or too short
    // intervals become minimumInterval).
    static std::shared_ptr<DVAScheduler> initWithInterval(double interval);

    DVAScheduler(PrivateTag, double interval);
    ~DVAScheduler();

    DVAScheduler(const DVAScheduler&) = delete;
    DVAScheduler& operator=(const DVAScheduler&) = delete;

    // The new task's identifier (1 for the first); -1, consuming no identifier, for a null queue or
    // an empty block.
    int64_t taskIDScheduledOnQueue(std::shared_ptr<platform::DispatchQueue> queue,
                                   std::function<void()> block);
    // An unknown identifier is ignored.
    void unscheduleTaskWithID(int64_t taskID);

    // Does nothing while already running. Tolerance is a tenth of the interval.
    void start();
    void stop();
    bool isRunning() const;
    // One tick: posts every task's block to its queue.
    void executeBlocks();

    double interval() const { return m_interval; }
    // The running timer, for tests of its schedule.
    std::shared_ptr<platform::Timer> timer() const;
    // "DVAScheduler 0x…: N blocks, 10.000000 interval".
    std::string description() const;

private:
    struct Task {
        std::shared_ptr<platform::DispatchQueue> queue;
        std::function<void()> block;
    };

    const double m_interval;
    mutable platform::Mutex m_mutex;
    int64_t m_taskID GUARDED_BY(m_mutex){0};
    std::map<int64_t, Task> m_blocks GUARDED_BY(m_mutex);
    std::shared_ptr<platform::Timer> m_timer GUARDED_BY(m_mutex);
};

} // namespace ads
