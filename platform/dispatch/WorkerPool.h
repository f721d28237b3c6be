#pragma once

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Mutex.h"

#include <array>
#include <deque>
#include <functional>

// Internal to platform/dispatch: the worker threads behind the global queues, the serial queues
// and operation queues.
//
// One pool for the process (never destroyed; its threads are detached and only touch the pool).
// Jobs wait in four priority bands, one per global queue, and an idle worker takes the oldest job of
// the highest band. The pool keeps about as many threads running as the machine has cores, starts a
// thread when work is waiting and none is idle, and starts another when a worker blocks waiting for
// other work (BlockingScope), so a chain of sync calls cannot starve it. submit() is thread-safe.

namespace platform {

class WorkerPool {
public:
    static constexpr size_t bandCount = 4;

    static WorkerPool& shared();
    // Highest first: UserInteractive and UserInitiated share band 0; Background is band 3.
    static size_t bandFor(QualityOfService quality);

    void submit(QualityOfService quality, std::function<void()> job) EXCLUDES(m_mutex);
    // Submits the job only when an idle worker is there to take it at once, none of the jobs waiting
    // having a claim on it; otherwise leaves it with the caller and says so.
    bool submitToIdleWorker(QualityOfService quality, std::function<void()>& job) EXCLUDES(m_mutex);
    // Starts the pool's usual number of threads, idle until work comes, from a thread of its own.
    void startThreadsInBackground();

    // Marks the current worker as blocked for its lifetime (a sync wait); does nothing on threads
    // that are not the pool's.
    class BlockingScope {
    public:
        BlockingScope();
        ~BlockingScope();
        BlockingScope(const BlockingScope&) = delete;
        BlockingScope& operator=(const BlockingScope&) = delete;

    private:
        bool m_isWorker;
    };

    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

private:
    WorkerPool();
    // Counts a thread to be started by startWorker() once the lock is let go, when work waits for one.
    bool reserveThreadIfNeeded() REQUIRES(m_mutex);
    void startWorker() EXCLUDES(m_mutex);
    void runWorker() EXCLUDES(m_mutex);

    Mutex m_mutex;
    ConditionVariable m_jobAvailable;
    std::array<std::deque<std::function<void()>>, bandCount> m_bands GUARDED_BY(m_mutex);
    size_t m_queuedJobs GUARDED_BY(m_mutex) = 0;
    int m_threadCount GUARDED_BY(m_mutex) = 0;
    int m_idleCount GUARDED_BY(m_mutex) = 0;
    int m_blockedCount GUARDED_BY(m_mutex) = 0;
    const int m_width;
};

} // namespace platform
