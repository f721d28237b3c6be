/*
 * Runs one worker loop over a mutex-guarded deque: posting appends a task and signals m_wake,
 * run() pops and runs tasks in order, and stop() sets m_stopping and joins.
 */
#include "platform/ui/RenderThread.h"

#include <pthread.h>

namespace platform {

std::shared_ptr<RenderThread> RenderThread::create(std::string name)
{
    return std::make_shared<RenderThread>(PrivateTag{}, std::move(name));
}

RenderThread::RenderThread(PrivateTag, std::string name)
    : m_name(std::move(name)), m_thread([this] { run(); })
{
}

RenderThread::~RenderThread()
{
    stop();
}

void RenderThread::performAsync(std::function<void()> task)
{
    if (!task)
        return;
    MutexLocker locker(m_mutex);
    if (m_stopping)
        return;
    m_tasks.push_back(std::move(task));
    m_wake.notifyOne();
}

bool RenderThread::performAndWait(std::function<void()> task)
{
    // Run inline: a task queued and waited for from the worker itself would never run.
    if (isCurrent()) {
        task();
        return true;
    }
    // These locals live on this stack; they stay valid because this call only returns after the
    // task has set done.
    Mutex doneMutex;
    ConditionVariable doneCondition;
    bool done = false;
    bool ran = false;
    {
        MutexLocker locker(m_mutex);
        if (m_stopping)
            return false;
        m_tasks.push_back([&] {
            task();
            MutexLocker doneLocker(doneMutex);
            done = ran = true;
            doneCondition.notifyAll();
        });
        m_wake.notifyOne();
    }
    MutexLocker doneLocker(doneMutex);
    while (!done)
        doneCondition.wait(doneMutex);
    return ran;
}

void RenderThread::stop()
{
    {
        MutexLocker locker(m_mutex);
        m_stopping = true;
        m_wake.notifyOne();
    }
    // A thread cannot join itself, so from the worker stop() only marks stopping.
    if (m_thread.joinable() && !isCurrent())
        m_thread.join();
}

bool RenderThread::isCurrent() const
{
    return std::this_thread::get_id() == m_thread.get_id();
}

void RenderThread::run()
{
    // Thread names are at most 15 characters; the end of the name tells threads apart best.
    std::string shortName = m_name.size() > 15 ? m_name.substr(m_name.size() - 15) : m_name;
    pthread_setname_np(pthread_self(), shortName.c_str());
    MutexLocker locker(m_mutex);
    while (true) {
        while (m_tasks.empty() && !m_stopping)
            m_wake.wait(m_mutex);
        // Empty here only when stopping; tasks posted before stop() still drain first.
        if (m_tasks.empty())
            return;
        auto task = std::move(m_tasks.front());
        m_tasks.pop_front();
        // The mutex is released while a task runs, so other threads can post meanwhile and a task
        // may post further tasks.
        locker.unlock();
        task();
        locker.lock();
    }
}

} // namespace platform
