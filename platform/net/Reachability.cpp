#include "platform/net/Reachability.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/net/NetworkStackWarmUp.h"
#include "platform/runloop/MainThread.h"

#include <gio/gio.h>

namespace platform {

Reachability& Reachability::shared()
{
    MAIN_THREAD_ONLY();
    static Reachability* instance = [] {
        waitForWarmedUpNetworkMonitor();
        return new Reachability(g_network_monitor_get_default());
    }();
    return *instance;
}

Reachability::Reachability(GNetworkMonitor* monitor) : m_monitor(G_NETWORK_MONITOR(g_object_ref(monitor)))
{
    MAIN_THREAD_ONLY();
    m_flags = readFlags();
    m_signalHandler = g_signal_connect(m_monitor, "network-changed", G_CALLBACK(networkChanged), this);
}

Reachability::~Reachability()
{
    g_signal_handler_disconnect(m_monitor, m_signalHandler);
    g_object_unref(m_monitor);
}

bool Reachability::isReachable() const
{
    return (static_cast<std::uint32_t>(m_flags) & static_cast<std::uint32_t>(ReachabilityFlags::Reachable)) !=
           0;
}

ReachabilityFlags Reachability::readFlags() const
{
    if (!g_network_monitor_get_network_available(m_monitor))
        return ReachabilityFlags::None;
    if (g_network_monitor_get_network_metered(m_monitor))
        return ReachabilityFlags::Reachable | ReachabilityFlags::IsWWAN;
    return ReachabilityFlags::Reachable;
}

void Reachability::networkChanged(GNetworkMonitor*, int, void* userData)
{
    // The monitor signals on the context it was made in, which is the main one; the monitor may also fire
    // for route changes that leave reachability as it was, which are not worth a notification.
    static_cast<Reachability*>(userData)->update();
}

void Reachability::update()
{
    MAIN_THREAD_ONLY();
    auto flags = readFlags();
    if (flags == m_flags)
        return;
    m_flags = flags;
    NotificationCenter::defaultCenter().post(
        didChangeNotification, this,
        Dictionary{{"reachable", isReachable()}, {"flags", static_cast<std::int64_t>(flags)}});
}

} // namespace platform
