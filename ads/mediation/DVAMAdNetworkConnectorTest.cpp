/*
 * Exercises the banner and interstitial mediation connectors against a test adapter that logs its
 * calls into a shared record, with a recording delegate standing in as each connector's ad
 * manager. Each test builds a connector from a JSON mediation response through connectorFor,
 * drives the adapter through the record's last instance, and drains the main loop before it checks
 * anything, because adapter answers reach the delegate only on a later turn. Click and impression
 * URLs use the {{base}} placeholder, and the parser gets the fixture server's base URL, so pings
 * land on /sink paths whose hits the tests count.
 */
#include "ads/mediation/DVAMAdNetworkConnectorBanner.h"
#include "ads/mediation/DVAMAdNetworkConnectorInterstitial.h"

#include "ads/mediation/DVAMMediationRequest.h"
#include "ads/mediation/DVAMMediationTestSupport.h"
#include "ads/mediation/DVAMTestAdapter.h"
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

using RecordingConnectorDelegate = DVAMRecordingConnectorDelegate;

// Each test gets a slot with an ad unit and an owner that records slot events, the test adapter
// registered as TestAdapter, and a delegate bound to that slot.
class DVAMAdNetworkConnectorTest : public DVAMMediationTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first. The slot's owner is m_slotEvents, so the will present and
        // dismiss events of the interstitial test can be read there.
        DVAMMediationTest::SetUp();
        m_slot->setAdUnitID("unit-1");
        m_slot->setOwner(&m_slotEvents);
    }

    // A connector of the kind for the response's first network, set up and heard by the recorder.
    template<typename Connector> std::shared_ptr<Connector> connectorFor(const std::string& json)
    {
        // The config is kept in the fixture because the inline-ad test builds a second connector
        // from its other network. front() needs at least one entry in ad_networks.
        m_config = DVAMConfigFromJSON(json, m_server->baseURL());
        auto connector =
            Connector::initWithConfigNetworkConfig(m_config, m_config->adNetworkConfigs().front());
        // The delegate is attached before setUpAdapter, so whatever the adapter reports from then
        // on reaches the recorder.
        connector->setAdManager(&m_delegate);
        connector->setUpAdapter();
        return connector;
    }

    // One record is shared by every instance of the test adapter class, so calls and
    // lastInstance() cover all adapters a connector creates.
    std::shared_ptr<DVAMTestAdapterRecord> m_record{std::make_shared<DVAMTestAdapterRecord>()};
    // Declared after m_record because its initializer reads it; members initialize in declaration
    // order.
    DVAMScopedAdapterClass m_adapterClass{DVAMTestAdapter::adapterClass("TestAdapter", m_record)};
    std::shared_ptr<DVASlot> m_slot{DVASlot::initWithoutAdView()};
    DVAMRecordingSlotEvents m_slotEvents;
    // Declared after m_slot, which its initializer uses.
    RecordingConnectorDelegate m_delegate{m_slot};
    std::shared_ptr<DVAMConfig> m_config;
};

// One network, net-1. Its click URL carries the @gw_adnetrefresh@ and @gw_adnetid@ macros, and the
// response-level click URL carries @gw_qdata@. The click test expects these to expand to nr=0 or
// nr=1, net=net-1 and q=q-1.
constexpr const char* kBannerResponse = R"({
    "ad_networks": [{"id": "net-1", "adapters": ["TestAdapter"], "allocation_id": "alloc-1",
                     "data": {"pubid": "pub-1", "gwhirl_share_location": "1"},
                     "clickurl": ["{{base}}/sink/click?nr=@gw_adnetrefresh@&net=@gw_adnetid@"]}],
    "settings": {"click_urls": ["{{base}}/sink/response-click?q=@gw_qdata@"]},
    "qdata": "q-1"
})";

// Adapters see the network's credentials without the SDK's location switch; coordinates reach them
// only when the switch is on and the request's location is precise.
TEST_F(DVAMAdNetworkConnectorTest, AdaptersSeeScrubbedCredentialsAndOnlyASharedPreciseLocation)
{
    // The expected values for each case: whether coordinates reach the adapter, the latitude it
    // sees (0 when none), and whether a location description is present.
    struct Case {
        const char* name;
        const char* share;
        std::optional<DVALocation> location;
        bool hasLocation;
        double latitude;
        bool hasDescription;
    };
    // Coordinates pass only in the first case. A description passes whenever sharing is the string
    // "1" and a location exists. The JSON number 1 counts as not shared, and so does "0".
    const Case cases[] = {
        {"shared and precise", R"("1")", DVALocation::initWithLatitudeLongitudeAccuracy(48.2, 16.4, 30), true,
         48.2, true},
        {"shared but not precise", R"("1")", DVALocation::initWithLocationDescription("Vienna"), false, 0,
         true},
        {"not shared", R"("0")", DVALocation::initWithLatitudeLongitudeAccuracy(48.2, 16.4, 30), false, 0,
         false},
        {"shared as a number", "1", DVALocation::initWithLatitudeLongitudeAccuracy(48.2, 16.4, 30), false, 0,
         false},
        {"shared without a location", R"("1")", std::nullopt, false, 0, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A fresh request is loaded into the slot for each case, and the connector reads location
        // and keywords from the slot's loading request. The ASSERT makes sure one is loading.
        DVARequest request;
        request.setLocation(testCase.location);
        request.setKeywords(std::vector<std::string>{"tea"});
        m_slot->loadRequest(request);
        platform::drainMainLoop();
        ASSERT_TRUE(m_slot->loadingRequest());

        // The share value is spliced in unquoted, so the case decides whether the JSON holds the
        // string "1", the string "0" or the number 1.
        auto connector = connectorFor<DVAMAdNetworkConnectorBanner>(
            std::string(R"({"ad_networks": [{"id": "n", "adapters": ["TestAdapter"],
                "data": {"pubid": "x", "gwhirl_share_location": )") +
            testCase.share + "}}]}");
        // In every case the credentials keep pubid and drop gwhirl_share_location.
        EXPECT_EQ(connector->credentials(), (platform::Dictionary{{"pubid", "x"}}));
        EXPECT_EQ(connector->publisherId(), "x");
        EXPECT_EQ(connector->userHasLocation(), testCase.hasLocation);
        EXPECT_EQ(connector->userLatitude(), testCase.latitude);
        EXPECT_EQ(connector->userLocationDescription().has_value(), testCase.hasDescription);
        EXPECT_EQ(connector->userKeywords(), std::vector<std::string>{"tea"});
        EXPECT_EQ(connector->currentAdapterName(), "TestAdapter");
        EXPECT_EQ(connector->adapterVersion(), "adapter: TestAdapter, version: test-1");
    }
}

// The size a banner network is asked for: the network's reserved slot size, else the response's,
// else the slot's type; kinds the connector does not serve fail through the failure road.
TEST_F(DVAMAdNetworkConnectorTest, BannersAreAskedForTheReservedSlotSizeOrTheTypesSize)
{
    // result is the first line of the adapter's calls followed by the delegate's results. A served
    // size shows up as the adapter's banner call, and a refused type as the delegate's failure.
    struct Case {
        const char* name;
        const char* network;
        const char* defaultSlotSize;
        std::optional<DVAAdType> type;
        std::string result;
    };
    // The type-level size is 320x50. It is used only when neither the network nor the response
    // gives a usable size.
    const DVAAdType banner = DVAAdType::bannerAdTypeForSize(DVAMakeAdSizeFromCGSize({320, 50}));
    // Case traces: the first listed slot size, 300x250, wins over 320x50. An unparsable "nonsense"
    // falls through to the response's 728x90, and an empty list falls through to the type's
    // 320x50. The interstitial type and an invalid banner size fail with code 11 and never reach
    // the adapter.
    const Case cases[] = {
        {"the network's slot size", R"("slot_sizes": ["300x250", "320x50"])", "", banner, "banner 300x250"},
        {"the response's default", R"("slot_sizes": ["nonsense"])", R"(, "default_slot_sz": "728x90")",
         banner, "banner 728x90"},
        {"the type's size", R"("slot_sizes": [])", "", banner, "banner 320x50"},
        {"an interstitial type", R"("slot_sizes": [])", "", DVAAdType::interstitialAdType(),
         "failed 11 Connector DVAMAdNetworkConnectorBanner doesn't support interstitial"},
        {"an invalid size", R"("slot_sizes": [])", "", DVAAdType::bannerAdTypeForSize(kDVAAdSizeInvalid),
         "failed 11 Banner adType requested is invalid."},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The record and the delegate outlive the loop's iterations, so both are cleared;
        // otherwise front() would see an earlier case's line.
        m_record->calls.clear();
        m_delegate.results.clear();
        auto connector = connectorFor<DVAMAdNetworkConnectorBanner>(
            std::string(R"({"ad_networks": [{"id": "n", "adapters": ["TestAdapter"], )") + testCase.network +
            "}]" + testCase.defaultSlotSize + "}");
        connector->getAdFromAdapterWithType(testCase.type);
        platform::drainMainLoop();
        // Adapter calls come before delegate results, so front() is the adapter's request when the
        // size was served and the failure text when it was not.
        std::vector<std::string> told = m_record->calls;
        told.insert(told.end(), m_delegate.results.begin(), m_delegate.results.end());
        EXPECT_EQ(told.front(), testCase.result);
    }
}

// The adapter's answers arrive a turn later, and only from the connector's own adapter while the
// waterfall hears the connector.
TEST_F(DVAMAdNetworkConnectorTest, OnlyTheOwnAdaptersAnswersReachAWaterfallThatStillHears)
{
    auto connector = connectorFor<DVAMAdNetworkConnectorBanner>(kBannerResponse);
    connector->getAdFromAdapterWithType(DVAAdType::bannerAdTypeForSize(DVAMakeAdSizeFromCGSize({320, 50})));
    // Nothing has arrived before the drain: the answer is deferred to a later turn of the main
    // loop.
    EXPECT_TRUE(m_delegate.results.empty());
    platform::drainMainLoop();
    EXPECT_EQ(m_delegate.results, std::vector<std::string>{"view"});
    ASSERT_EQ(m_delegate.views.size(), 1u);
    EXPECT_EQ(m_delegate.views[0]->frame().size, (platform::Size{320, 50}));

    auto* adapter = m_record->lastInstance();
    ASSERT_TRUE(adapter);
    // A failure reported by another adapter instance is ignored, so the delegate still holds only
    // the one view.
    DVAMTestAdapter stranger({}, m_record);
    adapter->failAsStranger(stranger, DVAMTestAdapter::networkError());
    platform::drainMainLoop();
    EXPECT_EQ(m_delegate.results.size(), 1u);

    // With no ad manager, the connector's own adapter's failure is dropped as well.
    connector->setAdManager(nullptr);
    adapter->failAgain(DVAMTestAdapter::networkError());
    platform::drainMainLoop();
    EXPECT_EQ(m_delegate.results.size(), 1u);
}

// A second view from the same network is its own refresh: the click ping of each delivered ad goes
// once, and after the refresh it says so.
TEST_F(DVAMAdNetworkConnectorTest, EachDeliveredAdSendsOneClickPingAndARefreshSaysSo)
{
    auto connector = connectorFor<DVAMAdNetworkConnectorBanner>(kBannerResponse);
    connector->getAdFromAdapterWithType(DVAAdType::bannerAdTypeForSize(DVAMakeAdSizeFromCGSize({320, 50})));
    platform::drainMainLoop();
    auto* adapter = m_record->lastInstance();
    ASSERT_TRUE(adapter);
    EXPECT_FALSE(connector->didNetworkRefresh());
    // Two clicks on the same delivered ad produce one network click ping and one response click
    // ping.
    adapter->click();
    adapter->click();
    platform::drainMainLoop();
    ASSERT_TRUE(waitForSinkHits("/sink/click", 1));
    EXPECT_EQ(sinkHits("/sink/response-click"), 1u);

    // A second banner from the same adapter sets didNetworkRefresh, and its click ping then
    // expands nr to 1 instead of 0.
    adapter->deliverBannerAgain();
    platform::drainMainLoop();
    EXPECT_TRUE(connector->didNetworkRefresh());
    adapter->click();
    platform::drainMainLoop();
    ASSERT_TRUE(waitForSinkHits("/sink/click", 2));
    EXPECT_EQ(m_server->sinkHits("/sink/click?nr=0&net=net-1"), 1u);
    EXPECT_EQ(m_server->sinkHits("/sink/click?nr=1&net=net-1"), 1u);
    // The response-level click goes once per delivered ad, giving two in all.
    EXPECT_EQ(m_server->sinkHits("/sink/response-click?q=q-1"), 2u);
}

// An owner that does not take app events has them queued for later, at most a hundred.
TEST_F(DVAMAdNetworkConnectorTest, AppEventsAreQueuedUpToTheCap)
{
    auto connector = connectorFor<DVAMAdNetworkConnectorBanner>(kBannerResponse);
    connector->getAdFromAdapterWithType(DVAAdType::bannerAdTypeForSize(DVAMakeAdSizeFromCGSize({320, 50})));
    platform::drainMainLoop();
    auto* adapter = m_record->lastInstance();
    ASSERT_TRUE(adapter);
    // Sends 101 events, event-0 through event-100. Event-0 has no info, so its dictionary holds
    // only name. The cap keeps the first hundred, so event-100 is dropped and event-99 comes last.
    for (int index = 0; index <= 100; ++index)
        adapter->sendAppEvent("event-" + std::to_string(index),
                              index == 0 ? std::nullopt : std::optional("info"));
    platform::drainMainLoop();
    const auto& queued = connector->queuedAppEvents();
    ASSERT_EQ(queued.size(), DVAMAdNetworkConnectorBanner::kMaxQueuedAppEvents);
    EXPECT_EQ(queued.front(), platform::Value(platform::Dictionary{{"name", "event-0"}}));
    EXPECT_EQ(queued.back(), platform::Value(platform::Dictionary{{"name", "event-99"}, {"info", "info"}}));
    // takeQueuedAppEvents hands over all hundred and leaves the queue empty.
    EXPECT_EQ(connector->takeQueuedAppEvents().size(), 100u);
    EXPECT_TRUE(connector->queuedAppEvents().empty());
}

// An interstitial network that dismisses without saying it will still gives the slot both events,
// after the presentation that counts its impression.
TEST_F(DVAMAdNetworkConnectorTest, AnInterstitialsDismissalAlwaysComesWithItsWillDismiss)
{
    auto connector = connectorFor<DVAMAdNetworkConnectorInterstitial>(R"({
        "ad_networks": [{"id": "net-i", "adapters": ["TestAdapter"], "imp_urls": ["{{base}}/sink/imp?aec=@gw_aec@"]}]
    })");
    // Will-present and did-dismiss full-screen notifications posted through the default center are
    // recorded here in order.
    std::vector<std::string> notifications;
    auto& center = platform::NotificationCenter::defaultCenter();
    auto willPresent =
        center.addObserver(kDVAAdModalViewControllerWillPresentFullScreenNotification, nullptr,
                           [&](const platform::Notification&) { notifications.push_back("will"); });
    auto didDismiss =
        center.addObserver(kDVAAdModalViewControllerDidDismissFullScreenNotification, nullptr,
                           [&](const platform::Notification&) { notifications.push_back("did"); });
    // A banner type sent to the interstitial connector fails with code 11 and never reaches the
    // adapter.
    connector->getAdFromAdapterWithType(DVAAdType::bannerAdTypeForSize(DVAMakeAdSizeFromCGSize({320, 50})));
    platform::drainMainLoop();
    EXPECT_EQ(m_delegate.results,
              std::vector<std::string>{"failed 11 Invalid mediation ad requested from interstitial object."});

    connector->getAdFromAdapterWithType(DVAAdType::interstitialAdType());
    platform::drainMainLoop();
    EXPECT_EQ(m_delegate.results.back(), "interstitial");
    // false presents and dismisses without the adapter's will-dismiss. The slot still gets will
    // dismiss before did dismiss, and the impression ping is sent after the presentation.
    m_record->lastInstance()->presentAndDismissInterstitial(false);
    platform::drainMainLoop();
    EXPECT_EQ(m_slotEvents.events, (std::vector<std::string>{"will present", "will dismiss", "did dismiss"}));
    EXPECT_EQ(notifications, (std::vector<std::string>{"will", "did"}));
    EXPECT_TRUE(waitForSinkHits("/sink/imp", 1));
}

// The inlined ad carries the facts of the response around it; without one there is none.
TEST_F(DVAMAdNetworkConnectorTest, TheInlinedAdCarriesTheResponsesFacts)
{
    // The first network inlines an ad and the second, "m", has no adapters. adapterNames therefore
    // lists TestAdapter and then an empty list.
    auto connector = connectorFor<DVAMAdNetworkConnectorBanner>(R"({"ad_networks": [
        {"id": "n", "adapters": ["TestAdapter"], "ad": {"html": "<p>ad</p>", "ad_base_url": "https://ads.example/x"}},
        {"id": "m"}]})");
    auto inlined = connector->inlineAd();
    ASSERT_TRUE(inlined);
    EXPECT_EQ(inlined->valueForKey("html"), platform::Value("<p>ad</p>"));
    // The inlined ad gains native interstitial width and cropped-content threshold keys of "0"
    // that the response does not set.
    EXPECT_EQ(inlined->valueForKey("_native_interstitial_size_width"), platform::Value("0"));
    EXPECT_EQ(inlined->valueForKey("_native_cropped_content_threshold"), platform::Value("0"));
    EXPECT_EQ(connector->adapterNames(), (std::vector<std::vector<std::string>>{{"TestAdapter"}, {}}));

    // A connector for "m", which has no "ad", yields no inlined ad.
    auto other =
        DVAMAdNetworkConnectorBanner::initWithConfigNetworkConfig(m_config, m_config->adNetworkConfigs()[1]);
    EXPECT_FALSE(other->inlineAd());
}

// An adapter that loads the SDK's own formats rebuilds the request from its connector; the request says
// it is mediated, so it never takes a waterfall of its own.
TEST_F(DVAMAdNetworkConnectorTest, ARequestRebuiltFromTheConnectorSaysItIsMediated)
{
    DVARequest publisherRequest;
    publisherRequest.setLocation(DVALocation::initWithLatitudeLongitudeAccuracy(48.2, 16.4, 30));
    publisherRequest.setKeywords(std::vector<std::string>{"tea"});
    publisherRequest.setGender(2);
    m_slot->loadRequest(publisherRequest);
    platform::drainMainLoop();
    auto connector = connectorFor<DVAMAdNetworkConnectorBanner>(R"({"ad_networks": [
        {"id": "n", "adapters": ["TestAdapter"], "extras": {"style": "dark", "count": 3},
         "data": {"pubid": "p", "mad_hac": "handle", "gwhirl_share_location": "1"}, "ad": {"html": "x"}},
        {"id": "m", "adapters": ["Other", "TestAdapter"]}]})");
    // The extras hold gw "1", the mad_hac value copied from data, and the string extra "style".
    // The numeric extra "count" is dropped, and "_ad" is present because the network inlines an
    // ad.
    auto request = DVARequestWithMediationAdRequest(*connector);
    auto extras = std::dynamic_pointer_cast<DVAExtras>(request->adNetworkExtrasFor(DVAExtras::kClassName));
    ASSERT_TRUE(extras);
    const auto& parameters = extras->additionalParameters();
    EXPECT_EQ(parameters.valueForKey("gw"), platform::Value("1"));
    EXPECT_EQ(parameters.valueForKey("mad_hac"), platform::Value("handle"));
    EXPECT_EQ(parameters.valueForKey("style"), platform::Value("dark"));
    EXPECT_FALSE(parameters.get("count"));
    EXPECT_TRUE(parameters.get("_ad"));
    EXPECT_EQ(request->keywords(), std::vector<std::string>{"tea"});
    EXPECT_EQ(request->gender(), 2);
    ASSERT_TRUE(request->location());
    EXPECT_EQ(request->location()->latitude(), 48.2);
    // man lists every network's adapter names in response order, and mcan names the adapter
    // currently in use.
    EXPECT_EQ(request->privateMediationExtras(),
              (platform::Dictionary{{"man", platform::Array{platform::Array{"TestAdapter"},
                                                            platform::Array{"Other", "TestAdapter"}}},
                                    {"mcan", "TestAdapter"}}));
}

} // namespace
} // namespace ads
