#include "platform/net/NetworkStackWarmUp.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

namespace platform {

// A process that never warmed up has nothing to wait for; one that did waits until the monitor is made,
// and GIO then hands out that monitor.
TEST(NetworkStackWarmUpTest, WaitingForTheMonitorEndsWithoutAWarmUpAndOnceTheWarmUpHasMadeIt)
{
    waitForWarmedUpNetworkMonitor();
    warmUpNetworkStackInBackground();
    waitForWarmedUpNetworkMonitor();
    EXPECT_TRUE(G_IS_NETWORK_MONITOR(g_network_monitor_get_default()));
}

} // namespace platform
