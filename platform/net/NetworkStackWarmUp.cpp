#include "platform/net/NetworkStackWarmUp.h"

#include "platform/dispatch/WarmUp.h"

#include <gio/gio.h>

#include <mutex>

namespace platform {

void warmUpNetworkStackInBackground()
{
    static std::once_flag started;
    // In the order the first request needs them. The monitor signals on the main context all the same: the
    // warm-up thread has no context of its own.
    std::call_once(started, [] {
        startWarmUp([] {
            (void)g_network_monitor_get_default();
            (void)g_proxy_resolver_get_default();
            // The backend keeps the database; this reference is ours.
            if (GTlsDatabase* database = g_tls_backend_get_default_database(g_tls_backend_get_default()))
                g_object_unref(database);
        });
    });
}

} // namespace platform
