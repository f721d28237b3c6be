/*
 * Wraps another command executor and, once started on the main queue, sends it a beacon command
 * every time interval. create() schedules startTimer() on the main queue through a weak pointer,
 * so a wrapper destroyed first never starts a timer; the timer's block also holds only a weak
 * pointer, so the timer does not keep the wrapper alive. m_mutex guards m_timer between
 * startTimer() and the destructor, which hands the timer to the main thread to be invalidated.
 * Loading state and commands pass straight through to the wrapped executor, which may be null.
 */
#include "ads/telemetry/DVALogbookTimerCommandExecutor.h"

#include "ads/foundation/DVABlockTimer.h"
#include "ads/foundation/DVAThreading.h"
#include "platform/dispatch/DispatchQueue.h"

namespace ads {

std::shared_ptr<DVALogbookTimerCommandExecutor>
DVALogbookTimerCommandExecutor::create(std::shared_ptr<DVALogbookCommandExecuting> executor,
                                       double timeInterval)
{
    // PrivateTag keeps construction going through create(), which is what schedules the timer.
    auto wrapper =
        std::make_shared<DVALogbookTimerCommandExecutor>(PrivateTag{}, std::move(executor), timeInterval);
    std::weak_ptr<DVALogbookTimerCommandExecutor> weakWrapper = wrapper;
    platform::DispatchQueue::main().async([weakWrapper] {
        if (auto strongWrapper = weakWrapper.lock())
            strongWrapper->startTimer();
    });
    return wrapper;
}

DVALogbookTimerCommandExecutor::DVALogbookTimerCommandExecutor(
    PrivateTag, std::shared_ptr<DVALogbookCommandExecuting> executor, double timeInterval)
    : m_executor(std::move(executor)), m_timeInterval(timeInterval)
{
}

DVALogbookTimerCommandExecutor::~DVALogbookTimerCommandExecutor()
{
    // The timer is moved out under the lock and invalidated on the main thread, outside the lock.
    std::shared_ptr<platform::Timer> timer;
    {
        platform::MutexLocker lock(m_mutex);
        timer = std::move(m_timer);
    }
    if (timer)
        DVARunOnMainThread([timer] { timer->invalidate(); });
}

void DVALogbookTimerCommandExecutor::startTimer()
{
    std::weak_ptr<DVALogbookTimerCommandExecutor> weakSelf = weak_from_this();
    auto timer = DVACreateBlockTimer(
        platform::Repeats::Yes,
        [weakSelf](platform::Timer&) {
            if (auto self = weakSelf.lock())
                self->sendBeacon();
        },
        m_timeInterval, m_timeInterval / 10);
    // The lock covers only the assignment, so a destructor running on another thread sees either
    // no timer or this one.
    platform::MutexLocker lock(m_mutex);
    m_timer = std::move(timer);
}

bool DVALogbookTimerCommandExecutor::isLoaded() const
{
    // A null wrapped executor counts as not loaded.
    return m_executor && m_executor->isLoaded();
}

void DVALogbookTimerCommandExecutor::asynchronouslyExecuteCommands(const platform::Array& commands)
{
    // Commands are dropped when there is no wrapped executor.
    if (m_executor)
        m_executor->asynchronouslyExecuteCommands(commands);
}

void DVALogbookTimerCommandExecutor::sendBeacon()
{
    // With an interval of 3600 the wrapped executor receives the one-command batch [{"beacon":
    // {"time_interval_sec": 3600}}].
    platform::Dictionary beacon{{"time_interval_sec", m_timeInterval}};
    asynchronouslyExecuteCommands({platform::Value(platform::Dictionary{{"beacon", beacon}})});
}

} // namespace ads
