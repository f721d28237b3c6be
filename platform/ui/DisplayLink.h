// Paces drawing on a render thread: at each frame of the FrameClock (the window's frame clock in a
// window; headless, sixty times a second on the run loop's clock, so a manual clock drives it in tests)
// it calls back there with the frame's timestamp and duration in seconds. A frame the thread has not
// got to yet is not doubled: a slow thread skips frames. Made paused; only a link that is neither
// paused nor invalidated listens to the frame clock, so paused links cost nothing.
//
// Shared by its owner and the ticks in flight. setPaused(), isPaused() and invalidate() may be called
// from any thread; invalidated on the render thread, it calls back no more once invalidate() returns.
#pragma once

#include "platform/foundation/Mutex.h"
#include "platform/ui/FrameClock.h"

#include <functional>
#include <memory>

namespace platform {

class RenderThread;

class DisplayLink : public std::enable_shared_from_this<DisplayLink> {
    struct PrivateTag {};

public:
    using Callback = std::function<void(double timestamp, double duration)>;

    static std::shared_ptr<DisplayLink> create(std::shared_ptr<RenderThread>, Callback);
    DisplayLink(PrivateTag, std::shared_ptr<RenderThread>, Callback);
    ~DisplayLink();
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    void setPaused(bool paused);
    bool isPaused() const;
    void invalidate();

private:
    // Main thread: listens to the frame clock while the link is live and unpaused.
    void updateListening();
    void tick(double timestamp, double duration);

    const std::weak_ptr<RenderThread> m_thread;
    mutable Mutex m_mutex;
    std::shared_ptr<Callback> m_callback GUARDED_BY(m_mutex);
    bool m_paused GUARDED_BY(m_mutex) = true;
    bool m_tickPending GUARDED_BY(m_mutex) = false;
    // Main thread only.
    std::unique_ptr<FrameClock::Listener> m_frames;
};

} // namespace platform
