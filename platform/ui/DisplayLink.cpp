/*
 * Delivers frame ticks from FrameClock to a callback on a render thread. m_mutex guards the paused
 * flag, the callback and the pending-tick flag. The listener m_frames is touched only on the main
 * thread, where setPaused and invalidate post updateListening. tick queues one call on the render
 * thread at a time.
 */
#include "platform/ui/DisplayLink.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/RenderThread.h"

namespace platform {

std::shared_ptr<DisplayLink> DisplayLink::create(std::shared_ptr<RenderThread> thread, Callback callback)
{
    return std::make_shared<DisplayLink>(PrivateTag{}, std::move(thread), std::move(callback));
}

// The callback lives in a shared_ptr so a tick can copy it under the lock and call it unlocked.
// invalidate can then drop it while a call is running.
DisplayLink::DisplayLink(PrivateTag, std::shared_ptr<RenderThread> thread, Callback callback)
    : m_thread(std::move(thread)),
      m_callback(callback ? std::make_shared<Callback>(std::move(callback)) : nullptr)
{
}

// The last owner may let go on the render thread; the listener belongs to the main thread.
DisplayLink::~DisplayLink()
{
    if (m_frames)
        runOnMainThread([frames = std::shared_ptr<FrameClock::Listener>(std::move(m_frames))] {});
}

void DisplayLink::setPaused(bool paused)
{
    {
        MutexLocker locker(m_mutex);
        if (m_paused == paused)
            return;
        m_paused = paused;
    }
    // weak_from_this is empty unless the link is owned by a shared_ptr, which create ensures.
    runOnMainThread([weakThis = weak_from_this()] {
        if (auto link = weakThis.lock())
            link->updateListening();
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
            link->updateListening();
    });
}

void DisplayLink::updateListening()
{
    bool runs = false;
    {
        MutexLocker locker(m_mutex);
        runs = m_callback && !m_paused;
    }
    // Listening already matches the state, so nothing changes.
    if (runs == (m_frames != nullptr))
        return;
    if (!runs) {
        m_frames = nullptr;
        return;
    }
    // The listener holds the link weakly, so it never keeps the link alive.
    m_frames = FrameClock::listen([weakThis = weak_from_this()](double timestamp, double duration) {
        if (auto link = weakThis.lock())
            link->tick(timestamp, duration);
    });
}

void DisplayLink::tick(double timestamp, double duration)
{
    auto thread = m_thread.lock();
    {
        MutexLocker locker(m_mutex);
        // While one tick waits on the render thread, further frames are dropped, so at most one
        // tick is queued.
        if (!thread || !m_callback || m_paused || m_tickPending)
            return;
        m_tickPending = true;
    }
    thread->performAsync([weakThis = weak_from_this(), timestamp, duration] {
        auto link = weakThis.lock();
        if (!link)
            return;
        std::shared_ptr<Callback> callback;
        {
            MutexLocker locker(link->m_mutex);
            // Pending is cleared even when now paused, so the next frame after resuming can queue
            // again.
            link->m_tickPending = false;
            if (!link->m_paused)
                callback = link->m_callback;
        }
        // The call runs after the lock is released, so the callback can call setPaused, isPaused
        // or invalidate, which take m_mutex.
        if (callback)
            (*callback)(timestamp, duration);
    });
}

} // namespace platform
