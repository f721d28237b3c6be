#include "platform/net/NetworkStackWarmUp.h"

#include "platform/dispatch/WarmUp.h"
#include "platform/foundation/Mutex.h"
#include "platform/net/NetworkEngine.h"
#include "platform/net/NetworkThread.h"

#include <gio/gio.h>

#include <atomic>
#include <mutex>

namespace platform {

namespace {

std::atomic<bool> s_networkStackWarmedUp{false};

// Whether the warm-up has made the network monitor. Never destroyed: the warm-up may finish while the
// process exits.
struct MonitorReadiness {
    Mutex mutex;
    ConditionVariable made;
    bool isMade GUARDED_BY(mutex) = false;
};

MonitorReadiness& monitorReadiness()
{
    static auto* s_readiness = new MonitorReadiness;
    return *s_readiness;
}

} // namespace

void warmUpNetworkStackInBackground()
{
    s_networkStackWarmedUp.store(true);
    static std::once_flag started;
    // In the order the first request needs them. The monitor signals on the main context all the same: the
    // warm-up thread has no context of its own.
    std::call_once(started, [] {
        startWarmUp([] {
            // The thread every request runs on, which the first request would start on the main thread.
            (void)NetworkThread::shared();
            (void)g_network_monitor_get_default();
            auto& readiness = monitorReadiness();
            {
                MutexLocker lock(readiness.mutex);
                readiness.isMade = true;
            }
            readiness.made.notifyAll();
            (void)g_proxy_resolver_get_default();
            // A first request also sets up the classes of its cancellable and of the socket connection
            // it opens.
            g_type_class_unref(g_type_class_ref(G_TYPE_CANCELLABLE));
            g_object_unref(g_socket_client_new());
            g_type_class_unref(g_type_class_ref(G_TYPE_TCP_CONNECTION));
        });
    });
}

void waitForWarmedUpNetworkMonitor()
{
    if (!s_networkStackWarmedUp.load())
        return;
    auto& readiness = monitorReadiness();
    MutexLocker lock(readiness.mutex);
    while (!readiness.isMade)
        readiness.made.wait(readiness.mutex);
}

void warmUpTlsInBackground()
{
    if (!s_networkStackWarmedUp.load())
        return;
    static std::once_flag started;
    std::call_once(started, [] {
        startWarmUp([] {
            // libsoup, and the class of the message a first request makes.
            if (auto soup = loadNetworkEngine(); !soup.isError())
                g_object_unref(soup.value()->soup_message_new("GET", "http://127.0.0.1/"));
            // The backend keeps the database; this reference is ours.
            if (GTlsDatabase* database = g_tls_backend_get_default_database(g_tls_backend_get_default()))
                g_object_unref(database);
        });
    });
}

} // namespace platform
