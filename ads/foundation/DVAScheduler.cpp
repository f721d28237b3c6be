/*
 * Runs registered blocks repeatedly. Tasks are stored by ID under a mutex, and a repeating timer
 * created by start() posts each stored block to its own queue once per interval. stop() drops the
 * timer, and unscheduling removes a task by its ID. Instances are made as shared pointers through
 * initWithInterval, since start() needs weak_from_this.
 */
#include "ads/foundation/DVAScheduler.h"

#include "ads/foundation/DVABlockTimer.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <vector>

namespace ads {

std::shared_ptr<DVAScheduler> DVAScheduler::initWithInterval(double interval)
{
    return std::make_shared<DVAScheduler>(PrivateTag{}, interval);
}

// Intervals that are not finite or are below the minimum are raised to it, so NaN or 0 both become
// minimumInterval.
DVAScheduler::DVAScheduler(PrivateTag, double interval)
    : m_interval(std::isfinite(interval) && interval >= minimumInterval ? interval : minimumInterval)
{
}

DVAScheduler::~DVAScheduler()
{
    // The platform timer may be invalidated from any thread; its callback holds us only weakly.
    if (m_timer)
        m_timer->invalidate();
}

int64_t DVAScheduler::taskIDScheduledOnQueue(std::shared_ptr<platform::DispatchQueue> queue,
                                             std::function<void()> block)
{
    // A null queue or block is refused with -1; an accepted task gets the next counter value as
    // its ID.
    if (!queue || !block)
        return -1;
    platform::MutexLocker lock(m_mutex);
    ++m_taskID;
    m_blocks.insert_or_assign(m_taskID, Task{std::move(queue), std::move(block)});
    return m_taskID;
}

void DVAScheduler::unscheduleTaskWithID(int64_t taskID)
{
    platform::MutexLocker lock(m_mutex);
    m_blocks.erase(taskID);
}

void DVAScheduler::start()
{
    platform::MutexLocker lock(m_mutex);
    if (m_timer)
        return;
    std::weak_ptr<DVAScheduler> weakSelf = weak_from_this();
    // The callback holds only a weak pointer, so the timer never keeps the scheduler alive; a
    // second start() while the timer exists does nothing.
    m_timer = DVACreateBlockTimer(
        platform::Repeats::Yes,
        [weakSelf](platform::Timer&) {
            if (auto self = weakSelf.lock())
                self->executeBlocks();
        },
        m_interval, m_interval / 10);
}

void DVAScheduler::stop()
{
    std::shared_ptr<platform::Timer> timer;
    {
        platform::MutexLocker lock(m_mutex);
        // The timer is moved out under the lock and invalidated only after the lock is released.
        timer = std::move(m_timer);
    }
    if (timer)
        timer->invalidate();
}

bool DVAScheduler::isRunning() const
{
    platform::MutexLocker lock(m_mutex);
    return m_timer != nullptr;
}

std::shared_ptr<platform::Timer> DVAScheduler::timer() const
{
    platform::MutexLocker lock(m_mutex);
    return m_timer;
}

void DVAScheduler::executeBlocks()
{
    std::vector<Task> tasks;
    {
        platform::MutexLocker lock(m_mutex);
        for (const auto& entry : m_blocks)
            tasks.push_back(entry.second);
    }
    // Posted outside the lock: a block running on another queue may add a task meanwhile.
    for (auto& task : tasks)
        task.queue->async(task.block);
}

std::string DVAScheduler::description() const
{
    // Only the task count is read under the lock; the text also gives the object's address and its
    // interval.
    std::size_t count = 0;
    {
        platform::MutexLocker lock(m_mutex);
        count = m_blocks.size();
    }
    char text[128];
    std::snprintf(text, sizeof text, "DVAScheduler %p: %zu blocks, %f interval",
                  static_cast<const void*>(this), count, m_interval);
    return text;
}

} // namespace ads
