#pragma once

// PageResponsivenessWatchdog: tells a page whose web process has stopped answering (a creative's busy
// loop, which would otherwise burn a core for as long as the page lives) from one that is merely busy.
// While it runs it sends the page a heartbeat every second through the `ping` its owner gives (a script
// evaluation that calls back once the page answered, or failed); a heartbeat left unanswered for
// unresponsiveLimit gives up on the page, once, through `onUnresponsive`. WebKit's own flag for an
// unresponsive web process needs traffic to the page to notice anything; the heartbeat is that traffic,
// and it also works alike on every engine.
//
// Time follows the run loop's clock, so a manual clock drives it in tests; but a page is given up on
// only after at least minimumRealTimeUnanswered of real time too, since a manual clock can pass a whole
// limit in an instant. Paused while the page waits on the person (a script dialog is open).
//
// Owned by its web view; main thread only.

#include "platform/runloop/Timer.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

class PageResponsivenessWatchdog {
public:
    // How long a page may leave a heartbeat unanswered: no creative blocks its page for seconds.
    static constexpr std::chrono::milliseconds unresponsiveLimit{5000};
    static constexpr std::chrono::milliseconds heartbeatInterval{1000};
    static constexpr std::chrono::milliseconds minimumRealTimeUnanswered{1000};

    using Ping = std::function<void(std::function<void()> answered)>;
    PageResponsivenessWatchdog(Ping, std::function<void()> onUnresponsive);
    ~PageResponsivenessWatchdog();
    PageResponsivenessWatchdog(const PageResponsivenessWatchdog&) = delete;
    PageResponsivenessWatchdog& operator=(const PageResponsivenessWatchdog&) = delete;

    // From the page's first document on; again after stop().
    void start();
    // No page is left to watch (its process ended).
    void stop();
    void setPaused(bool);

private:
    void beat();

    Ping m_ping;
    std::function<void()> m_onUnresponsive;
    std::shared_ptr<Timer> m_timer;
    // The heartbeat waiting for its answer: when it was sent, on the run loop's clock and in real time.
    struct Outstanding {
        std::uint64_t serial;
        std::int64_t sentAt;
        std::chrono::steady_clock::time_point sentAtRealTime;
    };
    std::optional<Outstanding> m_outstanding;
    std::uint64_t m_nextSerial{0};
    bool m_paused{false};
    // Held weakly by the timer and the heartbeats' answers, which find nothing to do once it is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace platform
