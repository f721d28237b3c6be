/*
 * Feeds JSON mediation responses to DVAMConfig::initWithAppKeyConfigDict and checks the parsed
 * settings, the caps on networks and tracking URLs, the errors, the adapter chosen for each entry
 * and the per-entry fields. Every test runs in a fixture holding scoped settings and five scoped
 * adapter classes, so settings changes and registrations are undone after it. The table-driven
 * tests trace each case by its JSON, so a failure names its input.
 */
#include "ads/mediation/DVAMConfig.h"

#include "ads/core/DVARecordedLog.h"
#include "ads/foundation/DVAJSON.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVAScopedSettings.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

platform::Dictionary dictionaryFromJSON(std::string_view json)
{
    auto decoded = dva_decodedJSONObject(std::string(json));
    EXPECT_FALSE(decoded.isError()) << json;
    // An undecodable string records a failure and yields an empty dictionary, so the test goes on
    // and fails on the missing "ad_networks" instead.
    return decoded.isError() ? platform::Dictionary() : *decoded->asDictionary();
}

std::shared_ptr<DVAMConfig> configFromJSON(std::string_view json)
{
    // Every config here is for the same ad unit, which ResponseLevelValuesAreKept checks.
    auto config = DVAMConfig::initWithAppKeyConfigDict("unit-1", dictionaryFromJSON(json));
    EXPECT_FALSE(config.isError()) << json;
    // Null on error, so callers ASSERT on it before reading fields.
    return config.isError() ? nullptr : config.releaseValue();
}

class DVAMConfigTest : public testing::Test {
protected:
    // Restores the settings store when the test ends, so set() calls do not leak into other tests.
    DVAScopedSettings m_settings;
    // Registered for the duration of each test: a current ad-network adapter, two written against
    // the older interface, a rewarded-video class and a non-adapter class, which the
    // adapter-selection cases below pick from.
    DVAMScopedAdapterClass m_usable{{.name = "UsableAdapter", .adapterVersion = "1.0"}};
    DVAMScopedAdapterClass m_old{{.name = "OldAdapter", .implementsCurrentAPI = false}};
    DVAMScopedAdapterClass m_older{{.name = "OlderAdapter", .implementsCurrentAPI = false}};
    DVAMScopedAdapterClass m_rewarded{
        {.name = "RewardedAdapter", .interface = DVAMAdapterInterface::RewardBasedVideoAdNetworkAdapter}};
    DVAMScopedAdapterClass m_customEvent{
        {.name = "SomeCustomEvent", .interface = DVAMAdapterInterface::Other}};
};

TEST_F(DVAMConfigTest, SettingsReadTheirValuesOrKeepTheirDefaults)
{
    struct Case {
        const char* settings;
        double refreshInterval;
        int64_t bannerAnimationType;
        double adNetworkTimeout;
        int64_t impressionDefinition;
        bool allowPublisherRenderedAttribution;
    };
    // Each case wraps its settings object in a response with an empty network list; the expected
    // values are the fields' defaults unless the case changes them, for example 2500 ms giving 2.5
    // s and "1e999" read as infinity leaving 10 s.
    const Case cases[] = {
        {R"({})", 0, 8, 10.0, 0, false},
        {R"({"refresh": 29999.5})", 29999.5, 8, 10.0, 0, false},
        {R"({"refresh": 30000})", 0, 8, 10.0, 0, false},
        {R"({"refresh": -60})", 0, 8, 10.0, 0, false},
        {R"({"refresh": "45"})", 45, 8, 10.0, 0, false},
        {R"({"refresh": [60]})", 0, 8, 10.0, 0, false},
        {R"({"ad_transition_anim": 0})", 0, 0, 10.0, 0, false},
        {R"({"ad_transition_anim": 8})", 0, 8, 10.0, 0, false},
        {R"({"ad_transition_anim": "3"})", 0, 3, 10.0, 0, false},
        {R"({"ad_transition_anim": 9})", 0, 8, 10.0, 0, false},
        {R"({"ad_transition_anim": -1})", 0, 8, 10.0, 0, false},
        {R"({"ad_network_timeout_millis": 2500})", 0, 8, 2.5, 0, false},
        {R"({"ad_network_timeout_millis": "750"})", 0, 8, 0.75, 0, false},
        {R"({"ad_network_timeout_millis": 0})", 0, 8, 10.0, 0, false},
        {R"({"ad_network_timeout_millis": -500})", 0, 8, 10.0, 0, false},
        {R"({"ad_network_timeout_millis": "1e999"})", 0, 8, 10.0, 0, false},
        {R"({"use_displayed_impression": true})", 0, 8, 10.0, 1, false},
        {R"({"use_displayed_impression": "1"})", 0, 8, 10.0, 1, false},
        {R"({"use_displayed_impression": false})", 0, 8, 10.0, 0, false},
        {R"({"allow_pub_rendered_attribution": "true"})", 0, 8, 10.0, 0, true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.settings);
        auto config =
            configFromJSON(std::string(R"({"ad_networks": [], "settings": )") + testCase.settings + "}");
        ASSERT_TRUE(config);
        EXPECT_EQ(config->refreshInterval(), testCase.refreshInterval);
        EXPECT_EQ(config->bannerAnimationType(), testCase.bannerAnimationType);
        EXPECT_EQ(config->adNetworkTimeout(), testCase.adNetworkTimeout);
        // Both limits come from the same response value, so one expected column serves both.
        EXPECT_EQ(config->finalAdNetworkTimeout(), testCase.adNetworkTimeout);
        EXPECT_EQ(config->impressionDefinition(), testCase.impressionDefinition);
        EXPECT_EQ(config->allowPublisherRenderedAttribution(), testCase.allowPublisherRenderedAttribution);
    }
}

// The user defaults give the time limits when the response does not; unusable ones leave 10 s.
TEST_F(DVAMConfigTest, TimeLimitsDefaultToTheSettings)
{
    // A text number counts, so "6" gives 6 s.
    m_settings.set("default_ad_network_timeout", 4.0);
    m_settings.set("default_final_ad_network_timeout", "6");
    auto config = configFromJSON(R"({"ad_networks": []})");
    EXPECT_EQ(config->adNetworkTimeout(), 4.0);
    EXPECT_EQ(config->finalAdNetworkTimeout(), 6.0);

    // A negative number and a list are both unusable, so both limits fall back to 10 s.
    m_settings.set("default_ad_network_timeout", -1);
    m_settings.set("default_final_ad_network_timeout", platform::Array{});
    config = configFromJSON(R"({"ad_networks": []})");
    EXPECT_EQ(config->adNetworkTimeout(), 10.0);
    EXPECT_EQ(config->finalAdNetworkTimeout(), 10.0);
}

TEST_F(DVAMConfigTest, ResponseLevelValuesAreKept)
{
    // The string and the number in "ad_networks" are skipped, so the two dictionary entries become
    // networks 0 and 1 in their order.
    auto config = configFromJSON(R"({
        "ad_networks": [{"id": "a"}, "not an entry", 7, {"id": "b"}],
        "qdata": "token-1",
        "default_slot_sz": "320x50",
        "default_ad_sz": "300x250",
        "settings": {
            "imp_urls": ["https://a/imp"], "downloaded_imp_urls": ["https://a/dl"],
            "click_urls": ["https://a/clk"], "nofill_urls": "https://a/nofill", "rewards": [{"type": "coins"}]
        }
    })");
    ASSERT_TRUE(config);
    ASSERT_EQ(config->adNetworkConfigs().size(), 2u);
    EXPECT_EQ(config->adNetworkConfigs()[0]->networkID(), "a");
    EXPECT_EQ(config->adNetworkConfigs()[1]->networkID(), "b");
    EXPECT_EQ(config->appKey(), "unit-1");
    EXPECT_EQ(config->qdata(), "token-1");
    EXPECT_EQ(config->defaultSlotSize(), "320x50");
    EXPECT_EQ(config->defaultAdSize(), "300x250");
    EXPECT_EQ(config->impressionURLs(), platform::Array{"https://a/imp"});
    EXPECT_EQ(config->downloadedImpressionURLs(), platform::Array{"https://a/dl"});
    EXPECT_EQ(config->clickURLs(), platform::Array{"https://a/clk"});
    // Not a list: absent.
    EXPECT_FALSE(config->noFillURLs());
    ASSERT_TRUE(config->rewards());
    EXPECT_EQ(config->rewards()->size(), 1u);
}

// "ad_networks" that is no list, and an entry without a usable "id", fail the whole response.
TEST_F(DVAMConfigTest, AResponseWithoutUsableNetworksIsInvalid)
{
    struct Case {
        const char* json;
        const char* description;
    };
    // The first two cases fail on "ad_networks" itself and get the generic text; the rest fail on
    // an entry and get the entry's message, even after a valid first entry.
    const Case cases[] = {
        {R"({})", "Request Error: The mediation response was invalid."},
        {R"({"ad_networks": {"id": "a"}})", "Request Error: The mediation response was invalid."},
        {R"({"ad_networks": [{"id": "a"}, {"adapters": ["UsableAdapter"]}]})",
         "The ZuZid Mediation response was invalid: An ad network config has no network ID."},
        {R"({"ad_networks": [{"id": {}}]})",
         "The ZuZid Mediation response was invalid: An ad network config has an invalid network ID."},
        {R"({"ad_networks": [{"id": null}]})",
         "The ZuZid Mediation response was invalid: An ad network config has an invalid network ID."},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.json);
        auto config = DVAMConfig::initWithAppKeyConfigDict("unit-1", dictionaryFromJSON(testCase.json));
        ASSERT_TRUE(config.isError());
        EXPECT_EQ(config.error().domain(), kDVAErrorDomain);
        EXPECT_EQ(config.error().code(), kDVAErrorMediationDataError);
        EXPECT_EQ(config.error().localizedDescription(), testCase.description);
    }
}

// A response may not make the waterfall or its pings unbounded: later networks and URLs are not read.
TEST_F(DVAMConfigTest, NetworksAndTrackingURLsAreCapped)
{
    platform::Array networks;
    platform::Array urls;
    // Each network's click list is a copy of urls taken before the push, so entry i carries i URLs
    // and the hundredth kept entry, index 99, has 99; the settings list gets all 150.
    for (int index = 0; index < 150; ++index) {
        networks.push_back(platform::Dictionary{{"id", index}, {"clickurl", urls}});
        urls.push_back("https://a.example/" + std::to_string(index));
    }
    auto config = DVAMConfig::initWithAppKeyConfigDict(
        "unit-1", {{"ad_networks", networks}, {"settings", platform::Dictionary{{"click_urls", urls}}}});
    ASSERT_FALSE(config.isError());
    // Only the first 100 entries are read, so the last kept ID is "99".
    ASSERT_EQ(config.value()->adNetworkConfigs().size(), kDVAMMaxAdNetworkConfigs);
    EXPECT_EQ(config.value()->adNetworkConfigs().back()->networkID(), "99");
    EXPECT_EQ(config.value()->adNetworkConfigs().back()->clickURLs()->size(), 99u);
    // The kept settings list ends at the URL of index 99, the hundredth.
    EXPECT_EQ(config.value()->clickURLs()->size(), kDVAMMaxTrackingURLs);
    EXPECT_EQ(config.value()->clickURLs()->back(), platform::Value("https://a.example/99"));
}

TEST_F(DVAMConfigTest, NetworkIDsAreTextOrNumbers)
{
    // A number becomes its text and true becomes "1".
    auto config = configFromJSON(R"({"ad_networks": [{"id": "net-a"}, {"id": 12345}, {"id": true}]})");
    ASSERT_EQ(config->adNetworkConfigs().size(), 3u);
    EXPECT_EQ(config->adNetworkConfigs()[0]->networkID(), "net-a");
    EXPECT_EQ(config->adNetworkConfigs()[1]->networkID(), "12345");
    EXPECT_EQ(config->adNetworkConfigs()[2]->networkID(), "1");
}

// The first registered class of the current adapter interface serves the entry; the reasons a list
// gives none reach the public log, and the entry stays in the waterfall without a class.
TEST_F(DVAMConfigTest, TheAdapterIsTheFirstUsableRegisteredClass)
{
    const std::string noValid = " No valid adapters found for this ad network.";
    struct Case {
        const char* adapters;
        std::optional<std::string> adapterClass;
        std::optional<std::string> message;
        bool adapterListError;
    };
    // Names that are not registered, such as "Missing", are skipped and the first usable one wins,
    // so a rewarded class listed first is chosen. Classes of the older interface, or of interface
    // Other, produce a message; when a usable class follows them it is still chosen, and the
    // message stays without the "No valid adapters" tail. A non-text name like 7 is left out of
    // the missing list. An empty list gives an error with an empty description, which is not
    // logged.
    const Case cases[] = {
        {R"(["Missing", "UsableAdapter"])", "UsableAdapter", std::nullopt, false},
        {R"(["RewardedAdapter", "UsableAdapter"])", "RewardedAdapter", std::nullopt, false},
        {R"(["OldAdapter"])", std::nullopt,
         "Ad network adapter OldAdapter implements an old API. Please update the adapter." + noValid, true},
        {R"(["OldAdapter", "OlderAdapter", "UsableAdapter"])", "UsableAdapter",
         "Ad network adapters (OldAdapter, OlderAdapter) implement an old API. Please update the adapters.",
         true},
        {R"(["SomeCustomEvent"])", std::nullopt,
         "Ad network adapter SomeCustomEvent implements an old API. Please update the adapter." + noValid,
         true},
        {R"(["Missing", 7, "AlsoMissing"])", std::nullopt,
         "Cannot find an ad network adapter with the name(s): Missing,AlsoMissing. Remember to link all "
         "required "
         "ad network adapters and SDKs, and set -ObjC in the 'Other Linker Flags' setting of your build "
         "target.",
         true},
        {R"([])", std::nullopt, std::nullopt, true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.adapters);
        // Captures public log lines for this case only; take() empties it.
        DVARecordedLog log;
        auto config = configFromJSON(std::string(R"({"ad_networks": [{"id": "n", "adapters": )") +
                                     testCase.adapters + "}]}");
        ASSERT_EQ(config->adNetworkConfigs().size(), 1u);
        const auto& network = *config->adNetworkConfigs()[0];
        EXPECT_EQ(network.adapterClassName(), testCase.adapterClass);
        EXPECT_EQ(network.adapterListError().has_value(), testCase.adapterListError);
        if (const auto& error = network.adapterListError()) {
            EXPECT_EQ(error->code(), kDVAErrorMediationAdapterError);
            EXPECT_EQ(error->localizedDescription(), testCase.message.value_or(""));
        }
        auto lines = log.take();
        if (testCase.message)
            EXPECT_EQ(lines, std::vector<std::string>{"<Doruva> " + *testCase.message});
        else
            EXPECT_TRUE(lines.empty());
    }
}

TEST_F(DVAMConfigTest, EntryFieldsAreTakenWhenTheyHaveTheirType)
{
    // The first entry has every field in its type, the second every field in a wrong type, and the
    // third a text allocation ID.
    auto config = configFromJSON(R"({"ad_networks": [
        {"id": "full", "data": {"pubid": "pub-1", "class_name": "X"}, "extras": {"e": 1},
         "allocation_id": 4711, "imp_urls": ["i"], "clickurl": ["c"], "fill_urls": ["f"],
         "video_start_urls": ["s"], "response_type": "banner", "slot_sizes": ["300x250"],
         "ad_network_timeout_millis": 500},
        {"id": "typed-wrong", "data": ["pubid"], "extras": "e", "ad": 3, "allocation_id": [1],
         "imp_urls": {}, "response_type": 6, "ad_network_timeout_millis": -1, "adapters": "UsableAdapter"},
        {"id": "text-allocation", "allocation_id": "alloc-9"}
    ]})");
    ASSERT_EQ(config->adNetworkConfigs().size(), 3u);
    const auto& full = *config->adNetworkConfigs()[0];
    EXPECT_EQ(full.publisherID(), "pub-1");
    EXPECT_EQ(full.credentials()->valueForKey("class_name"), platform::Value("X"));
    EXPECT_EQ(full.extras(), (platform::Dictionary{{"e", 1}}));
    // A numeric allocation ID becomes its text.
    EXPECT_EQ(full.allocationID(), "4711");
    EXPECT_EQ(full.impressionURLs(), platform::Array{"i"});
    EXPECT_EQ(full.clickURLs(), platform::Array{"c"});
    EXPECT_EQ(full.fillURLs(), platform::Array{"f"});
    EXPECT_EQ(full.videoStartURLs(), platform::Array{"s"});
    EXPECT_EQ(full.responseType(), "banner");
    EXPECT_EQ(full.slotSizes(), platform::Array{"300x250"});
    // 500 ms gives 0.5 s.
    EXPECT_EQ(full.timeout(), 0.5);
    // No adapter list was given, so the adapter shows as "(null)" and the data part is the
    // publisher ID.
    EXPECT_EQ(full.description(), "networkID:full adapter:(null) data:pub-1");

    const auto& wrong = *config->adNetworkConfigs()[1];
    EXPECT_FALSE(wrong.credentials());
    EXPECT_FALSE(wrong.extras());
    EXPECT_FALSE(wrong.ad());
    EXPECT_FALSE(wrong.allocationID());
    EXPECT_FALSE(wrong.impressionURLs());
    // A response type that is not text becomes empty rather than absent.
    EXPECT_EQ(wrong.responseType(), "");
    // An adapter name given as a plain string instead of a list yields no adapter list at all.
    EXPECT_FALSE(wrong.adapterList());
    // A negative per-entry timeout gives 0.
    EXPECT_EQ(wrong.timeout(), 0);
    EXPECT_EQ(config->adNetworkConfigs()[2]->allocationID(), "alloc-9");
}

// Without the x-seconds setting the complete URLs reward the user; with it they are the complete URLs.
TEST_F(DVAMConfigTest, VideoCompleteURLsFollowTheXSecondsSetting)
{
    const char* json = R"({"ad_networks": [{"id": "v", "video_reward_urls": ["reward"],
                                             "video_complete_urls": ["complete"]}]})";
    auto config = configFromJSON(json);
    const auto& network = *config->adNetworkConfigs()[0];
    // Without the setting the complete URLs take the place of the reward URLs, and the complete
    // list itself is left absent.
    EXPECT_EQ(network.rewardedUserURLs(), platform::Array{"complete"});
    EXPECT_FALSE(network.videoCompleteURLs());

    // With the setting on, each list keeps its own URLs.
    m_settings.set("dvas:x_seconds_rewarded:enable", true);
    config = configFromJSON(json);
    EXPECT_EQ(config->adNetworkConfigs()[0]->rewardedUserURLs(), platform::Array{"reward"});
    EXPECT_EQ(config->adNetworkConfigs()[0]->videoCompleteURLs(), platform::Array{"complete"});
}

TEST_F(DVAMConfigTest, TheEntryCanDisableTheInlinedAdsClosableArea)
{
    struct Case {
        const char* entry;
        std::optional<platform::Dictionary> ad;
    };
    // A true flag is added to the entry's ad, creating one holding only the flag when there is
    // none; an ad that already has the key keeps its own value; false leaves the ad as given; no
    // flag and no ad gives no ad.
    const Case cases[] = {
        {R"({"id": "n", "disable_closable_area": true})",
         platform::Dictionary{{"disable_closable_area", true}}},
        {R"({"id": "n", "disable_closable_area": true, "ad": {"html": "x"}})",
         platform::Dictionary{{"html", "x"}, {"disable_closable_area", true}}},
        {R"({"id": "n", "disable_closable_area": 1, "ad": {"disable_closable_area": "yes"}})",
         platform::Dictionary{{"disable_closable_area", "yes"}}},
        {R"({"id": "n", "disable_closable_area": false, "ad": {"html": "x"}})",
         platform::Dictionary{{"html", "x"}}},
        {R"({"id": "n"})", std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.entry);
        auto config = configFromJSON(std::string(R"({"ad_networks": [)") + testCase.entry + "]}");
        EXPECT_EQ(config->adNetworkConfigs()[0]->ad(), testCase.ad);
    }
}

} // namespace
} // namespace ads
