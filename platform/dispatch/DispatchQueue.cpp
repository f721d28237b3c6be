/*
 * Implements the entry points shared by every kind of queue and the process-wide main and global
 * queues. async, sync, syncAccess and asyncAccess drop empty tasks and hand the rest to the
 * virtual hooks a subclass supplies; asyncAfter waits on a main-loop timer and then posts.
 * postAndWait lets a subclass block its caller until an enqueued task has run, with the wait
 * inside a WorkerPool::BlockingScope.
 */
#include "platform/dispatch/DispatchQueue.h"

#include "platform/dispatch/GlobalDispatchQueue.h"
#include "platform/dispatch/MainDispatchQueue.h"
#include "platform/dispatch/SerialDispatchQueue.h"
#include "platform/dispatch/WorkerPool.h"
#include "platform/foundation/Mutex.h"
#include "platform/runloop/MainThread.h"
#include "platform/runloop/RunLoop.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform {

DispatchQueue::DispatchQueue(std::string label, QualityOfService quality)
    : m_label(std::move(label)), m_quality(quality)
{
}

// The process-wide queues are never destroyed: worker threads and GLib sources may use them while
// the process exits.

DispatchQueue& DispatchQueue::main()
{
    // Held through a heap shared_ptr that is never deleted, so shared_from_this() is valid on the
    // main queue as on every other queue and no destructor runs at exit.
    static auto* s_main = new std::shared_ptr<DispatchQueue>(std::make_shared<MainDispatchQueue>());
    return **s_main;
}

DispatchQueue& DispatchQueue::global(QualityOfService quality)
{
    // One per band of the worker pool, in its order.
    static auto* s_global = new std::array<std::shared_ptr<DispatchQueue>, WorkerPool::bandCount>{
        std::make_shared<GlobalDispatchQueue>("global.high", QualityOfService::UserInitiated),
        std::make_shared<GlobalDispatchQueue>("global.default", QualityOfService::Default),
        std::make_shared<GlobalDispatchQueue>("global.utility", QualityOfService::Utility),
        std::make_shared<GlobalDispatchQueue>("global.background", QualityOfService::Background),
    };
    // bandFor picks the array slot; the tests expect UserInteractive and UserInitiated to reach
    // the same "global.high" queue, so five qualities map to four queues.
    return *(*s_global)[WorkerPool::bandFor(quality)];
}

void DispatchQueue::startWorkersInBackground()
{
    static std::once_flag s_once;
    // call_once makes every call after the first return without starting threads again; one of the
    // tests calls this twice in a row.
    std::call_once(s_once, [] { WorkerPool::shared().startThreadsInBackground(); });
}

std::shared_ptr<DispatchQueue> DispatchQueue::createSerial(std::string label, QualityOfService quality)
{
    return std::make_shared<SerialDispatchQueue>(std::move(label), quality);
}

void DispatchQueue::async(std::function<void()> task)
{
    if (task)
        enqueue(std::move(task));
}

void DispatchQueue::sync(std::function<void()> task)
{
    if (task)
        runAndWait(std::move(task));
}

void DispatchQueue::syncAccess(std::function<void()> task)
{
    if (task)
        runAndWaitHereWhenIdle(std::move(task));
}

void DispatchQueue::asyncAccess(std::function<void()> task)
{
    if (task)
        runHereWhenIdleOrEnqueue(std::move(task));
}

void DispatchQueue::asyncAfter(std::chrono::milliseconds delay, std::function<void()> task)
{
    if (!task)
        return;
    // The timer already fires on the main thread through the main run loop, so the task runs there
    // directly with no extra post.
    if (this == &main()) {
        RunLoop::main().performAfterDelay(delay, std::move(task));
        return;
    }
    // The pending task keeps the queue alive, as a task posted with async() does.
    RunLoop::main().performAfterDelay(delay, [queue = shared_from_this(), task = std::move(task)]() mutable {
        // Posting with async() when the timer fires puts the task behind everything already queued
        // by then, and keeps it a task of this queue rather than of the main loop.
        queue->async(std::move(task));
    });
}

void DispatchQueue::postAndWait(std::function<void()> task)
{
    // Lives on the caller's stack; that is sound only because the caller does not return until
    // isFinished is set, after which the worker touches it no more than the notify inside
    // markFinished.
    struct Completion {
        Mutex mutex;
        ConditionVariable finished;
        bool isFinished GUARDED_BY(mutex) = false;

        void markFinished() EXCLUDES(mutex)
        {
            MutexLocker lock(mutex);
            isFinished = true;
            finished.notifyOne();
        }
    } completion;
    // `task` and `completion` are captured by reference, which holds for the same reason: this
    // frame stays alive until the wait below ends.
    enqueue([&] {
        task();
        completion.markFinished();
    });
    // Held for the whole wait; expectWorkersBlockedInSyncDoNotStarveThePool needs worker threads
    // blocked here not to starve the pool.
    WorkerPool::BlockingScope blocking;
    MutexLocker lock(completion.mutex);
    // The flag is read under the mutex, so a task that finishes before this thread starts waiting
    // is not missed, and the loop absorbs spurious wakeups.
    while (!completion.isFinished)
        completion.finished.wait(completion.mutex);
}

void runOnMainThread(std::function<void()> task)
{
    if (!task)
        return;
    // On the main thread the task runs before returning, even if the main queue still holds
    // earlier tasks, so it may run ahead of them.
    if (isMainThread()) {
        task();
        return;
    }
    DispatchQueue::main().async(std::move(task));
}

void reportNotOnQueue(const char* function, const DispatchQueue& queue)
{
    std::fprintf(stderr, "%s must be called on the queue \"%s\"\n", function, queue.label().c_str());
    // Called from assertIsCurrent only in debug builds; the message goes to stderr before abort so
    // the death test can match the queue's label.
    std::abort();
}

} // namespace platform
