#include "platform/net/Reachability.h"

#include "platform/foundation/NotificationCenter.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

// A network monitor the test controls: GIO's real one reports whatever the machine has.
struct TestNetworkMonitor {
    GObject parent;
    gboolean available;
    gboolean metered;
};
struct TestNetworkMonitorClass {
    GObjectClass parentClass;
};

namespace {

enum { PropertyAvailable = 1, PropertyMetered, PropertyConnectivity };

void testNetworkMonitorInitInterface(GNetworkMonitorInterface*) {}

gboolean testNetworkMonitorInitable(GInitable*, GCancellable*, GError**)
{
    return TRUE;
}

void testNetworkMonitorInitInitable(GInitableIface* interface)
{
    interface->init = testNetworkMonitorInitable;
}

} // namespace

G_DEFINE_TYPE_WITH_CODE(TestNetworkMonitor, test_network_monitor, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(G_TYPE_INITABLE, testNetworkMonitorInitInitable)
                            G_IMPLEMENT_INTERFACE(G_TYPE_NETWORK_MONITOR, testNetworkMonitorInitInterface))

static void test_network_monitor_get_property(GObject* object, guint property, GValue* value, GParamSpec*)
{
    auto* monitor = reinterpret_cast<TestNetworkMonitor*>(object);
    if (property == PropertyAvailable)
        g_value_set_boolean(value, monitor->available);
    else if (property == PropertyMetered)
        g_value_set_boolean(value, monitor->metered);
    else
        g_value_set_enum(value,
                         monitor->available ? G_NETWORK_CONNECTIVITY_FULL : G_NETWORK_CONNECTIVITY_LOCAL);
}

static void test_network_monitor_class_init(TestNetworkMonitorClass* klass)
{
    auto* objectClass = G_OBJECT_CLASS(klass);
    objectClass->get_property = test_network_monitor_get_property;
    g_object_class_override_property(objectClass, PropertyAvailable, "network-available");
    g_object_class_override_property(objectClass, PropertyMetered, "network-metered");
    g_object_class_override_property(objectClass, PropertyConnectivity, "connectivity");
}

static void test_network_monitor_init(TestNetworkMonitor* monitor)
{
    monitor->available = TRUE;
    monitor->metered = FALSE;
}

namespace platform {
namespace {

class ReachabilityTest : public testing::Test {
protected:
    ReachabilityTest()
        : m_monitor(static_cast<TestNetworkMonitor*>(g_object_new(test_network_monitor_get_type(), nullptr)))
    {
    }
    ~ReachabilityTest() override { g_object_unref(m_monitor); }

    GNetworkMonitor* monitor() { return G_NETWORK_MONITOR(m_monitor); }

    void change(bool available, bool metered)
    {
        m_monitor->available = available;
        m_monitor->metered = metered;
        g_signal_emit_by_name(m_monitor, "network-changed", static_cast<gboolean>(available));
    }

    TestNetworkMonitor* m_monitor;
};

TEST_F(ReachabilityTest, PostsOnlyRealChangesWithTheNewState)
{
    Reachability reachability(monitor());
    EXPECT_TRUE(reachability.isReachable());
    EXPECT_EQ(reachability.flags(), ReachabilityFlags::Reachable);

    std::vector<Notification> posted;
    auto token = NotificationCenter::defaultCenter().addObserver(
        Reachability::didChangeNotification, &reachability,
        [&](const Notification& notification) { posted.push_back(notification); });

    change(true, false); // A route change that leaves the network reachable is no news.
    EXPECT_TRUE(posted.empty());

    change(false, false);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_FALSE(reachability.isReachable());
    EXPECT_FALSE(posted[0].userInfo.valueForKey("reachable").boolValue());
    EXPECT_EQ(posted[0].userInfo.valueForKey("flags").integerValue(), 0);

    change(true, true);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_TRUE(posted[1].userInfo.valueForKey("reachable").boolValue());
    EXPECT_EQ(posted[1].userInfo.valueForKey("flags").integerValue(), 0x2 | 0x40000);
}

TEST_F(ReachabilityTest, StopsListeningWhenDestroyed)
{
    int posts = 0;
    {
        Reachability reachability(monitor());
        auto token = NotificationCenter::defaultCenter().addObserver(
            Reachability::didChangeNotification, nullptr, [&](const Notification&) { ++posts; });
        change(false, false);
    }
    auto token = NotificationCenter::defaultCenter().addObserver(Reachability::didChangeNotification, nullptr,
                                                                 [&](const Notification&) { ++posts; });
    change(true, false);
    EXPECT_EQ(posts, 1);
}

} // namespace
} // namespace platform
