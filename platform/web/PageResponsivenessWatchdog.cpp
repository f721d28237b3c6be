#include "platform/web/PageResponsivenessWatchdog.h"

#include "platform/runloop/Clock.h"

#include <algorithm>
#include <utility>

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
    m_running = true;
    m_interval = heartbeatInterval;
    // A heartbeat already out keeps its own look-in, and a paused page is looked at on resume;
    // otherwise the new document's first heartbeat comes soon.
    if (!m_outstanding && !m_paused)
        wakeAfter(heartbeatInterval);
}

void PageResponsivenessWatchdog::stop()
{
    m_running = false;
    sleep();
}

void PageResponsivenessWatchdog::setPaused(bool paused)
{
    if (m_paused == paused)
        return;
    m_paused = paused;
    // Time spent waiting on the person is not the page's: nothing is looked at meanwhile, and the
    // next heartbeat starts afresh.
    if (paused)
        return sleep();
    if (m_running)
        wakeAfter(heartbeatInterval);
}

void PageResponsivenessWatchdog::sleep()
{
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
    m_outstanding.reset();
}

void PageResponsivenessWatchdog::wakeAfter(std::chrono::milliseconds delay)
{
    if (m_timer)
        m_timer->invalidate();
    std::weak_ptr<bool> alive = m_alive;
    m_timer = Timer::scheduled(delay, Repeats::No, [this, alive](Timer&) {
        if (alive.lock())
            beat();
    });
}

void PageResponsivenessWatchdog::beat()
{
    auto now = Clock::current().monotonicMilliseconds();
    if (m_outstanding) {
        m_outstanding->slow = true;
        bool overLimit =
            now - m_outstanding->sentAt >= unresponsiveLimit.count() &&
            std::chrono::steady_clock::now() - m_outstanding->sentAtRealTime >= minimumRealTimeUnanswered;
        if (overLimit) {
            stop();
            m_onUnresponsive();
            return;
        }
        wakeAfter(heartbeatInterval);
        // A script that did not run may run now (the answer came between two documents); the
        // heartbeat's own clock goes on.
        if (std::exchange(m_outstanding->notRun, false))
            send();
        return;
    }
    m_outstanding = Outstanding{++m_nextSerial, now, std::chrono::steady_clock::now()};
    wakeAfter(heartbeatInterval);
    send();
}

void PageResponsivenessWatchdog::send()
{
    std::weak_ptr<bool> alive = m_alive;
    m_ping([this, alive, serial = m_outstanding->serial](bool ran) {
        if (alive.lock())
            answered(serial, ran);
    });
}

void PageResponsivenessWatchdog::answered(std::uint64_t serial, bool ran)
{
    if (!m_outstanding || m_outstanding->serial != serial)
        return;
    if (!ran) {
        m_outstanding->notRun = true;
        return;
    }
    m_interval = m_outstanding->slow ? heartbeatInterval : std::min(m_interval * 2, maximumHeartbeatInterval);
    m_outstanding.reset();
    wakeAfter(m_interval);
}

} // namespace platform
