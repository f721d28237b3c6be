#pragma once

// PageResponsivenessWatchdog: tells a page whose web process has stopped answering (a creative's busy
// loop, which would otherwise burn a core for as long as the page lives) from one that is merely busy.
// While it runs it sends the page heartbeats through the `ping` its owner gives (a script evaluation
// that calls back once the page answered, saying whether the script ran); a heartbeat left unanswered
// for unresponsiveLimit gives up on the page, once, through `onUnresponsive`. A page that answers but
// cannot run the script (a document committed empty, with no script context, in a process that still
// talks) is no more usable than a silent one: its heartbeat stays unanswered, and is sent again at each
// look until it runs or the limit passes. WebKit's own flag for an unresponsive web process needs
// traffic to the page to notice anything; the heartbeat is that traffic, and it also works alike on
// every engine.
//
// A new document is watched closely, a heartbeat every second. A page that answers at once is at rest,
// and each such answer doubles the wait before the next heartbeat, up to maximumHeartbeatInterval, so
// a still screen's pages are not woken every second; an answer that is slow to come brings the pace
// back to a second. A page that starts looping late is so given up on at most
// maximumHeartbeatInterval + unresponsiveLimit after it began.
//
// Time follows the run loop's clock, so a manual clock drives it in tests; but a page is given up on
// only after at least minimumRealTimeUnanswered of real time too, since a manual clock can pass a whole
// limit in an instant. Paused while the page waits on the person (a script dialog is open): it then
// keeps no timer at all, so a waiting page wakes nothing, and the checks start afresh on resume.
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
    // The pace for a new document, and how often an unanswered heartbeat is looked at.
    static constexpr std::chrono::milliseconds heartbeatInterval{1000};
    static constexpr std::chrono::milliseconds maximumHeartbeatInterval{16000};
    static constexpr std::chrono::milliseconds minimumRealTimeUnanswered{1000};

    // `answered(ran)`: whether a document of the page took the heartbeat's script: ran it, or refused it as
    // one whose scripts are blocked does (that page lives; one with no document to take it does not).
    using Ping = std::function<void(std::function<void(bool ran)> answered)>;
    PageResponsivenessWatchdog(Ping, std::function<void()> onUnresponsive);
    ~PageResponsivenessWatchdog();
    PageResponsivenessWatchdog(const PageResponsivenessWatchdog&) = delete;
    PageResponsivenessWatchdog& operator=(const PageResponsivenessWatchdog&) = delete;

    // From each new document on (its pace starts again at a second); again after stop().
    void start();
    // No page is left to watch (its process ended).
    void stop();
    void setPaused(bool);
    // Whether a heartbeat, or a look at the one out, is due: never while stopped or paused.
    bool isScheduled() const { return m_timer && m_timer->isValid(); }

private:
    void beat();
    void send();
    void answered(std::uint64_t serial, bool ran);
    void wakeAfter(std::chrono::milliseconds);
    void sleep();

    Ping m_ping;
    std::function<void()> m_onUnresponsive;
    std::shared_ptr<Timer> m_timer;
    std::chrono::milliseconds m_interval{heartbeatInterval};
    // The heartbeat waiting for its answer: when it was sent, on the run loop's clock and in real time,
    // whether it was still unanswered when first looked at, and whether the page's last answer said
    // the script did not run (it is sent again at the next look).
    struct Outstanding {
        std::uint64_t serial;
        std::int64_t sentAt;
        std::chrono::steady_clock::time_point sentAtRealTime;
        bool slow{false};
        bool notRun{false};
    };
    std::optional<Outstanding> m_outstanding;
    std::uint64_t m_nextSerial{0};
    // Between start() and stop(), paused or not.
    bool m_running{false};
    bool m_paused{false};
    // Held weakly by the timer and the heartbeats' answers, which find nothing to do once it is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace platform
