/*
 * Checks that DVAStoreSDKCoreConstants writes each delivered constant where its reader looks for
 * it, and checks the side effects of that call. Each test builds a constants dictionary by hand
 * and stores it against a fresh application. It then reads the results back from the prefixed
 * settings, the raw user defaults, the MRAID interceptor, a registered resource-collection switch,
 * the boolean cache, the update notification or the returned live settings. The fixture points
 * XDG_CACHE_HOME at a per-process temporary directory and removes that directory afterwards.
 */
#include "ads/core/DVASDKCoreConstants.h"

#include "ads/core/DVAMRAIDInterceptor.h"
#include "ads/core/DVAResourceCollectionSwitch.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAFiles.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ScopedEnvironmentForTesting.h"
#include "platform/runloop/TestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace ads {
namespace {

// Members are built in declaration order, so m_root must stay declared before m_environment, whose
// initializer reads it; the application is created last, after the environment and settings scopes
// exist.
class DVASDKCoreConstantsTest : public testing::Test {
protected:
    // The process ID in the directory name keeps test processes running at the same time from
    // sharing one cache directory.
    DVASDKCoreConstantsTest()
        : m_root(std::filesystem::temp_directory_path() / ("dva-constants-" + std::to_string(::getpid()))),
          m_environment({{"XDG_CACHE_HOME", (m_root / "cache").string()}})
    {
    }
    ~DVASDKCoreConstantsTest() override
    {
        // Main-loop work posted by the stores in a test runs here, while the application and its
        // directory still exist.
        platform::drainMainLoop();
        m_application.reset();
        // Removal comes after the application is released, so nothing is left holding the tree
        // while it is deleted.
        std::filesystem::remove_all(m_root);
    }

    std::filesystem::path m_root;
    platform::ScopedEnvironment m_environment;
    DVAScopedSettings m_settings;
    std::shared_ptr<DVAApplication> m_application = DVAApplication::create();
};

// Present constants are copied as text, and the readers parse them: "1" reads as true and "600"
// replaces the reader's default of 7200.
TEST_F(DVASDKCoreConstantsTest, CopiesKnownConstantsThatArePresentAndNotEmpty)
{
    // These seeds show that a constant absent from the delivery leaves the stored value alone.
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
    // "ping_interval" arrived as "", so the earlier "45" survives; empty counts as not delivered.
    EXPECT_EQ(DVASettingsObject("ping_interval"), platform::Value("45"));
    // This pins the number of plain names; adding or removing one means updating 137 here and 155
    // further down.
    EXPECT_EQ(DVASDKCorePlainConstantNames().size(), 137u);
}

// None of these names is in either known list, so a page that sends them cannot replace the retry
// store, the archived configuration or the saved core state.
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

// The constant arrives in milliseconds and is kept in seconds: "30000" becomes 30.0, while zero,
// negative and non-numeric text store nothing.
TEST_F(DVASDKCoreConstantsTest, SessionTimeoutIsKeptInSecondsUnderItsUnprefixedKey)
{
    struct Case {
        const char* delivered;
        std::optional<double> stored;
    };
    const Case cases[] = {{"30000", 30.0}, {"0", std::nullopt}, {"-5", std::nullopt}, {"soon", std::nullopt}};
    for (const auto& testCase : cases) {
        // Each case starts from an empty key, so a value left by the previous case cannot pass for
        // this case's result.
        m_settings.userDefaults().removeObjectForKey(kDVASessionTimeoutKey);
        DVAStoreSDKCoreConstants({{kDVASessionTimeoutKey, testCase.delivered}}, *m_application);
        auto stored = m_settings.userDefaults().objectForKey(kDVASessionTimeoutKey);
        EXPECT_EQ(stored ? std::optional<double>(stored->doubleValue()) : std::nullopt, testCase.stored)
            << testCase.delivered;
        // The timeout lives only under the unprefixed user-defaults key, never under the
        // "/doruva/ads/" settings key.
        EXPECT_FALSE(DVASettingsObject(kDVASessionTimeoutKey)) << testCase.delivered;
    }
}

// Only the exact text "1" turns redirection off; "0", "true" and absence all leave it on.
TEST_F(DVASDKCoreConstantsTest, OnlyADisableOfOneSwitchesTheMRAIDImplementationOff)
{
    auto& interceptor = DVAMRAIDInterceptor::sharedInstance();
    const std::pair<platform::Dictionary, bool> cases[] = {
        {{{"mraid_disable_redirect", "1"}}, false},
        {{{"mraid_disable_redirect", "0"}}, true},
        {{{"mraid_disable_redirect", "true"}}, true},
        {{}, true},
        {{{"mraid_disable_redirect", "1"}, {"mraid_banner_path", "https://elsewhere.example.test/mraid.js"}},
         false},
    };
    for (const auto& [constants, enabled] : cases) {
        SCOPED_TRACE(platform::Value(constants).description());
        DVAStoreSDKCoreConstants(constants, *m_application);
        EXPECT_EQ(interceptor.canRedirect(), enabled);
        // Even when "mraid_banner_path" is delivered, the banner URL stays the shipped default.
        EXPECT_EQ(interceptor.bannerImplementationURLString(),
                  DVAMRAIDInterceptor::defaultImplementationURLString(DVAMRAIDInterceptor::Kind::Banner))
            << "only the shipped implementations are served";
    }
    // The interceptor is a shared instance, so its state is reset to keep later tests independent
    // of this one.
    interceptor.resetForTesting();
}

// The switch is told only when "sb_greedy" is delivered: "0" gives false, an empty delivery gives
// no call, and a boolean true gives true.
TEST_F(DVASDKCoreConstantsTest, AGreedyConstantSetsTheResourceCollectionsOnlyWhenPresent)
{
    // The scoped registrations remove the recording switch when the test ends.
    DVAScopedRegistrations registrations;
    struct RecordingSwitch final : DVAResourceCollectionSwitch {
        void setGreedyCollectionEnabled(bool enabled) override { settings.push_back(enabled); }
        std::vector<bool> settings;
    };
    auto recording = std::make_shared<RecordingSwitch>();
    DVARegisterResourceCollectionSwitch(recording);
    DVAStoreSDKCoreConstants({{"sb_greedy", "0"}}, *m_application);
    DVAStoreSDKCoreConstants({}, *m_application);
    DVAStoreSDKCoreConstants({{"sb_greedy", true}}, *m_application);
    EXPECT_EQ(recording->settings, (std::vector<bool>{false, true}));
}

// "auto_init" is rewritten on every delivery, so a delivery without it sets the persistent boolean
// back to false.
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
    // The loop is drained before counting, so posts delivered on a later turn are counted too; two
    // deliveries give two announcements.
    platform::drainMainLoop();
    EXPECT_EQ(announcements, 2);
}

// Each converted constant as the readers find it: lists split at commas, JSON objects cut down to their
// string entries, decoded JSON, and what an absent or bad constant does to what was stored before.
TEST_F(DVASDKCoreConstantsTest, ConvertedConstantsAreStoredInTheFormTheirReadersExpect)
{
    using platform::Array;
    using platform::Dictionary;
    using platform::Value;
    // Every case first seeds its key with this value, so "kept" (still earlier) can be told apart
    // from "removed" (nullopt).
    const Value earlier("earlier");
    struct Case {
        const char* name;
        Dictionary constants;
        const char* key;
        std::optional<Value> after;
        // The arm the SDK-core web view experiment chose.
        std::optional<std::string> webViewExperimentID{};
    } cases[] = {
        {"a list",
         {{"dvas:interstitial_ad_pool:schema", "ad_unit,format"}},
         "dvas:interstitial_ad_pool:schema",
         Array{"ad_unit", "format"}},
        {"a list keeps empty parts",
         {{"dvas:sai:click_ping_schema", "a,,b"}},
         "dvas:sai:click_ping_schema",
         Array{"a", "", "b"}},
        {"an absent list is removed", {}, "dvas:banner_ad_pool:schema", std::nullopt},
        {"string entries of an object",
         {{"clickthrough_confirm_schemes", R"({"tel":"1","n":2})"}},
         "clickthrough_confirm_schemes",
         Dictionary{{"tel", "1"}}},
        {"an object without strings keeps what was stored",
         {{"clickthrough_confirm_schemes", R"({"n":2})"}},
         "clickthrough_confirm_schemes",
         earlier},
        {"an object that is not JSON keeps what was stored",
         {{"banner_wv_config", "{wv_class"}},
         "banner_wv_config",
         earlier},
        {"a web view configuration",
         {{"sdk_core_wv_config", R"({"wv_class":"wk"})"}},
         "sdk_core_wv_config",
         Dictionary{{"wv_class", "wk"}}},
        {"decoded JSON",
         {{"dvas:logbook_config", R"({"levels":[1,2]})"}},
         "dvas:logbook_config",
         Dictionary{{"levels", Array{1, 2}}}},
        {"bad JSON keeps what was stored",
         {{"dvas:logbook_config", "{levels"}},
         "dvas:logbook_config",
         earlier},
        {"an absent event-log configuration is removed", {}, "dvas:logbook_config", std::nullopt},
        {"the experiment IDs as given",
         {{"experiment_id_string", "e1,e2"}, {"a_experiment_id", "x"}},
         "experiment_id_string",
         Value("e1,e2")},
        {"the experiment IDs collected",
         {{"a_experiment_id", "x"}, {"b_experiment_id", "y"}},
         "experiment_id_string",
         Value("x,y")},
        {"no experiment IDs", {}, "experiment_id_string", std::nullopt},
        {"the web view experiment's ID after those collected",
         {{"a_experiment_id", "x"}, {"b_experiment_id", "y"}},
         "experiment_id_string",
         Value("x,y,ctl"),
         "ctl"},
        {"the web view experiment's ID alone", {}, "experiment_id_string", Value("ctl"), "ctl"},
        {"the experiment IDs as given leave the web view experiment's out",
         {{"experiment_id_string", "e1,e2"}},
         "experiment_id_string",
         Value("e1,e2"),
         "ctl"},
        {"a plain constant", {{"wv_class", "wk"}}, "wv_class", Value("wk")},
        {"an empty plain constant keeps what was stored", {{"wv_class", ""}}, "wv_class", earlier},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The seed is written through the same settings path that the store uses, under the
        // prefixed key.
        DVASetSettingsObject(testCase.key, earlier);
        // The web view experiment's ID is appended after the collected IDs, or stands alone; a
        // delivered "experiment_id_string" wins and leaves it out.
        DVAStoreSDKCoreConstants(testCase.constants, *m_application, testCase.webViewExperimentID);
        EXPECT_EQ(DVASettingsObject(testCase.key), testCase.after);
    }
    // Together with the 137 plain names, this leaves 155 − 137 = 18 converted names.
    EXPECT_EQ(DVASDKCoreSpecialConstantNames().size() + DVASDKCorePlainConstantNames().size(), 155u);
}

// The name-space pair is the only write under a key the page chooses part of; a prefix that could
// name another key family is refused.
TEST_F(DVASDKCoreConstantsTest, TheNameSpacedPairIsWrittenOnlyUnderASafePrefix)
{
    // The non-string 1 in the JSON array is dropped, so a stored list holds only "a.test" and
    // "b.test".
    const platform::Dictionary constants{{"efs", "E"}, {"dns_domain_set", R"(["a.test",1,"b.test"])"}};
    struct Case {
        const char* prefix;
        bool written;
    } cases[] = {
        {"tpc_v1.", true}, {"ns:", true},  {"/doruva/ads/", false},
        {"a b", false},    {"x\n", false}, {"", false},
    };
    // "tpc_v1." and "ns:" use only letters, digits and "_-.:". The "/" in "/doruva/ads/", the
    // space, the newline and the empty prefix are all refused, and nothing is written for them.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.prefix);
        auto withPrefix = constants;
        withPrefix.set("ns_prefix", testCase.prefix);
        DVAStoreSDKCoreConstants(withPrefix, *m_application);
        std::string prefix = testCase.prefix;
        // Keys are read from the raw user defaults as prefix + name, for example "ns:efs", not
        // under the "/doruva/ads/" settings prefix.
        EXPECT_EQ(m_settings.userDefaults().objectForKey(prefix + "efs"),
                  testCase.written ? std::optional(platform::Value("E")) : std::nullopt);
        EXPECT_EQ(m_settings.userDefaults().objectForKey(prefix + "dns_domain_set"),
                  testCase.written ? std::optional(platform::Value(platform::Array{"a.test", "b.test"}))
                                   : std::nullopt);
    }
}

// The text must be a whole positive number, so "5s", "soon", "0" and "-3" all give the 10-second
// default. The sampling interval may come as text or as a number inside the "refresh_intervals"
// JSON.
TEST_F(DVASDKCoreConstantsTest, TheControllersLiveSettingsFallBackWhenTheyAreNotPositiveNumbers)
{
    struct Case {
        const char* name;
        platform::Dictionary constants;
        DVASDKCoreLiveSettings expected;
    } cases[] = {
        {"none", {}, {}},
        {"a time-out", {{"dva:javascript_completion_timeout", "2.5"}}, {.completionTimeout = 2.5}},
        {"a time-out that is not a number", {{"dva:javascript_completion_timeout", "soon"}}, {}},
        {"a time-out with more after it", {{"dva:javascript_completion_timeout", "5s"}}, {}},
        {"no time-out", {{"dva:javascript_completion_timeout", "0"}}, {}},
        {"a negative time-out", {{"dva:javascript_completion_timeout", "-3"}}, {}},
        {"the unload cache size",
         {{"viewability_unload_cache_size", "5"}},
         {.viewabilityUnloadCacheSize = 5}},
        {"no unload cache", {{"viewability_unload_cache_size", "0"}}, {}},
        {"new web views",
         {{"use_new_web_views_for_viewability", "1"}},
         {.useNewWebViewsForViewability = true}},
        {"a sampling interval as text",
         {{"refresh_intervals", R"({"viewability_sampling_interval":"0.5"})"}},
         {.viewabilitySamplingInterval = 0.5}},
        {"a sampling interval as a number",
         {{"refresh_intervals", R"({"viewability_sampling_interval":0.25})"}},
         {.viewabilitySamplingInterval = 0.25}},
        {"a negative sampling interval",
         {{"refresh_intervals", R"({"viewability_sampling_interval":-1})"}},
         {}},
        {"intervals that are not JSON", {{"refresh_intervals", "0.5"}}, {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Only the returned struct is compared here; what the controller does with it is not
        // checked.
        EXPECT_EQ(DVAStoreSDKCoreConstants(testCase.constants, *m_application), testCase.expected);
    }
}

} // namespace
} // namespace ads
