/*
 * Tests the rewarded-video mediation waterfall against scripted test adapters. A RecordingHost
 * stands in for the rewarded ad and logs each callback as a string. Two registered test classes,
 * "FirstRewarded" and "SecondRewarded", report through shared records what their instances were
 * asked. The fixture turns a mediation JSON response into an ad, hands it to the waterfall and
 * drains the main loop, so checks see what the waterfall did in reply. The cases cover fill and
 * no-fill pings with per-network statuses, set-up timeouts on a manual clock, the reward choice
 * and its analytics event, early set-up from the app configuration, and custom-event class lookup.
 */
#include "ads/mediation/DVAMRewardBasedVideoAdWaterfall.h"

#include "ads/core/DVARecordedLog.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAConfiguration.h"
#include "ads/loading/DVAAd.h"
#include "ads/loading/DVARequest.h"
#include "ads/mediation/DVAMMediationTestSupport.h"
#include "ads/mediation/DVAMTestRewardedAdapter.h"
#include "ads/telemetry/DVAAnalyticsTestSupport.h"
#include "platform/runloop/ManualClock.h"
#include "platform/ui/ViewController.h"

#include <gtest/gtest.h>

#include <limits>

namespace ads {
namespace {

using namespace std::chrono_literals;

// The rewarded ad as its waterfall meets it: it records what it is told.
class RecordingHost final : public DVARewardBasedVideoAdMediationHost {
public:
    const std::string& adUnitID() const override { return m_adUnitID; }
    const DVARequest* request() const override { return &m_request; }
    const std::optional<std::string>& userIdentifier() const override { return m_userIdentifier; }
    // Every callback becomes one string in `events`, so a test can compare the whole sequence and
    // its order with a single vector.
    void mediationDidReceiveAdFromAdapter(const std::string& name) override
    {
        events.push_back("received " + name);
    }
    void mediationDidFailToLoadWithError(const platform::Error& error) override
    {
        // Formats as "failed <code> <description>", which the tests compare word for word, for
        // example "failed 9 No ad returned from any ad server."
        events.push_back("failed " + std::to_string(error.code()) + " " + error.localizedDescription());
    }
    void mediatedAdDidOpen() override { events.push_back("open"); }
    void mediatedAdDidStartPlaying() override { events.push_back("start"); }
    void mediatedAdDidCompletePlaying() override { events.push_back("complete"); }
    void mediatedAdDidClose() override { events.push_back("close"); }
    void mediatedAdWillLeaveApplication() override { events.push_back("leave"); }
    void mediatedAdDidRewardUserWithReward(const DVAAdReward& reward) override
    {
        // The amount goes through platform::Value's string form, so a whole amount prints without
        // a fraction, as in "reward 'gems' 7" or "reward '' 1".
        events.push_back("reward '" + reward.type + "' " + platform::Value(reward.amount).stringValue());
    }
    void mediatedAdDidChangeAdMetadata(const std::optional<platform::Dictionary>&) override
    {
        events.push_back("metadata");
    }

    // Public so a test can clear it between cases and read it directly.
    std::vector<std::string> events;

private:
    // This id is what the analytics test expects as the "_ai" parameter of the reward event.
    std::string m_adUnitID{"rewarded-unit"};
    DVARequest m_request;
    std::optional<std::string> m_userIdentifier{"user-1"};
};

// Every "{{base}}" is replaced with the test server's base URL; 8 is the length of "{{base}}", and
// each search starts again from the front after a replacement.
std::shared_ptr<DVAAd> mediationAd(std::string json, const std::string& baseURL)
{
    for (std::size_t found = json.find("{{base}}"); found != std::string::npos; found = json.find("{{base}}"))
        json.replace(found, 8, baseURL);
    auto ad = std::make_shared<DVAAd>();
    // The response is marked as a mediation response and carries the JSON as its HTML body, the
    // form processMediationAd is given.
    ad->setResponseType(DVAAdResponseType::Mediation);
    ad->setAdHTML(std::move(json));
    return ad;
}

// Members are built in declaration order: the clock first, then the records before the adapter
// classes that capture them, then the host before the waterfall that holds it. Destruction runs in
// reverse, so the waterfall goes before its host and before the classes are unregistered.
class DVAMRewardBasedVideoAdWaterfallTest : public DVAMMediationTest {
protected:
    void process(const std::string& json)
    {
        m_waterfall.processMediationAd(mediationAd(json, m_server->baseURL()));
        // Work the waterfall posts to the main loop runs here, before the test makes its checks.
        platform::drainMainLoop();
    }

    // Time moves only when a test calls advance(), so timeouts fire exactly when the test chooses.
    platform::ScopedManualClock m_clock;
    std::shared_ptr<DVAMTestRewardedAdapterRecord> m_first{std::make_shared<DVAMTestRewardedAdapterRecord>()};
    std::shared_ptr<DVAMTestRewardedAdapterRecord> m_second{
        std::make_shared<DVAMTestRewardedAdapterRecord>()};
    // The registration lasts as long as the fixture, so each test starts with both classes
    // registered and nothing left over from earlier tests.
    DVAMScopedAdapterClass m_firstClass{DVAMTestRewardedAdapter::adapterClass("FirstRewarded", m_first)};
    DVAMScopedAdapterClass m_secondClass{DVAMTestRewardedAdapter::adapterClass("SecondRewarded", m_second)};
    RecordingHost m_host;
    DVAMRewardBasedVideoAdWaterfall m_waterfall{m_host};
};

// n2 names an adapter class that was never registered. Only n3 carries a fill URL, while the
// no-fill URL sits in the settings. In both URLs, @gw_adnetstatus@ is where the per-network
// statuses appear.
constexpr const char* kThreeNetworks = R"({
    "ad_networks": [
        {"id": "n1", "adapters": ["FirstRewarded"], "allocation_id": "a1"},
        {"id": "n2", "adapters": ["NoSuchAdapter"], "allocation_id": "a2"},
        {"id": "n3", "adapters": ["SecondRewarded"], "allocation_id": "a3",
         "fill_urls": ["{{base}}/sink/fill?st=@gw_adnetstatus@"]}
    ],
    "settings": {"nofill_urls": ["{{base}}/sink/nofill?st=@gw_adnetstatus@"]}
})";

// The first network has no ad, the second names no adapter, the third fills: its fill ping lists the
// three networks' statuses in response order.
TEST_F(DVAMRewardBasedVideoAdWaterfallTest, TheFillPingListsEveryNetworkAskedUpToTheOneThatFilled)
{
    // Only the first record is scripted; the second keeps its default answer, Fill.
    m_first->answer = DVAMTestAdapterAnswer::NoFill;
    process(kThreeNetworks);

    EXPECT_EQ(m_host.events, std::vector<std::string>{"received SecondRewarded"});
    // The first network is set up, asked and fails; n2 has no class to create, so the waterfall
    // goes on to n3.
    EXPECT_EQ(m_first->calls, (std::vector<std::string>{"set up", "request"}));
    EXPECT_EQ(m_second->calls, (std::vector<std::string>{"set up", "request"}));
    // The ping reaches the sink asynchronously, so the test waits for it before reading the query.
    ASSERT_TRUE(waitForSinkHits("/sink/fill", 1));
    const auto status = sinkQueries("/sink/fill").at(0);
    // Each network appears as its allocation id followed by a status: a1 with 1, a2 with 3 and a3
    // with 0. The ordering check below ties them to response order.
    const auto first = status.find("a1.1."), second = status.find("a2.3."), third = status.find("a3.0.");
    EXPECT_TRUE(first != std::string::npos && second != std::string::npos && third != std::string::npos)
        << status;
    EXPECT_TRUE(first < second && second < third) << status;
    EXPECT_EQ(sinkHits("/sink/nofill"), 0u);
}

// With every network failing the waterfall pings the no-fill and fails with code 9.
TEST_F(DVAMRewardBasedVideoAdWaterfallTest, ExhaustionPingsTheNoFillAndFailsWithCode9)
{
    m_first->answer = DVAMTestAdapterAnswer::NoFill;
    m_second->answer = DVAMTestAdapterAnswer::NetworkError;
    process(kThreeNetworks);

    EXPECT_EQ(m_host.events, std::vector<std::string>{"failed 9 No ad returned from any ad server."});
    ASSERT_TRUE(waitForSinkHits("/sink/nofill", 1));
    const auto status = sinkQueries("/sink/nofill").at(0);
    EXPECT_NE(status.find("a1.1."), std::string::npos) << status;
    // a3's network error shows as status 6 in the no-fill ping.
    EXPECT_NE(status.find("a3.6."), std::string::npos) << status;
}

// A network whose adapter is still setting up is asked once the set-up ends; one that never ends times
// out (code 5), its adapter is told to stop loading, and the next network is asked. Two entries of one
// adapter class share its connector, each asked with its own entry.
TEST_F(DVAMRewardBasedVideoAdWaterfallTest, SetUpsThatNeverEndTimeOutAndOneConnectorServesItsClass)
{
    // Both set-ups are left pending, so neither network can be asked until the test ends them.
    m_first->setUp = DVAMTestSetUp::Pending;
    m_second->setUp = DVAMTestSetUp::Pending;
    m_second->answer = DVAMTestAdapterAnswer::NoFill;
    // n1 waits 2000 ms. n2 and n3 use the same adapter class but differ in "pubid".
    process(R"({"ad_networks": [
        {"id": "n1", "adapters": ["FirstRewarded"], "allocation_id": "a1", "ad_network_timeout_millis": 2000},
        {"id": "n2", "adapters": ["SecondRewarded"], "allocation_id": "a2", "data": {"pubid": "p2"}},
        {"id": "n3", "adapters": ["SecondRewarded"], "allocation_id": "a3", "data": {"pubid": "p3"}}]})");
    // n1 is stuck in set-up and n2 has not been reached yet, so only one "set up" is recorded.
    EXPECT_EQ(m_first->calls, std::vector<std::string>{"set up"});

    // Two seconds is exactly n1's 2000 ms timeout.
    m_clock.advance(2s);
    platform::drainMainLoop();
    // The timeout stops n1's load, and the waterfall moves on to n2, whose set-up is now pending
    // in turn.
    EXPECT_EQ(m_first->calls, (std::vector<std::string>{"set up", "stop loading"}));
    EXPECT_EQ(m_second->calls, std::vector<std::string>{"set up"})
        << "the second network waits for its set-up";
    // One connector per adapter class: n1's and n2's, with n3 due to reuse n2's.
    ASSERT_EQ(m_waterfall.connectors().size(), 2u);

    // Ending the one pending set-up lets n2 be asked; n2's no-fill then sends the waterfall to n3,
    // which finds the connector already set up.
    m_second->lastInstance()->finishSetUp(true);
    platform::drainMainLoop();
    // One "set up" followed by two "request"s shows that a single instance served both entries.
    EXPECT_EQ(m_second->calls, (std::vector<std::string>{"set up", "request", "request"}));
    // The shared connector's publisher id follows the last entry it was asked for, n3's "p3".
    EXPECT_EQ(m_waterfall.connectors().at("SecondRewarded")->publisherId(), "p3");
    EXPECT_EQ(m_host.events, std::vector<std::string>{"failed 9 No ad returned from any ad server."});
}

// The shown ad's events reach the rewarded ad; the reward is the response's, else the adapter's, else
// an empty one of 1.
TEST_F(DVAMRewardBasedVideoAdWaterfallTest, TheShownAdsEventsAndTheRewardChoice)
{
    struct Case {
        const char* name;
        const char* rewards;
        std::optional<DVAAdReward> adapterReward;
        const char* expected;
    };
    // A string amount such as "7" is not usable, so the adapter's reward is used instead. With
    // neither reward present, the type is empty and the amount is 1.
    const Case cases[] = {
        {"the response's reward", R"([{"rb_type": "gems", "rb_amount": 7}])", DVAAdReward{"coins", 3},
         "reward 'gems' 7"},
        {"the adapter's reward", "[]", DVAAdReward{"coins", 3}, "reward 'coins' 3"},
        {"an unusable response reward", R"([{"rb_type": "gems", "rb_amount": "7"}])", DVAAdReward{"coins", 3},
         "reward 'coins' 3"},
        {"no reward at all", "[]", std::nullopt, "reward '' 1"},
    };
    platform::ViewController root;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Only the host's events are cleared per case; the adapter's calls build up across all
        // four cases.
        m_host.events.clear();
        process(
            std::string(
                R"({"ad_networks": [{"id": "n1", "adapters": ["FirstRewarded"]}], "settings": {"rewards": )") +
            testCase.rewards + "}}");
        m_waterfall.presentFromRootViewController(root);
        // One call drives the whole life of the shown ad: open, start, complete, reward and close.
        m_first->lastInstance()->playToTheEnd(testCase.adapterReward);
        platform::drainMainLoop();
        EXPECT_EQ(m_host.events, (std::vector<std::string>{"received FirstRewarded", "open", "start",
                                                           "complete", testCase.expected, "close"}));
    }
    // One "present" per case, counted over the calls accumulated across the loop.
    EXPECT_EQ(std::count(m_first->calls.begin(), m_first->calls.end(), "present"), 4);
}

// With the server's switch on, a reward is also the analytics event "_ar", naming the ad unit, the
// reward's type and its whole amount; an amount beyond the largest whole number gives that number. With
// the switch off there is no event.
TEST_F(DVAMRewardBasedVideoAdWaterfallTest, TheRewardIsAnAnalyticsEventWhenTheServerAsksForIt)
{
    DVARecordingAnalyticsLibrary analytics;
    struct Case {
        const char* name;
        bool enabled;
        const char* amount;
        std::optional<int64_t> value;
    };
    // The event's value is the amount without its fraction (2.75 gives 2). An amount beyond the
    // int64_t range (1e30) gives std::numeric_limits<int64_t>::max().
    const Case cases[] = {
        {"a whole amount", true, "7", 7},
        {"a part of one is cut off", true, "2.75", 2},
        {"a huge amount", true, "1e30", std::numeric_limits<int64_t>::max()},
        {"the switch off", false, "7", std::nullopt},
    };
    platform::ViewController root;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The server setting is changed per case, before the response is processed.
        m_settings.set("dvas:sai:enable_ad_reward_event", testCase.enabled);
        analytics.record().events.clear();
        // The amount is inserted without quotes, so the response carries a JSON number.
        process(std::string(R"({"ad_networks": [{"id": "n1", "adapters": ["FirstRewarded"]}],)") +
                R"( "settings": {"rewards": [{"rb_type": "gems", "rb_amount": )" + testCase.amount + "}]}}");
        m_waterfall.presentFromRootViewController(root);
        // The adapter offers no reward, so the response's "gems" reward is the one reported.
        m_first->lastInstance()->playToTheEnd(std::nullopt);
        platform::drainMainLoop();
        if (!testCase.value) {
            EXPECT_TRUE(analytics.record().events.empty());
            continue;
        }
        ASSERT_EQ(analytics.record().events.size(), 1u);
        EXPECT_EQ(analytics.record().events[0].origin, "am");
        EXPECT_EQ(analytics.record().events[0].name, "_ar");
        EXPECT_EQ(
            analytics.record().events[0].parameters,
            (platform::Dictionary{{"_ai", "rewarded-unit"}, {"type", "gems"}, {"value", *testCase.value}}));
    }
}

// With the early set-up setting on and a refreshed app configuration that lists rewarded networks, the
// adapters are set up ahead of any load, one per class for all its entries (other formats' networks
// are left alone), and a later response reuses the connector.
TEST_F(DVAMRewardBasedVideoAdWaterfallTest, AdaptersAreSetUpAheadFromTheAppConfiguration)
{
    using platform::Array;
    using platform::Dictionary;
    // With this setting on, the waterfall may set up adapters before any response arrives.
    m_settings.set("dvas:rbv_cld_early_set_up", true);
    auto networks = [](Array list) { return Dictionary{{"ad_networks", std::move(list)}}; };
    // The banner-format entry names SecondRewarded and must be ignored. The rewarded entry lists
    // FirstRewarded twice, with different "pubid" data.
    DVAApplication::sharedInstance().configuration()->addEntriesFromDictionaryPriority(
        {{"app_config_refreshed_since_app_start", true},
         {"ad_unit_id_settings",
          Array{
              Dictionary{{"format", "banner"},
                         {"mediation_config", networks({Dictionary{{"adapters", Array{"SecondRewarded"}}}})}},
              Dictionary{
                  {"format", "rewarded"},
                  {"mediation_config", networks({Dictionary{{"adapters", Array{"FirstRewarded"}},
                                                            {"data", Dictionary{{"pubid", "p1"}}}},
                                                 Dictionary{{"adapters", Array{"FirstRewarded"}},
                                                            {"data", Dictionary{{"pubid", "p2"}}}}})}}}}},
        1000);
    // Observing the configuration starts the early set-up.
    m_waterfall.startObservingApplicationConfiguration();
    platform::drainMainLoop();
    // The class is made once through its credentials factory, which receives both entries, and is
    // then set up once.
    EXPECT_EQ(m_first->calls, (std::vector<std::string>{"for 2 entries", "set up"}));
    // SecondRewarded is named only by the banner-format entry, so it is never touched.
    EXPECT_TRUE(m_second->calls.empty());

    process(R"({"ad_networks": [{"id": "n1", "adapters": ["FirstRewarded"], "data": {"pubid": "p9"}}]})");
    // Neither a second "for" nor a second "set up" appears: the response's entry reuses the
    // connector made ahead of time.
    EXPECT_EQ(m_first->calls, (std::vector<std::string>{"for 2 entries", "set up", "request"}));
    EXPECT_EQ(m_host.events, std::vector<std::string>{"received FirstRewarded"});
    // The connector takes the publisher id of the response's entry, "p9", over the
    // configuration's.
    EXPECT_EQ(m_waterfall.connectors().at("FirstRewarded")->publisherId(), "p9");
}

// A custom-event entry is served by the class its "class_name" names, when that class is a registered
// adapter; without a usable name the entry is never asked: its reason is in the public log and its fill
// status is 3 (no adapter).
TEST_F(DVAMRewardBasedVideoAdWaterfallTest, ACustomEventEntryIsServedByTheClassItNames)
{
    // Registered with another interface, so the name resolves to a class that the rewarded
    // waterfall then rejects.
    DVAMScopedAdapterClass bannerEvent{{.name = "BannerOnlyEvent", .interface = DVAMAdapterInterface::Other}};
    struct Case {
        const char* name;
        const char* data;
        const char* logged;
    };
    const Case cases[] = {
        {"a registered rewarded adapter", R"({"class_name": "FirstRewarded"})", nullptr},
        {"no name", R"({"parameter": "p"})", "Custom event adapter class name is empty."},
        {"an empty name", R"({"class_name": ""})", "Custom event adapter class name is empty."},
        {"an unknown name", R"({"class_name": "NoSuchEvent"})",
         "Cannot find an ad network adapter with the name(s): NoSuchEvent. Remember to link all required ad "
         "network adapters and SDKs, and set -ObjC in the 'Other Linker Flags' setting of your build "
         "target."},
        {"a class of another interface", R"({"class_name": "BannerOnlyEvent"})",
         "Class BannerOnlyEvent does not conforms to mediation protocols."},
    };
    std::size_t noFills = 0;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        m_host.events.clear();
        m_first->calls.clear();
        m_server->clearRequests();
        // Captures the public log lines written while this case runs; take() hands them over.
        DVARecordedLog log;
        // The entry names the custom-event adapter, and the class to use comes from "class_name"
        // in its data.
        process(std::string(R"({"ad_networks": [{"id": "n1", "adapters": ["DVAMAdapterCustomEvents"], )") +
                R"("allocation_id": "a1", "data": )" + testCase.data + R"(}],)" +
                R"( "settings": {"nofill_urls": ["{{base}}/sink/nofill?st=@gw_adnetstatus@"]}})");
        if (!testCase.logged) {
            EXPECT_EQ(m_host.events, std::vector<std::string>{"received FirstRewarded"});
            EXPECT_EQ(m_first->calls, (std::vector<std::string>{"set up", "request"}));
            EXPECT_TRUE(log.take().empty());
            continue;
        }
        EXPECT_EQ(m_host.events, std::vector<std::string>{"failed 9 No ad returned from any ad server."});
        // Entries with no usable name never create or ask FirstRewarded.
        EXPECT_TRUE(m_first->calls.empty());
        EXPECT_EQ(log.take(), std::vector<std::string>{std::string("<Doruva> ") + testCase.logged});
        ASSERT_TRUE(waitForSinkHits("/sink/nofill", ++noFills));
        // Status 3 is what the ping reports for an entry with no adapter.
        EXPECT_NE(sinkQueries("/sink/nofill").at(0).find("a1.3."), std::string::npos);
    }
}

} // namespace
} // namespace ads
