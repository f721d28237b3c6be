#include "platform/dispatch/WorkerPool.h"

#include <algorithm>
#include <thread>

namespace platform {

namespace {

// Beyond this many threads work waits even when every worker is blocked; only a program that
// blocks this many workers at once on each other gets there.
constexpr int maximumThreadCount = 64;

thread_local bool t_isPoolWorker = false;

} // namespace

WorkerPool& WorkerPool::shared()
{
    // Leaked on purpose: detached workers may still be running when the process exits.
    static WorkerPool* s_pool = new WorkerPool;
    return *s_pool;
}

WorkerPool::WorkerPool() : m_width(std::max(4, static_cast<int>(std::thread::hardware_concurrency()))) {}

size_t WorkerPool::bandFor(QualityOfService quality)
{
    switch (quality) {
    case QualityOfService::UserInteractive:
    case QualityOfService::UserInitiated:
        return 0;
    case QualityOfService::Default:
        return 1;
    case QualityOfService::Utility:
        return 2;
    case QualityOfService::Background:
        return 3;
    }
    return 1;
}

void WorkerPool::submit(QualityOfService quality, std::function<void()> job)
{
    bool wakesAWorker = false;
    bool startsAThread = false;
    {
        MutexLocker lock(m_mutex);
        m_bands[bandFor(quality)].push_back(std::move(job));
        ++m_queuedJobs;
        startsAThread = reserveThreadIfNeeded();
        wakesAWorker = m_idleCount > 0;
    }
    // Both once the lock is let go: a worker woken under it would only wait for it, and be woken again;
    // a thread made under it would hold up every other caller and worker while it is made.
    if (startsAThread)
        startWorker();
    if (wakesAWorker)
        m_jobAvailable.notifyOne();
}

bool WorkerPool::submitToIdleWorker(QualityOfService quality, std::function<void()>& job)
{
    {
        MutexLocker lock(m_mutex);
        // Each waiting job has an idle worker woken for it already.
        if (static_cast<size_t>(m_idleCount) <= m_queuedJobs)
            return false;
        m_bands[bandFor(quality)].push_back(std::move(job));
        ++m_queuedJobs;
    }
    m_jobAvailable.notifyOne();
    return true;
}

bool WorkerPool::reserveThreadIfNeeded()
{
    const bool workWaitsForAThread = m_queuedJobs > static_cast<size_t>(m_idleCount);
    const bool belowWidth = m_threadCount - m_blockedCount < m_width;
    if (!workWaitsForAThread || !belowWidth || m_threadCount >= maximumThreadCount)
        return false;
    ++m_threadCount;
    return true;
}

void WorkerPool::startWorker()
{
    std::thread([this] { runWorker(); }).detach();
}

void WorkerPool::startThreadsInBackground()
{
    std::thread([this] {
        // The lock is held only to count each thread, not while it is made: the launch's first
        // submits would otherwise wait for every one of them.
        for (;;) {
            {
                MutexLocker lock(m_mutex);
                if (m_threadCount >= m_width)
                    return;
                ++m_threadCount;
            }
            startWorker();
        }
    }).detach();
}

void WorkerPool::runWorker()
{
    t_isPoolWorker = true;
    MutexLocker lock(m_mutex);
    for (;;) {
        if (m_queuedJobs == 0) {
            ++m_idleCount;
            while (m_queuedJobs == 0)
                m_jobAvailable.wait(m_mutex);
            --m_idleCount;
        }
        auto band =
            std::find_if(m_bands.begin(), m_bands.end(), [](const auto& jobs) { return !jobs.empty(); });
        auto job = std::move(band->front());
        band->pop_front();
        --m_queuedJobs;
        lock.unlock();
        job();
        // Whatever the job captured is released before the lock is taken again.
        job = nullptr;
        lock.lock();
    }
}

WorkerPool::BlockingScope::BlockingScope() : m_isWorker(t_isPoolWorker)
{
    if (!m_isWorker)
        return;
    WorkerPool& pool = shared();
    bool startsAThread = false;
    {
        MutexLocker lock(pool.m_mutex);
        ++pool.m_blockedCount;
        startsAThread = pool.reserveThreadIfNeeded();
    }
    if (startsAThread)
        pool.startWorker();
}

WorkerPool::BlockingScope::~BlockingScope()
{
    if (!m_isWorker)
        return;
    WorkerPool& pool = shared();
    MutexLocker lock(pool.m_mutex);
    --pool.m_blockedCount;
}

} // namespace platform
