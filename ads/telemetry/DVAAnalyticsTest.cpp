/*
 * Tests the analytics bridge and its helpers against DVARecordingAnalyticsLibrary, which records
 * each event and exposure. Without that library the switch alone gives no bridge. The expectations
 * rely on its identifiers "1:app", "instance-7" and "aeid-1". Settings are changed under the
 * fixture's DVAScopedSettings, and the fixture resets the shared bridge after each test. As a
 * result, a bridge built or refused in one test is not reused by the next.
 */
#include "ads/telemetry/DVAAnalytics.h"

#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "ads/telemetry/DVAAnalyticsTestSupport.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/ValuesForTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace ads {
namespace {

using platform::values_for_testing::url;

// URLs are compared by their absolute text, which is also what the rewriter merges on.
std::vector<std::string> strings(const std::vector<platform::URL>& urls)
{
    std::vector<std::string> texts;
    for (const auto& url : urls)
        texts.push_back(url.absoluteString());
    return texts;
}

class DVAAnalyticsTest : public testing::Test {
protected:
    ~DVAAnalyticsTest() override { DVAAnalytics::resetForTesting(); }

    DVAScopedSettings m_settings;
};

TEST_F(DVAAnalyticsTest, WithTheSwitchOffThereIsNoBridgeAndEverythingPassesUnchanged)
{
    // With the switch off, a present library and macro mode change nothing. No request parameters
    // are added, the macro ping passes unchanged with its duplicate merged, and no event is
    // logged.
    DVARecordingAnalyticsLibrary library;
    DVASetSettingsObject("dvas:sai:enabled", false);
    DVASetSettingsObject("dvas:sai:using_macro:enabled", true);

    EXPECT_EQ(DVAAnalytics::sharedInstance(), nullptr);
    platform::Dictionary parameters;
    DVAAddAnalyticsRequestParameters(parameters);
    EXPECT_TRUE(parameters.isEmpty());
    auto ping = url("https://ads.example/ping?fbs_aeid=%5Bgw_fbsaeid%5D");
    EXPECT_EQ(strings(DVAAnalyticsRewritePingURL({ping, ping}, "_ai")),
              std::vector<std::string>{ping.absoluteString()});
    EXPECT_TRUE(library.record().events.empty());
}

TEST_F(DVAAnalyticsTest, WithoutTheLibraryTheSwitchAloneMakesNoBridge)
{
    DVASetSettingsObject("dvas:sai:enabled", true);
    EXPECT_EQ(DVAAnalytics::sharedInstance(), nullptr);
}

TEST_F(DVAAnalyticsTest, WithoutAnExposureReporterEventsAreLoggedAndExposureCallsDoNothing)
{
    // Reporters::None leaves out the reporters, but the bridge is still made because only the
    // identifiers and analytics classes are required.
    DVARecordingAnalyticsLibrary library(DVARecordingAnalyticsLibrary::Reporters::None);
    auto* bridge = DVAAnalytics::sharedInstance();
    ASSERT_NE(bridge, nullptr);

    bridge->beginAdUnitExposure("unit");
    bridge->endAdUnitExposure("unit");
    bridge->logEventWithNameAdEventIDParameters("_ai", "aeid-1", std::nullopt);

    EXPECT_TRUE(library.record().exposures.empty());
    ASSERT_EQ(library.record().events.size(), 1u);
    EXPECT_EQ(library.record().events[0].origin, "am");
}

TEST_F(DVAAnalyticsTest, RequestsCarryTheAppsAnalyticsIdentifiers)
{
    DVARecordingAnalyticsLibrary library;
    platform::Dictionary parameters;
    DVAAddAnalyticsRequestParameters(parameters);
    EXPECT_EQ(parameters, (platform::Dictionary{
                              {"gmp_app_id", "1:app"}, {"fbs_aiid", "instance-7"}, {"fbs_aeid", "aeid-1"}}));

    // The bridge asks the library for the id at each call, so clearing it in the record drops
    // "fbs_aeid" from the next request.
    library.record().adEventID.reset();
    platform::Dictionary withoutEventID;
    DVAAddAnalyticsRequestParameters(withoutEventID);
    EXPECT_EQ(withoutEventID.get("fbs_aeid"), nullptr);
}

TEST_F(DVAAnalyticsTest, EventsCarryTheAdEventIDAndClicksAreMarked)
{
    DVARecordingAnalyticsLibrary library;
    auto* bridge = DVAAnalytics::sharedInstance();
    ASSERT_NE(bridge, nullptr);
    struct Case {
        const char* name;
        std::optional<std::string> adEventID;
        std::optional<platform::Dictionary> parameters;
        std::optional<platform::Dictionary> logged;
    };
    // One case per branch: a click gets "_r"; given parameters are kept and "_aeid" is added;
    // empty parameters without an id still log; neither an id nor parameters logs nothing. "_ar"
    // is neither a click nor an impression.
    const Case cases[] = {
        {"_ac", "e1", std::nullopt, platform::Dictionary{{"_aeid", "e1"}, {"_r", 1}}},
        {"_ai", "e2", platform::Dictionary{{"k", "v"}}, platform::Dictionary{{"k", "v"}, {"_aeid", "e2"}}},
        {"_ar", std::nullopt, platform::Dictionary{}, platform::Dictionary{}},
        {"_ai", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        library.record().events.clear();
        bridge->logEventWithNameAdEventIDParameters(c.name, c.adEventID, c.parameters);
        if (!c.logged) {
            EXPECT_TRUE(library.record().events.empty());
            continue;
        }
        ASSERT_EQ(library.record().events.size(), 1u);
        EXPECT_EQ(library.record().events[0].name, c.name);
        EXPECT_EQ(library.record().events[0].parameters, *c.logged);
    }
}

TEST_F(DVAAnalyticsTest, MacroModeFillsTheAdEventIDWhereThePingAsksForIt)
{
    DVARecordingAnalyticsLibrary library;
    DVASetSettingsObject("dvas:sai:using_macro:enabled", true);
    struct Case {
        const char* ping;
        const char* rewritten;
        size_t events;
    };
    // Only the first ping has "fbs_aeid" set to the macro. A macro under another name, and
    // "fbs_aeid" with another value, both pass unchanged and log nothing.
    const Case cases[] = {
        {"https://ads.example/c?fbs_aeid=%5Bgw_fbsaeid%5D&x=1", "https://ads.example/c?fbs_aeid=aeid-1&x=1",
         1},
        {"https://ads.example/c?x=%5Bgw_fbsaeid%5D", "https://ads.example/c?x=%5Bgw_fbsaeid%5D", 0},
        {"https://ads.example/c?fbs_aeid=other", "https://ads.example/c?fbs_aeid=other", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ping);
        library.record().events.clear();
        EXPECT_EQ(strings(DVAAnalyticsRewritePingURL({url(c.ping)}, "_ac")),
                  std::vector<std::string>{c.rewritten});
        ASSERT_EQ(library.record().events.size(), c.events);
        if (c.events) {
            EXPECT_EQ(library.record().events[0].name, "_ac");
        }
    }
}

TEST_F(DVAAnalyticsTest, SchemaModeAppendsTheAdEventIDToMatchingPingsThatLackIt)
{
    DVARecordingAnalyticsLibrary library;
    // The pattern "/imp\\b" is expected to match the upper-case path "/IMP" as well.
    DVASetSettingsObject("dvas:sai:impression_ping_schema", platform::Array{"/imp\\b"});
    auto matching = url("https://ads.example/IMP?a=1");
    auto alreadyTagged = url("https://ads.example/imp?fbs_aeid=old");
    auto other = url("https://ads.example/view");

    // alreadyTagged matches the pattern but keeps its "fbs_aeid", and the two copies of other
    // merge into one. Three URLs come back, and only matching is logged.
    auto rewritten = strings(DVAAnalyticsRewritePingURL({matching, alreadyTagged, other, other}, "_ai"));

    // Sorted so the expectation does not depend on the order in which the rewriter returns the
    // URLs.
    std::sort(rewritten.begin(), rewritten.end());
    EXPECT_EQ(rewritten,
              (std::vector<std::string>{"https://ads.example/IMP?a=1&fbs_aeid=aeid-1",
                                        "https://ads.example/imp?fbs_aeid=old", "https://ads.example/view"}));
    ASSERT_EQ(library.record().events.size(), 1u);
    EXPECT_EQ(library.record().events[0].parameters, (platform::Dictionary{{"_aeid", "aeid-1"}}));
    // Clicks follow their own schema, which is unset here.
    library.record().events.clear();
    EXPECT_EQ(strings(DVAAnalyticsRewritePingURL({matching}, "_ac")),
              std::vector<std::string>{matching.absoluteString()});
    EXPECT_TRUE(library.record().events.empty());
}

TEST_F(DVAAnalyticsTest, URLStringsThatMakeNoURLAreDropped)
{
    DVARecordingAnalyticsLibrary library;
    // An empty input gives nothing rather than an empty list. A string that makes no URL is
    // dropped while the others are still rewritten.
    EXPECT_EQ(DVAAnalyticsRewritePingURLStrings({}, "_ai"), std::nullopt);
    EXPECT_EQ(DVAAnalyticsRewritePingURLStrings({"https://ads.example/a", "no url at all"}, "_ai"),
              std::vector<std::string>{"https://ads.example/a"});
}

} // namespace
} // namespace ads
