/*
 * Runs each piece of one-off work on a detached thread of its own, and makes process exit wait for
 * it. A count of running work rises before the thread is made and falls after the work returns. An
 * exit handler, registered on first use, blocks until that count is zero.
 */
#include "platform/dispatch/WarmUp.h"

#include "platform/dispatch/WorkerPool.h"
#include "platform/foundation/Mutex.h"

#include <cstdlib>
#include <thread>

namespace platform {

namespace {

class RunningWork {
public:
    void add()
    {
        MutexLocker lock(m_mutex);
        ++m_running;
    }
    void finish()
    {
        {
            MutexLocker lock(m_mutex);
            --m_running;
        }
        // Notified after the lock is let go, so a woken waiter does not block at once on it.
        m_finished.notifyAll();
    }
    void waitForAll()
    {
        MutexLocker lock(m_mutex);
        while (m_running > 0)
            m_finished.wait(m_mutex);
    }

private:
    Mutex m_mutex;
    ConditionVariable m_finished;
    int m_running GUARDED_BY(m_mutex){0};
};

// Never destroyed: the exit handler and the threads use it to the end.
RunningWork& runningWork()
{
    static auto* running = [] {
        auto* made = new RunningWork;
        std::atexit([] { runningWork().waitForAll(); });
        return made;
    }();
    return *running;
}

} // namespace

void startWarmUp(std::function<void()> work)
{
    startOneOffWork(std::move(work));
}

void startOneOffWork(std::function<void()> work)
{
    auto& running = runningWork();
    // Counted before the thread exists, so an exit that starts meanwhile still waits for this
    // work.
    running.add();
    makeThreadElsewhereIfIdle([work = std::move(work), &running] {
        std::thread([work, &running] {
            work();
            running.finish();
        }).detach();
    });
}

void makeThreadElsewhereIfIdle(std::function<void()> makeThread)
{
    // submitToIdleWorker moves the job out only when it accepts it, so on refusal makeThread is
    // still whole and runs here.
    if (!WorkerPool::shared().submitToIdleWorker(QualityOfService::UserInitiated, makeThread))
        makeThread();
}

} // namespace platform
