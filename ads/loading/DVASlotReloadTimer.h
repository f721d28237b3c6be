#pragma once

// The slot's reload timer: one one-shot timer which, when it fires, lets the slot ask its owner
// whether to load the current request again. The interval is the server's refresh rate; the timer
// runs only while the slot is reloadable and has made a request.
//
// Made and owned by its slot (the host). The timer's block reaches it weakly, and it invalidates the
// timer as it goes. Main thread only.

#include "platform/foundation/WeakPtr.h"
#include "platform/runloop/Timer.h"

#include <memory>

namespace ads {

// What the reload timer needs of its slot.
class DVASlotReloadTimerHost {
public:
    virtual bool slotHasAttemptedAnAdRequestAtLeastOnce() const = 0;
    // The timer fired.
    virtual void reloadCurrentRequest() = 0;

protected:
    ~DVASlotReloadTimerHost() = default;
};

class DVASlotReloadTimer final : public platform::Weakable {
public:
    static constexpr double kDefaultInterval = 60.0;

    explicit DVASlotReloadTimer(DVASlotReloadTimerHost& host) : m_host(host) {}
    ~DVASlotReloadTimer() override { deactivate(); }
    DVASlotReloadTimer(const DVASlotReloadTimer&) = delete;
    DVASlotReloadTimer& operator=(const DVASlotReloadTimer&) = delete;

    // Seconds; intervals below 1 s (and NaN) turn refresh off.
    double interval() const { return m_interval; }
    void setInterval(double seconds);
    bool reloadable() const { return m_reloadable; }
    void setReloadable(bool reloadable) { m_reloadable = reloadable; }
    bool isScheduled() const { return m_timer != nullptr; }

    // Replaces the timer by a new one, when the slot may refresh.
    void schedule();
    void deactivate();
    // Lets go of the timer without stopping it: a fired one-shot timer is spent.
    void forgetTimer() { m_timer.reset(); }

private:
    DVASlotReloadTimerHost& m_host;
    double m_interval{kDefaultInterval};
    bool m_reloadable{false};
    std::shared_ptr<platform::Timer> m_timer;
};

} // namespace ads
