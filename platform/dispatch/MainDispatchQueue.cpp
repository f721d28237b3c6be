#include "platform/dispatch/MainDispatchQueue.h"

#include "platform/runloop/MainThread.h"
#include "platform/runloop/RunLoop.h"

#include <glib.h>

namespace platform {

namespace {

struct MainQueueSource {
    GSource base;
    MainDispatchQueue* queue;
};

MainDispatchQueue& queueOf(GSource* source)
{
    // The queue may have been built on another thread. Passing through DispatchQueue::main()'s guarded
    // initialisation lets a thread sanitizer see that it was built first; GLib's locks are invisible to it.
    DispatchQueue::main();
    return *reinterpret_cast<MainQueueSource*>(source)->queue;
}

gboolean prepareMainQueueSource(GSource* source, gint* timeout)
{
    *timeout = -1;
    return queueOf(source).hasPendingTasks();
}

gboolean checkMainQueueSource(GSource* source)
{
    return queueOf(source).hasPendingTasks();
}

gboolean dispatchMainQueueSource(GSource* source, GSourceFunc, gpointer)
{
    queueOf(source).runPendingTasks();
    return G_SOURCE_CONTINUE;
}

GSourceFuncs s_mainQueueSourceFuncs = {
    prepareMainQueueSource, checkMainQueueSource, dispatchMainQueueSource, nullptr, nullptr, nullptr};

} // namespace

MainDispatchQueue::MainDispatchQueue() : DispatchQueue("main", QualityOfService::UserInteractive)
{
    RunLoop::main(); // the main context and the loop's timers exist before the queue's source joins them
    m_source = g_source_new(&s_mainQueueSourceFuncs, sizeof(MainQueueSource));
    reinterpret_cast<MainQueueSource*>(m_source)->queue = this;
    g_source_set_name(m_source, "platform main queue");
    g_source_set_can_recurse(m_source, TRUE);
    g_source_attach(m_source, nullptr);
}

MainDispatchQueue::~MainDispatchQueue()
{
    g_source_destroy(m_source);
    g_source_unref(m_source);
}

void MainDispatchQueue::enqueue(std::function<void()> task)
{
    bool wasEmpty;
    {
        MutexLocker lock(m_mutex);
        wasEmpty = m_tasks.empty();
        m_tasks.push_back(std::move(task));
    }
    // The main thread checks the FIFO before it next waits, so only other threads need to wake it,
    // and only when it may have gone to sleep on an empty FIFO.
    if (wasEmpty && !isMainThread())
        g_main_context_wakeup(nullptr);
}

void MainDispatchQueue::runAndWait(std::function<void()> task)
{
    if (isMainThread()) {
        task();
        return;
    }
    postAndWait(std::move(task));
}

bool MainDispatchQueue::isCurrent() const
{
    return isMainThread();
}

bool MainDispatchQueue::hasPendingTasks() const
{
    MutexLocker lock(m_mutex);
    return !m_tasks.empty();
}

std::function<void()> MainDispatchQueue::takeTask()
{
    MutexLocker lock(m_mutex);
    if (m_tasks.empty())
        return nullptr;
    auto task = std::move(m_tasks.front());
    m_tasks.pop_front();
    return task;
}

void MainDispatchQueue::runPendingTasks()
{
    size_t count;
    {
        MutexLocker lock(m_mutex);
        count = m_tasks.size();
    }
    // One at a time from the shared FIFO: a task that spins the loop lets the next ones run inside
    // it, still in order.
    for (; count > 0; --count) {
        auto task = takeTask();
        if (!task)
            return;
        task();
    }
}

} // namespace platform
