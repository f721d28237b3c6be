#include "platform/web/LaunchingProcessLoadQueue.h"

#include "platform/runloop/RunLoop.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace platform {

LaunchingProcessLoadQueue::~LaunchingProcessLoadQueue()
{
    m_startAfterProcessEnd.cancel();
}

void LaunchingProcessLoadQueue::load(Page page, std::function<void()> start)
{
    // With none in flight, loads may still be waiting for the turn after a process ended.
    bool mustWait = !m_processHasCommitted && (m_inFlight ? *m_inFlight != page : !m_waiting.empty());
    if (mustWait) {
        auto waiting = std::ranges::find(m_waiting, page, &decltype(m_waiting)::value_type::first);
        if (waiting != m_waiting.end())
            waiting->second = std::move(start);
        else
            m_waiting.emplace_back(page, std::move(start));
        return;
    }
    if (!m_processHasCommitted)
        m_inFlight = page;
    start();
}

bool LaunchingProcessLoadQueue::isHolding(Page page) const
{
    return std::ranges::find(m_waiting, page, &decltype(m_waiting)::value_type::first) != m_waiting.end();
}

void LaunchingProcessLoadQueue::pageCommitted(Page)
{
    if (std::exchange(m_processHasCommitted, true))
        return;
    m_inFlight.reset();
    startNext();
}

void LaunchingProcessLoadQueue::pageLoadEnded(Page page)
{
    std::erase_if(m_waiting, [page](const auto& waiting) { return waiting.first == page; });
    if (m_inFlight != page)
        return;
    m_inFlight.reset();
    startNext();
}

void LaunchingProcessLoadQueue::processEnded(Page page)
{
    m_processHasCommitted = false;
    if (m_inFlight != page)
        return;
    m_inFlight.reset();
    // The page's view is in the middle of hearing of the end, and the pages after it have yet to.
    m_startAfterProcessEnd.cancel();
    m_startAfterProcessEnd = RunLoop::main().performAfterDelay(std::chrono::milliseconds(0), [this] {
        if (!m_inFlight)
            startNext();
    });
}

// Before a commit, only the first waiting load starts, and it is the one in flight; after, all do.
void LaunchingProcessLoadQueue::startNext()
{
    while (!m_waiting.empty()) {
        auto [page, start] = std::move(m_waiting.front());
        m_waiting.pop_front();
        if (!m_processHasCommitted)
            m_inFlight = page;
        start();
        if (!m_processHasCommitted)
            return;
    }
}

} // namespace platform
