#pragma once

// Reachability tells whether the network can be reached, from GIO's network monitor (which watches the
// machine's interfaces and routes; no outside host is ever contacted), and posts
// didChangeNotification on the default notification center, on the main thread, whenever that changes.
// Flags use the phone OS's bit values: Reachable, and IsWWAN for a connection the system marks as metered
// (the closest Linux has to a cellular link).
//
// shared() watches the default monitor and lives for the process; tests make their own around another
// monitor. Main thread only.

#include <cstdint>

typedef struct _GNetworkMonitor GNetworkMonitor;

namespace platform {

enum class ReachabilityFlags : std::uint32_t {
    None = 0,
    Reachable = 1u << 1,
    IsWWAN = 1u << 18,
};

constexpr ReachabilityFlags operator|(ReachabilityFlags first, ReachabilityFlags second)
{
    return static_cast<ReachabilityFlags>(static_cast<std::uint32_t>(first) |
                                          static_cast<std::uint32_t>(second));
}

class Reachability {
public:
    // Posted with this object as the sender; the user info holds "reachable" (bool) and "flags" (integer).
    static constexpr const char* didChangeNotification = "ReachabilityDidChangeNotification";

    static Reachability& shared();

    explicit Reachability(GNetworkMonitor*);
    ~Reachability();

    Reachability(const Reachability&) = delete;
    Reachability& operator=(const Reachability&) = delete;

    bool isReachable() const;
    ReachabilityFlags flags() const { return m_flags; }

private:
    static void networkChanged(GNetworkMonitor*, int available, void* userData);
    ReachabilityFlags readFlags() const;
    void update();

    GNetworkMonitor* m_monitor{nullptr};
    unsigned long m_signalHandler{0};
    ReachabilityFlags m_flags{ReachabilityFlags::None};
};

} // namespace platform
