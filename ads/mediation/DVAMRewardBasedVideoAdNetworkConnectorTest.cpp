/*
 * Tests the rewarded connector against a parsed mediation response and a rewarded test adapter
 * class that records its calls in m_record. Each test builds connectors with connectorFor, drives
 * them or their adapter, then drains the main loop, because every delegate call and set-up failure
 * arrives on a later turn. RecordingRewardedDelegate turns each delegate call into a short string,
 * so a test can compare the whole sequence at once. Network pings are checked through the paths
 * and queries that the fixture server's sink received.
 */
#include "ads/mediation/DVAMRewardBasedVideoAdNetworkConnector.h"

#include "ads/loading/DVARequest.h"
#include "ads/mediation/DVAMMediationTestSupport.h"
#include "ads/mediation/DVAMTestRewardedAdapter.h"
#include "ads/telemetry/DVAClickTrackerCollection.h"
#include "platform/ui/ViewController.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// What the rewarded waterfall is told by a connector, in the order told.
class RecordingRewardedDelegate final : public platform::Weakable,
                                        public DVAMRewardBasedVideoAdConnectorDelegate {
public:
    void connectorDidSetUpRewardBasedVideoAd(DVAMRewardBasedVideoAdNetworkConnector&) override
    {
        events.push_back("set up");
    }
    void connectorDidFailToSetUpRewardBasedVideoAdWithError(DVAMRewardBasedVideoAdNetworkConnector&,
                                                            const platform::Error& error) override
    {
        // Both the error code and its text are recorded, so the two kinds of set-up failure can be
        // told apart.
        events.push_back("set-up failed " + std::to_string(error.code()) + " " +
                         error.localizedDescription());
    }
    void connectorDidReceiveRewardBasedVideoAd(DVAMRewardBasedVideoAdNetworkConnector&) override
    {
        events.push_back("received");
    }
    void connectorDidFailToReceiveRewardBasedVideoAdWithError(DVAMRewardBasedVideoAdNetworkConnector&,
                                                              const platform::Error& error) override
    {
        events.push_back("failed " + std::to_string(error.code()));
    }
    void connectorDidReceiveClick(DVAMRewardBasedVideoAdNetworkConnector&) override
    {
        events.push_back("click");
    }
    void connectorDidRewardUserWithReward(DVAMRewardBasedVideoAdNetworkConnector&,
                                          const std::optional<DVAAdReward>& reward) override
    {
        // Only the reward's type is recorded; a missing reward is written as "reward none".
        events.push_back(reward ? "reward " + reward->type : "reward none");
    }
    void connectorDidOpenRewardBasedVideoAd(DVAMRewardBasedVideoAdNetworkConnector&) override
    {
        events.push_back("open");
    }
    void connectorDidStartPlayingRewardBasedVideoAd(DVAMRewardBasedVideoAdNetworkConnector&) override
    {
        events.push_back("start");
    }
    void connectorDidCompletePlayingRewardBasedVideoAd(DVAMRewardBasedVideoAdNetworkConnector&) override
    {
        events.push_back("complete");
    }
    void connectorDidCloseRewardBasedVideoAd(DVAMRewardBasedVideoAdNetworkConnector&) override
    {
        events.push_back("close");
    }
    void connectorWillLeaveApplication(DVAMRewardBasedVideoAdNetworkConnector&) override
    {
        events.push_back("leave");
    }
    void connectorDidReceiveAdMetadataChange(DVAMRewardBasedVideoAdNetworkConnector&,
                                             const std::optional<platform::Dictionary>& metadata) override
    {
        // Metadata is recorded only by its number of entries.
        events.push_back(metadata ? "metadata " + std::to_string(metadata->size()) : "metadata none");
    }

    // Appended in call order; the tests compare it whole after the main loop drains.
    std::vector<std::string> events;
};

// When parsed, {{base}} becomes the server's base URL. Entry 0 has the location flag and all ping
// templates, and its reward URL has all four reward placeholders plus @gw_qdata@. Entry 1 has the
// same class without any templates, entry 2 uses another rewarded class, and entry 3 a class
// without a rewarded factory.
constexpr const char* kRewardedResponse = R"({
    "ad_networks": [
        {"id": "net-1", "adapters": ["RewardedAdapter"], "allocation_id": "alloc-1",
         "data": {"pubid": "pub-1", "gwhirl_share_location": "1"},
         "video_start_urls": ["{{base}}/sink/start?net=@gw_adnetid@"],
         "video_reward_urls": ["{{base}}/sink/reward?u=@gw_rwd_userid@&t=@gw_tmstmp@&i=@gw_rwd_itm@&a=@gw_rwd_amt@&q=@gw_qdata@"],
         "imp_urls": ["{{base}}/sink/impression?net=@gw_adnetid@"],
         "clickurl": ["{{base}}/sink/click?net=@gw_adnetid@"]},
        {"id": "net-2", "adapters": ["RewardedAdapter"], "data": {"pubid": "pub-2"}},
        {"id": "net-3", "adapters": ["OtherRewardedAdapter"], "data": {"pubid": "pub-3"}},
        {"id": "net-4", "adapters": ["BannerAdapter"]}
    ],
    "qdata": "q-1"
})";

class DVAMRewardBasedVideoAdNetworkConnectorTest : public DVAMMediationTest {
protected:
    void SetUp() override
    {
        DVAMMediationTest::SetUp();
        m_config = DVAMConfigFromJSON(kRewardedResponse, m_server->baseURL());
        ASSERT_TRUE(m_config);
    }

    std::shared_ptr<const DVAMAdNetworkConfig> network(std::size_t index) const
    {
        // at() throws on a bad index instead of reading past the list.
        return m_config->adNetworkConfigs().at(index);
    }

    // A connector for one entry of the response, heard by the recorder.
    std::shared_ptr<DVAMRewardBasedVideoAdNetworkConnector> connectorFor(std::size_t index)
    {
        auto connector = DVAMRewardBasedVideoAdNetworkConnector::create();
        connector->setAdNetworkConfig(network(index));
        connector->setMediationConfig(m_config);
        connector->setRequest(m_request);
        // The recorder derives from platform::Weakable, so its address can serve as the
        // connector's weak delegate.
        connector->setDelegate(&m_delegate);
        return connector;
    }

    // Declared before m_adapterClass because that member's initializer passes it in, and members
    // are built in declaration order.
    std::shared_ptr<DVAMTestRewardedAdapterRecord> m_record{
        std::make_shared<DVAMTestRewardedAdapterRecord>()};
    // Only this class shares m_record; the other two classes record into their own objects, which
    // the tests never read.
    DVAMScopedAdapterClass m_adapterClass{DVAMTestRewardedAdapter::adapterClass("RewardedAdapter", m_record)};
    DVAMScopedAdapterClass m_otherClass{DVAMTestRewardedAdapter::adapterClass(
        "OtherRewardedAdapter", std::make_shared<DVAMTestRewardedAdapterRecord>())};
    DVAMScopedAdapterClass m_bannerClass{
        DVAMTestAdapter::adapterClass("BannerAdapter", std::make_shared<DVAMTestAdapterRecord>())};
    std::shared_ptr<DVAMConfig> m_config;
    // Whatever is set on it before connectorFor is in the request each connector receives, as the
    // location test relies on.
    DVARequest m_request;
    RecordingRewardedDelegate m_delegate;
};

// The adapter is set up synchronously and answers a turn later; a connector without an entry, or with
// an entry whose class serves no rewarded video, reports why it has no adapter.
TEST_F(DVAMRewardBasedVideoAdNetworkConnectorTest, SetUpMakesTheEntrysAdapterOrSaysWhyItCannot)
{
    auto noEntry = DVAMRewardBasedVideoAdNetworkConnector::create();
    noEntry->setDelegate(&m_delegate);
    noEntry->setUpAdapter();
    auto bannerOnly = connectorFor(3);
    bannerOnly->setUpAdapter();
    auto rewarded = connectorFor(0);
    rewarded->setUpAdapter();
    // Only the rewarded connector made an adapter, and its setUp() ran inside setUpAdapter().
    EXPECT_EQ(m_record->calls, std::vector<std::string>{"set up"});
    // Nothing reaches the delegate before the loop drains, not even the failures.
    EXPECT_TRUE(m_delegate.events.empty());

    platform::drainMainLoop();
    // Both failures and the success arrive in the order the three connectors were set up.
    EXPECT_EQ(
        m_delegate.events,
        (std::vector<std::string>{
            "set-up failed 7 No network config to initialize adapter.",
            "set-up failed 7 Couldn't instantiate adapter. Adapter class empty or invalid.", "set up"}));
    // The banner entry's class fails the check, so the connector keeps no adapter.
    EXPECT_FALSE(bannerOnly->adapter());
}

// Entries of the app configuration set up one adapter of their class for all their credentials.
TEST_F(DVAMRewardBasedVideoAdNetworkConnectorTest, AnEarlySetUpServesEveryListedEntryOfTheClass)
{
    auto connector = DVAMRewardBasedVideoAdNetworkConnector::create();
    connector->setDelegate(&m_delegate);
    connector->setAdNetworkConfigsFromAppConfiguration({network(0), network(1)});
    connector->setUpAdapter();
    platform::drainMainLoop();

    // The test adapter records how many credential sets it was made with; net-1 and net-2 both
    // have data.
    EXPECT_EQ(m_record->calls, (std::vector<std::string>{"for 2 entries", "set up"}));
    EXPECT_EQ(m_delegate.events, std::vector<std::string>{"set up"});
    // Both answers come from the first listed entry.
    EXPECT_EQ(connector->publisherId(), "pub-1");
    EXPECT_EQ(connector->currentAdapterName(), "RewardedAdapter");
}

// A connector keeps to its adapter class: an entry of another class is ignored, one of the same class
// replaces the first, with its own credentials.
TEST_F(DVAMRewardBasedVideoAdNetworkConnectorTest, OnlyAnEntryOfTheSameAdapterClassReplacesTheFirst)
{
    auto connector = connectorFor(0);
    EXPECT_TRUE(connector->isLocationShared());
    // The location flag is taken out of the credentials; only pubid remains.
    EXPECT_EQ(connector->credentials(), (platform::Dictionary{{"pubid", "pub-1"}}));

    // net-3 has another class, so the connector keeps pub-1.
    connector->setAdNetworkConfig(network(2));
    EXPECT_EQ(connector->publisherId(), "pub-1");
    connector->setAdNetworkConfig(network(1));
    EXPECT_EQ(connector->publisherId(), "pub-2");
    // net-2 has no location flag, so replacing the entry turns sharing off.
    EXPECT_FALSE(connector->isLocationShared());
}

// Unlike the banner connector's, a rewarded adapter may have an imprecise location once the network's
// credentials share it.
TEST_F(DVAMRewardBasedVideoAdNetworkConnectorTest, AnyLocationIsSharedWhenTheCredentialsAllowIt)
{
    // Set before connectorFor, so both connectors get this location.
    m_request.setLocationWithLatitudeLongitudeAccuracy(0.01, 0.02, 5);
    auto shared = connectorFor(0);
    auto unshared = connectorFor(1);

    EXPECT_TRUE(shared->userHasLocation());
    EXPECT_DOUBLE_EQ(shared->userLatitude(), 0.01);
    // Without a shared location the coordinates read as zero.
    EXPECT_FALSE(unshared->userHasLocation());
    EXPECT_DOUBLE_EQ(unshared->userLatitude(), 0.0);
}

// Every adapter event reaches the waterfall in order; playback and clicks ping first, presenting counts
// the impression, and the reward ping carries the escaped user and reward type, the plain amount and
// whole seconds.
TEST_F(DVAMRewardBasedVideoAdNetworkConnectorTest, EventsReachTheWaterfallAndPingTheNetwork)
{
    auto connector = connectorFor(0);
    connector->setUpAdapter();
    connector->requestRewardBasedVideoAd();
    platform::drainMainLoop();
    platform::ViewController root;
    // Presenting sends the impression ping.
    connector->presentRewardBasedVideoAdFromRootViewController(root);
    // The expected events show that this produces open, start, complete, reward and close, in that
    // order.
    m_record->lastInstance()->playToTheEnd(DVAAdReward{"gold coins", 10});
    m_record->lastInstance()->click();
    m_record->lastInstance()->changeMetadata({{"AdTitle", "Gold"}});
    // One drain delivers every hopped event in the order it was posted.
    platform::drainMainLoop();
    // Called directly, since the reward event itself sends no reward ping.
    connector->pingRewardedUserURLsWithRewardUserIdentifier({"gold coins", 10}, "user 1/2");

    EXPECT_EQ(m_record->calls, (std::vector<std::string>{"set up", "request", "present"}));
    EXPECT_EQ(m_delegate.events,
              (std::vector<std::string>{"set up", "received", "open", "start", "complete",
                                        "reward gold coins", "close", "click", "metadata 1"}));
    // Pings travel to the server, so the test waits for the reward hit before reading any sink.
    ASSERT_TRUE(waitForSinkHits("/sink/reward", 1));
    EXPECT_EQ(sinkQueries("/sink/impression"), std::vector<std::string>{"net=net-1"});
    EXPECT_EQ(sinkQueries("/sink/start"), std::vector<std::string>{"net=net-1"});
    EXPECT_EQ(sinkQueries("/sink/click"), std::vector<std::string>{"net=net-1"});
    const auto reward = sinkQueries("/sink/reward").at(0);
    // The space and slash in the user id come back escaped.
    EXPECT_TRUE(reward.starts_with("u=user%201%2F2&t=")) << reward;
    EXPECT_TRUE(reward.ends_with("&i=gold%20coins&a=10&q=q-1")) << reward;
    // Takes the timestamp between t= and &i=; digits only show it was rounded to whole seconds.
    const auto seconds = reward.substr(reward.find("t=") + 2, reward.find("&i=") - reward.find("t=") - 2);
    EXPECT_FALSE(seconds.empty());
    EXPECT_EQ(seconds.find_first_not_of("0123456789"), std::string::npos) << seconds;
}

// An entry without reward or completion URLs sends no rewarded-user ping. (Completion URLs stand for
// reward URLs unless the server turns on rewards after some seconds of play.)
TEST_F(DVAMRewardBasedVideoAdNetworkConnectorTest, AnEntryWithoutRewardURLsSendsNoRewardPing)
{
    auto connector = connectorFor(1);
    // Pings go through the shared click tracker collection, so an unchanged count means nothing
    // was sent.
    const auto trackers = DVAClickTrackerCollection::sharedInstance().trackerCount();
    connector->pingRewardedUserURLsWithRewardUserIdentifier({"coins", 1}, std::nullopt);
    EXPECT_EQ(DVAClickTrackerCollection::sharedInstance().trackerCount(), trackers);
}

} // namespace
} // namespace ads
