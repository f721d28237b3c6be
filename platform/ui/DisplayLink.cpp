#include "platform/ui/DisplayLink.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/Timer.h"
#include "platform/ui/RenderThread.h"

namespace platform {

namespace {

constexpr std::chrono::milliseconds frameInterval{16};

} // namespace

std::shared_ptr<DisplayLink> DisplayLink::create(std::shared_ptr<RenderThread> thread, Callback callback)
{
    return std::make_shared<DisplayLink>(PrivateTag{}, std::move(thread), std::move(callback));
}

DisplayLink::DisplayLink(PrivateTag, std::shared_ptr<RenderThread> thread, Callback callback)
    : m_thread(std::move(thread)),
      m_callback(callback ? std::make_shared<Callback>(std::move(callback)) : nullptr)
{
}

DisplayLink::~DisplayLink()
{
    if (m_timer)
        m_timer->invalidate();
}

void DisplayLink::setPaused(bool paused)
{
    {
        MutexLocker locker(m_mutex);
        if (m_paused == paused)
            return;
        m_paused = paused;
    }
    runOnMainThread([weakThis = weak_from_this()] {
        if (auto link = weakThis.lock())
            link->updateTimer();
    });
}

bool DisplayLink::isPaused() const
{
    MutexLocker locker(m_mutex);
    return m_paused;
}

void DisplayLink::invalidate()
{
    {
        MutexLocker locker(m_mutex);
        m_callback = nullptr;
    }
    runOnMainThread([weakThis = weak_from_this()] {
        if (auto link = weakThis.lock())
            link->updateTimer();
    });
}

void DisplayLink::updateTimer()
{
    bool runs = false;
    {
        MutexLocker locker(m_mutex);
        runs = m_callback && !m_paused;
    }
    if (runs == (m_timer != nullptr))
        return;
    if (!runs) {
        m_timer->invalidate();
        m_timer = nullptr;
        return;
    }
    m_timer = Timer::scheduled(frameInterval, Repeats::Yes, [weakThis = weak_from_this()](Timer&) {
        if (auto link = weakThis.lock())
            link->tick();
    });
}

void DisplayLink::tick()
{
    auto thread = m_thread.lock();
    {
        MutexLocker locker(m_mutex);
        if (!thread || !m_callback || m_paused || m_tickPending)
            return;
        m_tickPending = true;
    }
    double timestamp = static_cast<double>(Clock::current().monotonicMilliseconds()) / 1000;
    thread->performAsync([weakThis = weak_from_this(), timestamp] {
        auto link = weakThis.lock();
        if (!link)
            return;
        std::shared_ptr<Callback> callback;
        {
            MutexLocker locker(link->m_mutex);
            link->m_tickPending = false;
            if (!link->m_paused)
                callback = link->m_callback;
        }
        if (callback)
            (*callback)(timestamp, frameDuration);
    });
}

} // namespace platform
