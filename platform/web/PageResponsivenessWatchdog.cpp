#include "platform/web/PageResponsivenessWatchdog.h"

#include "platform/runloop/Clock.h"

namespace platform {

PageResponsivenessWatchdog::PageResponsivenessWatchdog(Ping ping, std::function<void()> onUnresponsive)
    : m_ping(std::move(ping)), m_onUnresponsive(std::move(onUnresponsive))
{
}

PageResponsivenessWatchdog::~PageResponsivenessWatchdog()
{
    stop();
}

void PageResponsivenessWatchdog::start()
{
    if (m_timer && m_timer->isValid())
        return;
    std::weak_ptr<bool> alive = m_alive;
    m_timer = Timer::scheduled(heartbeatInterval, Repeats::Yes, [this, alive](Timer&) {
        if (alive.lock())
            beat();
    });
}

void PageResponsivenessWatchdog::stop()
{
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
    m_outstanding.reset();
}

void PageResponsivenessWatchdog::setPaused(bool paused)
{
    m_paused = paused;
    // Time spent waiting on the person is not the page's: the next heartbeat starts afresh.
    if (paused)
        m_outstanding.reset();
}

void PageResponsivenessWatchdog::beat()
{
    if (m_paused)
        return;
    auto now = Clock::current().monotonicMilliseconds();
    if (m_outstanding) {
        bool overLimit =
            now - m_outstanding->sentAt >= unresponsiveLimit.count() &&
            std::chrono::steady_clock::now() - m_outstanding->sentAtRealTime >= minimumRealTimeUnanswered;
        if (!overLimit)
            return;
        stop();
        m_onUnresponsive();
        return;
    }
    auto serial = ++m_nextSerial;
    m_outstanding = Outstanding{serial, now, std::chrono::steady_clock::now()};
    std::weak_ptr<bool> alive = m_alive;
    m_ping([this, alive, serial] {
        if (alive.lock() && m_outstanding && m_outstanding->serial == serial)
            m_outstanding.reset();
    });
}

} // namespace platform
