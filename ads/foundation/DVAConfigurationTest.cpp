/*
 * Tests the priority store and the settings readers built on it. Each configuration test sets
 * values at chosen priorities and then checks three things: which value wins, how many delegate
 * notifications arrive, and what survives archiving and copying. settle() runs before each final
 * count so that a late notification would be seen. The settings test checks that call-site
 * defaults apply when a key is missing or holds a value that is not a positive number.
 */
#include "ads/foundation/DVAConfiguration.h"

#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "platform/runloop/TestSupport.h"

#include <atomic>
#include <gtest/gtest.h>

namespace ads {
namespace {

// The counter is atomic because the configuration calls the delegate on a global queue while the
// test thread reads the count.
class CountingDelegate : public DVAConfigurationDelegate {
public:
    void configurationDidUpdate(DVAConfiguration&) override { ++m_updates; }
    std::atomic<int> m_updates{0};
};

// Writes are asynchronous; a read on the lock queue waits for them, and the delegate's global-queue
// call follows each visible change.
void settle(DVAConfiguration& configuration)
{
    (void)configuration.objectForKeyedSubscript("");
    // The lookup of an empty key is used only for its synchronous trip through the lock queue, and
    // its result is thrown away. An empty block is then run synchronously on the global queue
    // before returning.
    platform::DispatchQueue::global().sync([] {});
}

// Traced: "publisher"@999 is change 1 and "server"@500 loses. "again"@999 replaces at equal
// priority (change 2). "again"@2000 is the same value, so it changes nothing and records no
// priority, which is why "lower"@1000 then wins (change 3). Null@1000 is change 4, and because
// 1000 is recorded, "late"@999 loses. That makes exactly four notifications.
TEST(DVAConfigurationTest, HigherPrioritiesWinAndEqualOnesReplace)
{
    auto configuration = DVAConfiguration::create();
    auto delegate = std::make_shared<CountingDelegate>();
    configuration->setDelegate(delegate);

    configuration->setObjectForKeyPriority("publisher", "app_id", 999);
    configuration->setObjectForKeyPriority("server", "app_id", 500);
    EXPECT_EQ(configuration->objectForKeyedSubscript("app_id"), platform::Value("publisher"));
    configuration->setObjectForKeyPriority("again", "app_id", 999);
    EXPECT_EQ(configuration->objectForKeyedSubscript("app_id"), platform::Value("again"));
    // The same value changes nothing, even at a higher priority.
    configuration->setObjectForKeyPriority("again", "app_id", 2000);
    configuration->setObjectForKeyPriority("lower", "app_id", 1000);
    EXPECT_EQ(configuration->objectForKeyedSubscript("app_id"), platform::Value("lower"));
    // Null removes the value and records the priority.
    configuration->setObjectForKeyPriority(platform::Value(), "app_id", 1000);
    EXPECT_FALSE(configuration->objectForKeyedSubscript("app_id"));
    configuration->setObjectForKeyPriority("late", "app_id", 999);
    EXPECT_FALSE(configuration->objectForKeyedSubscript("app_id"));

    // Waiting for four notifications and then re-checking after settle() shows that no fifth
    // arrives late.
    ASSERT_TRUE(platform::spinUntil([&] { return delegate->m_updates.load() == 4; }));
    settle(*configuration);
    EXPECT_EQ(delegate->m_updates.load(), 4);
}

// Only the first set and the dictionary that added "b" and "c" change anything, so the count is
// two. The repeated "a"@500 loses to "fixed"@999 and sends nothing.
TEST(DVAConfigurationTest, DictionaryOfEntriesNotifiesOnceWhenAnyChanged)
{
    auto configuration = DVAConfiguration::create();
    auto delegate = std::make_shared<CountingDelegate>();
    configuration->setDelegate(delegate);
    configuration->setObjectForKeyPriority("fixed", "a", 999);
    configuration->addEntriesFromDictionaryPriority({{"a", "server"}, {"b", 1}, {"c", 2}}, 500);
    EXPECT_EQ(configuration->objectForKeyedSubscript("a"), platform::Value("fixed"));
    EXPECT_EQ(configuration->objectForKeyedSubscript("c"), platform::Value(2));
    configuration->addEntriesFromDictionaryPriority({{"a", "server"}}, 500);
    ASSERT_TRUE(platform::spinUntil([&] { return delegate->m_updates.load() == 2; }));
    settle(*configuration);
    EXPECT_EQ(delegate->m_updates.load(), 2);
    // Dropping the test's only strong reference leaves the configuration holding an expired weak
    // pointer. The later write must then complete with no delegate to call.
    delegate.reset();
    configuration->setObjectForKeyPriority("x", "d", 1);
    settle(*configuration);
    EXPECT_FALSE(configuration->delegate());
}

// Priorities travel with the values. After decoding and after copying, a write at 100 still loses
// to the server's 500, while 999 beats it.
TEST(DVAConfigurationTest, ArchivesAndCopiesWithPriorities)
{
    auto configuration = DVAConfiguration::create();
    configuration->setDelegate(std::make_shared<CountingDelegate>());
    configuration->addEntriesFromDictionaryPriority({{"app_id", "server"}, {"stale", 60}}, 500);
    platform::KeyedArchiver archiver;
    configuration->encodeWithCoder(archiver);
    auto data = archiver.archivedData();
    ASSERT_FALSE(data.isError());

    auto decoded = DVAConfiguration::initWithCoder(*platform::KeyedUnarchiver::create(*data));
    ASSERT_FALSE(decoded.isError());
    (*decoded)->setObjectForKeyPriority("lower", "app_id", 100);
    (*decoded)->setObjectForKeyPriority("publisher", "stale", 999);
    EXPECT_EQ((*decoded)->objectForKeyedSubscript("app_id"), platform::Value("server"));
    EXPECT_EQ((*decoded)->objectForKeyedSubscript("stale"), platform::Value("publisher"));

    auto copied = configuration->copy();
    EXPECT_FALSE(copied->delegate());
    copied->setObjectForKeyPriority("lower", "app_id", 100);
    EXPECT_EQ(copied->objectForKeyedSubscript("app_id"), platform::Value("server"));
}

TEST(DVAConfigurationTest, DecodesStrictly)
{
    // The lambda writes arbitrary values under both archive keys, so malformed archives can be
    // built directly.
    auto decode = [](platform::Value parameters, platform::Value priorities) {
        platform::KeyedArchiver archiver;
        archiver.encode("parameters", parameters);
        archiver.encode("priorities", priorities);
        return DVAConfiguration::initWithCoder(*platform::KeyedUnarchiver::create(*archiver.archivedData()));
    };
    // These three archives fail for different reasons: parameters that are not a dictionary,
    // priorities that are an array, and a priority that is a string.
    EXPECT_TRUE(decode("not a dictionary", platform::Dictionary{}).isError());
    EXPECT_TRUE(decode(platform::Dictionary{}, platform::Array{}).isError());
    EXPECT_TRUE(decode(platform::Dictionary{{"a", 1}}, platform::Dictionary{{"a", "high"}}).isError());
    // Key "b" has a value but no priority, so decoding drops it while "a" survives with its value.
    auto dropped = decode(platform::Dictionary{{"a", 1}, {"b", 2}}, platform::Dictionary{{"a", 500}});
    ASSERT_FALSE(dropped.isError());
    EXPECT_EQ((*dropped)->objectForKeyedSubscript("a"), platform::Value(1));
    EXPECT_FALSE((*dropped)->objectForKeyedSubscript("b"));
}

// A missing key falls back to the default given at the call site. A stored number is written to
// user defaults under a prefixed path and then read back.
TEST(DVASettingsTest, ReadsWithCallSiteDefaultsAndClampsServerNumbers)
{
    DVAScopedSettings settings;
    EXPECT_EQ(DVASettingsDouble("traversal_interval", 10.0), 10.0);
    EXPECT_TRUE(DVASettingsBool("missing", true));
    DVASetSettingsObject("traversal_interval", 2.5);
    EXPECT_EQ(settings.userDefaults().doubleForKey("/doruva/ads/traversal_interval"), 2.5);
    EXPECT_EQ(DVASettingsDouble("traversal_interval", 10.0), 2.5);
    // The positive readers treat zero, a negative number, a string and an array all as unusable
    // and return the call-site default of 60.
    for (auto bad : {platform::Value(0), platform::Value(-3), platform::Value("x"),
                     platform::Value(platform::Array{})}) {
        DVASetSettingsObject("ping_interval", bad);
        EXPECT_EQ(DVASettingsPositiveDouble("ping_interval", 60), 60) << bad.description();
        EXPECT_EQ(DVASettingsPositiveInteger("ping_interval", 60), 60) << bad.description();
    }
    // After removal the raw object read reports nothing at all, not a default.
    DVARemoveSettingsObject("traversal_interval");
    EXPECT_FALSE(DVASettingsObject("traversal_interval"));
}

} // namespace
} // namespace ads
