#pragma once

#include "platform/foundation/Mutex.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

// Queues of work, shaped after the phone OS's dispatch queues.
//
// - DispatchQueue::main(): runs tasks one at a time on the main thread, through the main run loop,
//   in the order they were posted.
// - DispatchQueue::global(quality): four process-wide concurrent queues (high for UserInteractive
//   and UserInitiated, default, utility, background); tasks run on worker threads, several at once,
//   higher qualities taken first.
// - DispatchQueue::createSerial(label, quality): a private queue running its tasks one at a time,
//   in posting order, on worker threads. Shared SDK state is guarded by its object's serial queue.
//
// Every method may be called from any thread. Lifetime: main and global queues live for the whole
// process. A serial queue is shared_ptr-owned; tasks already posted keep it alive and still run
// after its owner lets go, so destroying a queue with tasks pending is safe. An object whose tasks
// capture it weakly drains its queue before it dies with `m_queue->sync([] {})` in its destructor.
//
// sync() runs a task and returns once it has finished:
// - on the main queue from the main thread, and on a serial queue from inside one of its own
//   tasks, the task runs at once on the calling thread instead of deadlocking;
// - on a global queue the task runs on the calling thread;
// - otherwise the caller blocks. The main queue's tasks need the main loop to be running.
// Two queues waiting on each other through sync() still deadlock, as on the phone OS.
//
// syncAccess() is sync() for a task that only reads or changes what the queue guards (copying a member
// out, say). On a serial queue with nothing queued or running it runs on the calling thread, as the
// queue's own task (tasks posted meanwhile wait for it): no worker is woken and waited for, which is most
// of what a state read costs the main thread. Elsewhere it is sync(). Such a task may therefore run on
// the main thread: it must not ask which thread it is on, nor post to or wait on another queue.
//
// asyncAccess() is async() for such a task: on a serial queue with nothing queued or running, and not
// called from one of the queue's own tasks, it runs on the calling thread at once, as the queue's own
// task, instead of waking a worker, which is most of what a state write costs the main thread; otherwise
// it is posted as async() is. The same rules hold for the task, and the caller must hold no lock the
// task takes.
//
// asyncAfter() posts the task once the delay has passed on the current Clock (a run-loop timer on
// the main loop does the waiting), so with a manual clock it follows ManualClock::advance().
//
// State confined to a serial queue is written GUARDED_BY(*m_queue) (a DispatchQueue is a clang
// capability, see platform/foundation/Mutex.h), and helpers that run only as its tasks REQUIRES(*m_queue).
// ON_QUEUE(queue) goes at the top of every task and entry point that touches such state: it tells
// the analysis that the code runs on `queue`, and in debug builds a call from anywhere else aborts
// with the function's name and the queue's label. A lambda is checked on its own, so a task posted
// to the queue starts with its own ON_QUEUE:
//
//     m_queue->async([self = shared_from_this()] {
//         ON_QUEUE(*self->m_queue);
//         self->m_count++;
//     });

namespace platform {

enum class QualityOfService { UserInteractive, UserInitiated, Default, Utility, Background };

class CAPABILITY("queue") DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    static DispatchQueue& main();
    static DispatchQueue& global(QualityOfService quality = QualityOfService::Default);
    // Starts the worker threads now, on a thread of their own, instead of one by one as tasks come:
    // the thread that posts them (the main thread) then does not pay for making them. Returns at once.
    static void startWorkersInBackground();
    static std::shared_ptr<DispatchQueue> createSerial(std::string label,
                                                       QualityOfService quality = QualityOfService::Default);

    virtual ~DispatchQueue() = default;

    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    // An empty task is ignored.
    void async(std::function<void()> task);
    void sync(std::function<void()> task);
    void syncAccess(std::function<void()> task);
    void asyncAccess(std::function<void()> task);
    void asyncAfter(std::chrono::milliseconds delay, std::function<void()> task);

    // Whether the calling thread is running one of this queue's tasks (for the main queue: is the
    // main thread).
    virtual bool isCurrent() const = 0;
    // What ON_QUEUE expands to.
    void assertIsCurrent(const char* function) const ASSERT_CAPABILITY(this);

    const std::string& label() const { return m_label; }
    QualityOfService qualityOfService() const { return m_quality; }

protected:
    DispatchQueue(std::string label, QualityOfService quality);

    // Posts `task` with enqueue() and blocks the calling thread until it has run.
    void postAndWait(std::function<void()> task);

private:
    virtual void enqueue(std::function<void()> task) = 0;
    virtual void runAndWait(std::function<void()> task) = 0;
    virtual void runAndWaitHereWhenIdle(std::function<void()> task) { runAndWait(std::move(task)); }
    virtual void runHereWhenIdleOrEnqueue(std::function<void()> task) { enqueue(std::move(task)); }

    const std::string m_label;
    const QualityOfService m_quality;
};

// Runs `task` before returning when called on the main thread; from any other thread posts it to
// the main queue and returns at once.
void runOnMainThread(std::function<void()> task);

// Aborts the process naming the function that was entered outside `queue`.
[[noreturn]] void reportNotOnQueue(const char* function, const DispatchQueue& queue);

inline void DispatchQueue::assertIsCurrent([[maybe_unused]] const char* function) const
{
#ifndef NDEBUG
    if (!isCurrent())
        reportNotOnQueue(function, *this);
#endif
}

} // namespace platform

#define ON_QUEUE(queue) (queue).assertIsCurrent(__func__)
