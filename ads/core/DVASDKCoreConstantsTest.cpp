#include "ads/core/DVASDKCoreConstants.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAFiles.h"
#include "ads/foundation/DVASettings.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ScopedEnvironmentForTesting.h"
#include "platform/runloop/TestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace ads {
namespace {

class DVASDKCoreConstantsTest : public testing::Test {
protected:
    DVASDKCoreConstantsTest()
        : m_root(std::filesystem::temp_directory_path() / ("dva-constants-" + std::to_string(::getpid()))),
          m_environment({{"XDG_CACHE_HOME", (m_root / "cache").string()}})
    {
        DVASetUserDefaultsForTesting(&m_userDefaults);
    }
    ~DVASDKCoreConstantsTest() override
    {
        platform::drainMainLoop();
        m_application.reset();
        DVASetUserDefaultsForTesting(nullptr);
        std::filesystem::remove_all(m_root);
    }

    std::filesystem::path m_root;
    platform::ScopedEnvironment m_environment;
    platform::UserDefaults m_userDefaults{std::filesystem::path()};
    std::shared_ptr<DVAApplication> m_application = DVAApplication::create();
};

TEST_F(DVASDKCoreConstantsTest, CopiesKnownConstantsThatArePresentAndNotEmpty)
{
    DVASetSettingsObject("csi_reporting_url", "https://kept.example/csi");
    DVASetSettingsObject("ping_interval", "45");
    DVAStoreSDKCoreConstants(
        {
            {"foreground_ping_enabled", "1"},
            {"foreground_ping_url", "https://ads.example/fp?ts=@ts@"},
            {"ping_interval", ""},
            {"dvas:app_settings_stale_time", "600"},
        },
        *m_application);
    EXPECT_EQ(DVASettingsObject("foreground_ping_enabled"), platform::Value("1"));
    EXPECT_TRUE(DVASettingsBool("foreground_ping_enabled", false));
    EXPECT_EQ(DVASettingsObject("foreground_ping_url"), platform::Value("https://ads.example/fp?ts=@ts@"));
    EXPECT_EQ(DVASettingsPositiveDouble("dvas:app_settings_stale_time", 7200), 600);
    // Absent or empty: the stored value stays.
    EXPECT_EQ(DVASettingsObject("csi_reporting_url"), platform::Value("https://kept.example/csi"));
    EXPECT_EQ(DVASettingsObject("ping_interval"), platform::Value("45"));
    EXPECT_EQ(DVASDKCorePlainConstantNames().size(), 137u);
}

TEST_F(DVASDKCoreConstantsTest, AConstantNamedLikeTheSDKsOwnStateIsNotWritten)
{
    DVASetSettingsObject("retry_group_keys", platform::Array{"doruva_fp"});
    DVAStoreSDKCoreConstants(
        {
            {"retry_group_keys", "overwritten"},
            {"DVAApplicationConfiguration", "overwritten"},
            {"sdk_core_state", "overwritten"},
        },
        *m_application);
    EXPECT_EQ(DVASettingsObject("retry_group_keys"), platform::Value(platform::Array{"doruva_fp"}));
    EXPECT_FALSE(DVASettingsObject("DVAApplicationConfiguration"));
    EXPECT_FALSE(DVASettingsObject("sdk_core_state"));
}

TEST_F(DVASDKCoreConstantsTest, SessionTimeoutIsKeptInSecondsUnderItsUnprefixedKey)
{
    struct Case {
        const char* delivered;
        std::optional<double> stored;
    };
    const Case cases[] = {{"30000", 30.0}, {"0", std::nullopt}, {"-5", std::nullopt}, {"soon", std::nullopt}};
    for (const auto& testCase : cases) {
        m_userDefaults.removeObjectForKey(kDVASessionTimeoutKey);
        DVAStoreSDKCoreConstants({{kDVASessionTimeoutKey, testCase.delivered}}, *m_application);
        auto stored = m_userDefaults.objectForKey(kDVASessionTimeoutKey);
        EXPECT_EQ(stored ? std::optional<double>(stored->doubleValue()) : std::nullopt, testCase.stored)
            << testCase.delivered;
        EXPECT_FALSE(DVASettingsObject(kDVASessionTimeoutKey)) << testCase.delivered;
    }
}

TEST_F(DVASDKCoreConstantsTest, AutoInitFollowsEachDeliveryAndTheUpdateIsAnnounced)
{
    int announcements = 0;
    auto observer = platform::NotificationCenter::defaultCenter().addObserver(
        kDVASDKCoreDidUpdateConstantsNotification, nullptr,
        [&](const platform::Notification&) { ++announcements; });
    DVAStoreSDKCoreConstants({{"auto_init", "1"}}, *m_application);
    EXPECT_TRUE(DVABoolCacheValue("auto_init"));
    DVAStoreSDKCoreConstants({}, *m_application);
    EXPECT_FALSE(DVABoolCacheValue("auto_init"));
    platform::drainMainLoop();
    EXPECT_EQ(announcements, 2);
}

} // namespace
} // namespace ads
