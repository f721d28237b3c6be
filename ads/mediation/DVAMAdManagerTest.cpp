#include "ads/mediation/DVAMAdManager.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/loading/DVAAd.h"
#include "ads/mediation/DVAMAdapterHTML.h"
#include "ads/mediation/DVAMMediationTestSupport.h"
#include "ads/mediation/DVAMTestAdapter.h"
#include "ads/mediation/DVAMediatedNativeAd.h"
#include "ads/telemetry/DVACSITimeRecorder.h"
#include "platform/runloop/ManualClock.h"
#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"
#include "platform/web/RecordingWebView.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

using namespace std::chrono_literals;

// The owner of a slot's ad as the waterfall meets it: it names connectors of its kind (or none), takes
// banner views, takes networks' ads itself when it is an ad loader, and records how loads end.
class RecordingOwner final : public platform::Weakable, public DVAAdMediationDelegate, public DVASlotOwner {
public:
    std::optional<DVAMediationConnectorKind>
    mediationConnectorKindForNetwork(const DVAMediationNetworkConfig&) const override
    {
        ++connectorsAsked;
        return makesConnectors ? std::optional(kind) : std::nullopt;
    }
    bool processesMediatedAds() const override { return kind == DVAMediationConnectorKind::NativeAd; }
    void adProcessMediatedAdWithCompletionHandler(
        const std::shared_ptr<DVAAd>&, std::shared_ptr<DVAMediatedAd> ad,
        std::function<void(std::optional<platform::Error>)> done) override
    {
        mediatedAds.push_back(ad);
        done(refusesNextMediatedAd ? std::optional(DVAMTestAdapter::networkError()) : std::nullopt);
        refusesNextMediatedAd = false;
    }
    void slotDidReceiveAdView(DVASlot&, platform::View* view) override
    {
        if (view && container.addSubview(*view).isError())
            ADD_FAILURE() << "the network's view was in no tree";
        ++viewsShown;
    }
    void slotFinishedLoadingAdContent(DVASlot&) override { loads.push_back("finished"); }
    void slotDidFailToLoadAdContentWithError(DVASlot&, const platform::Error& error) override
    {
        loads.push_back("failed " + std::to_string(error.code()));
    }

    DVAMediationConnectorKind kind{DVAMediationConnectorKind::Banner};
    bool makesConnectors{true};
    bool refusesNextMediatedAd{false};
    mutable int connectorsAsked{0};
    int viewsShown{0};
    std::vector<std::shared_ptr<DVAMediatedAd>> mediatedAds;
    std::vector<std::string> loads;
    platform::View container;
};

class DVAMAdManagerTest : public DVAMMediationTest {
protected:
    void SetUp() override
    {
        // Every slot's CSI hub reports, so its mediation timings are kept.
        m_settings.set("csi_reporting_probability", 1.0);
        DVAMMediationTest::SetUp();
        m_slot = DVASlot::initWithoutAdView();
        m_slot->setAdUnitID("unit-1");
        m_slot->setOwner(&m_owner);
        auto ad = std::make_shared<DVAAd>();
        ad->setMediationDelegate(&m_owner);
        m_slot->finishedLoadingAdResponse(ad);
        m_manager = std::make_unique<DVAMAdManager>(m_slot);
    }

    // Networks "a", "b", "c", ... answering as given; each names the test class of its answer and has
    // a fill URL that reports the fill statuses.
    void runWaterfall(const std::vector<std::string>& networks, const std::string& settings = "{}",
                      std::optional<DVAAdType> type = std::nullopt)
    {
        std::string json = R"({"qdata": "q", "settings": )" + settings + R"(, "ad_networks": [)";
        for (const auto& network : networks)
            json += network + ",";
        json.back() = ']';
        json += "}";
        m_config = DVAMConfigFromJSON(json, m_server->baseURL());
        ASSERT_TRUE(m_config);
        m_manager->mediateForAdTypeConfig(type.value_or(banner()), m_config);
        platform::drainMainLoop();
    }

    static DVAAdType banner() { return DVAAdType::bannerAdTypeForSize(DVAMakeAdSizeFromCGSize({320, 50})); }
    static std::string network(const std::string& id, const std::string& adapter,
                               const std::string& extra = "")
    {
        return R"({"id": ")" + id + R"(", "allocation_id": "alloc-)" + id + R"(", "adapters": [")" + adapter +
               R"("], "fill_urls": ["{{base}}/sink/fill?st=@gw_adnetstatus@"])" + extra + "}";
    }
    std::shared_ptr<DVAMTestAdapterRecord> record(DVAMTestAdapterAnswer answer)
    {
        auto made = std::make_shared<DVAMTestAdapterRecord>();
        made->answer = answer;
        return made;
    }

    platform::ScopedManualClock m_clock;
    std::shared_ptr<DVAMTestAdapterRecord> m_fills{record(DVAMTestAdapterAnswer::Fill)};
    std::shared_ptr<DVAMTestAdapterRecord> m_noFills{record(DVAMTestAdapterAnswer::NoFill)};
    std::shared_ptr<DVAMTestAdapterRecord> m_errors{record(DVAMTestAdapterAnswer::NetworkError)};
    std::shared_ptr<DVAMTestAdapterRecord> m_silent{record(DVAMTestAdapterAnswer::Nothing)};
    DVAMScopedAdapterClass m_fillsClass{DVAMTestAdapter::adapterClass("FillsAdapter", m_fills)};
    DVAMScopedAdapterClass m_noFillsClass{DVAMTestAdapter::adapterClass("NoFillAdapter", m_noFills)};
    DVAMScopedAdapterClass m_errorsClass{DVAMTestAdapter::adapterClass("ErrorAdapter", m_errors)};
    DVAMScopedAdapterClass m_silentClass{DVAMTestAdapter::adapterClass("SilentAdapter", m_silent)};
    RecordingOwner m_owner;
    std::shared_ptr<DVASlot> m_slot;
    std::unique_ptr<DVAMAdManager> m_manager;
    std::shared_ptr<DVAMConfig> m_config;
};

// Each way a network ends gives its exit code and fill status; the network that fills reports them
// all with its fill ping, times measured on the manual clock.
TEST_F(DVAMAdManagerTest, EachNetworksOutcomeHasItsExitCodeAndFillStatus)
{
    runWaterfall({network("a", "NoFillAdapter"), network("b", "ErrorAdapter"),
                  network("c", "SilentAdapter", R"(, "ad_network_timeout_millis": 250)"),
                  network("d", "MissingAdapter"), network("e", "FillsAdapter")});
    m_clock.advance(250ms);
    platform::drainMainLoop();
    EXPECT_EQ(m_owner.loads, std::vector<std::string>{"finished"});
    EXPECT_EQ(m_owner.viewsShown, 1);
    EXPECT_EQ(m_slot->state(), DVASlotState::ValidAd);
    EXPECT_EQ(m_slot->slotStats().adapterExitCodesParameter(), "1,2,3,4,0");
    EXPECT_EQ(m_manager->receivedAdapterClassName(), "FillsAdapter");
    ASSERT_TRUE(waitForSinkHits("/sink/fill", 1));
    EXPECT_EQ(sinkQueries("/sink/fill"),
              std::vector<std::string>{"st=alloc-a.1.0_alloc-b.6.0_alloc-c.2.250_alloc-d.3.0_alloc-e.0.0"});
    // Connectors were made for the networks that have adapters only.
    EXPECT_EQ(m_owner.connectorsAsked, 4);
}

// Networks without a time limit of their own get the response's, the last one the final one.
TEST_F(DVAMAdManagerTest, TheLastNetworkGetsTheFinalTimeLimitUnlessANetworkHasItsOwn)
{
    m_settings.set("default_ad_network_timeout", 4.0);
    m_settings.set("default_final_ad_network_timeout", 6.0);
    auto silent = network("x", "SilentAdapter");
    runWaterfall({silent, network("y", "SilentAdapter", R"(, "ad_network_timeout_millis": 500)"), silent});
    auto asked = [&] { return std::count(m_silent->calls.begin(), m_silent->calls.end(), "banner 320x50"); };
    EXPECT_EQ(asked(), 1);
    m_clock.advance(3999ms);
    EXPECT_EQ(asked(), 1);
    m_clock.advance(1ms);
    EXPECT_EQ(asked(), 2);
    m_clock.advance(499ms);
    EXPECT_EQ(asked(), 2);
    m_clock.advance(1ms);
    EXPECT_EQ(asked(), 3);
    m_clock.advance(5999ms);
    EXPECT_TRUE(m_owner.loads.empty());
    m_clock.advance(1ms);
    EXPECT_EQ(m_owner.loads, std::vector<std::string>{"failed 9"});
}

// Running out of networks reports the no-fill once, with every network's exit code; a missing
// connector ends the waterfall at once.
TEST_F(DVAMAdManagerTest, ExhaustionAndAMissingConnectorEndTheWaterfall)
{
    const std::string settings =
        R"({"nofill_urls": ["{{base}}/sink/nofill?aec=@gw_aec@&st=@gw_adnetstatus@"]})";
    runWaterfall({network("a", "MissingAdapter"), network("b", "NoFillAdapter")}, settings);
    EXPECT_EQ(m_owner.loads, std::vector<std::string>{"failed 9"});
    ASSERT_TRUE(waitForSinkHits("/sink/nofill", 1));
    EXPECT_EQ(sinkQueries("/sink/nofill"), std::vector<std::string>{"aec=4,1&st=alloc-a.3.0_alloc-b.1.0"});

    m_owner.loads.clear();
    m_owner.connectorsAsked = 0;
    m_owner.makesConnectors = false;
    runWaterfall({network("c", "FillsAdapter"), network("d", "FillsAdapter")}, settings);
    EXPECT_EQ(m_owner.loads, std::vector<std::string>{"failed 8"});
    EXPECT_EQ(m_owner.connectorsAsked, 1);
    EXPECT_TRUE(m_fills->calls.empty());
    ASSERT_TRUE(waitForSinkHits("/sink/nofill", 2));
}

// A network answering after its time-out reaches nobody; its adapter was told to stop.
TEST_F(DVAMAdManagerTest, ANetworkThatAnswersAfterItsTimeOutIsIgnored)
{
    runWaterfall({network("a", "SilentAdapter", R"(, "ad_network_timeout_millis": 100)"),
                  network("b", "NoFillAdapter")});
    auto* late = m_silent->lastInstance();
    ASSERT_TRUE(late);
    m_clock.advance(100ms);
    platform::drainMainLoop();
    EXPECT_EQ(m_owner.loads, std::vector<std::string>{"failed 9"});
    // Told at the time-out, and again as its connector goes.
    EXPECT_EQ(m_silent->calls, (std::vector<std::string>{"banner 320x50", "stop", "stop"}));
    EXPECT_FALSE(m_silent->lastInstance());
    EXPECT_EQ(m_owner.viewsShown, 0);
}

// A banner network's second view is its own refresh and is shown again; its failure afterwards ends
// nothing but the refresh.
TEST_F(DVAMAdManagerTest, ABannerNetworksOwnRefreshIsShownAndItsFailureStopsThere)
{
    runWaterfall({network("a", "FillsAdapter"), network("b", "NoFillAdapter")});
    auto* adapter = m_fills->lastInstance();
    ASSERT_TRUE(adapter);
    adapter->deliverBannerAgain();
    platform::drainMainLoop();
    EXPECT_EQ(m_owner.viewsShown, 2);
    EXPECT_EQ(m_owner.container.subviewCount(), 2u);
    adapter->failAgain(DVAMTestAdapter::networkError());
    platform::drainMainLoop();
    EXPECT_EQ(m_owner.loads, (std::vector<std::string>{"finished", "finished", "failed 3"}));
    EXPECT_TRUE(m_slot->hasAutoRefreshed());
    EXPECT_TRUE(m_noFills->calls.empty());
    ASSERT_TRUE(waitForSinkHits("/sink/fill", 1));
    EXPECT_EQ(sinkHits("/sink/fill"), 1u);
}

// Cancelling while a network is asked counts it as cancelled and sends the no-fill; after a fill
// there is nothing left to report.
TEST_F(DVAMAdManagerTest, CancellingReportsANetworkStillAskedOnly)
{
    const std::string settings = R"({"nofill_urls": ["{{base}}/sink/nofill?st=@gw_adnetstatus@"]})";
    runWaterfall({network("a", "SilentAdapter")}, settings);
    m_manager->cancel();
    EXPECT_EQ(m_silent->calls.back(), "stop");
    EXPECT_FALSE(m_manager->requestingConnector());
    ASSERT_TRUE(waitForSinkHits("/sink/nofill", 1));
    EXPECT_EQ(sinkQueries("/sink/nofill"), std::vector<std::string>{"st=alloc-a.4.0"});

    runWaterfall({network("b", "FillsAdapter")}, settings);
    m_manager->cancel();
    EXPECT_FALSE(m_manager->receivedConnector());
    platform::drainMainLoop();
    ASSERT_TRUE(waitForSinkHits("/sink/fill", 1));
    EXPECT_EQ(sinkHits("/sink/nofill"), 1u);
}

// The CSI timings name the networks that failed, with their times, and the one that succeeded.
TEST_F(DVAMAdManagerTest, TheTimingsNameFailedNetworksAndTheWinner)
{
    runWaterfall({network("a", "SilentAdapter", R"(, "ad_network_timeout_millis": 812)"),
                  network("b", "SilentAdapter", R"(, "ad_network_timeout_millis": 95)"),
                  network("c", "FillsAdapter")});
    m_clock.advance(812ms);
    m_clock.advance(95ms);
    platform::drainMainLoop();
    auto recorder = m_slot->CSI()->timeRecorderForAction("load_med");
    ASSERT_TRUE(recorder);
    auto parameters = recorder->customizedParameters();
    EXPECT_EQ(parameters.valueForKey("mediation_networks_fail"),
              platform::Value("SilentAdapter.812.SilentAdapter.95"));
    EXPECT_EQ(parameters.valueForKey("mediation_network_succeed"), platform::Value("FillsAdapter.0"));
}

// An interstitial network is ready once and presents through its adapter.
TEST_F(DVAMAdManagerTest, AnInterstitialNetworkIsReadyAndPresentsItself)
{
    m_owner.kind = DVAMediationConnectorKind::Interstitial;
    runWaterfall({network("a", "ErrorAdapter"), network("b", "FillsAdapter")}, "{}",
                 DVAAdType::interstitialAdType());
    EXPECT_EQ(m_owner.loads, std::vector<std::string>{"finished"});
    EXPECT_FALSE(m_manager->requestingConnector());
    platform::ViewController root;
    m_manager->presentInterstitialFromRootViewController(root);
    EXPECT_EQ(m_fills->calls, (std::vector<std::string>{"interstitial", "present"}));
    EXPECT_TRUE(waitForSinkHits("/sink/fill", 1));
}

// An owner that takes networks' ads itself gets each native ad; one it refuses moves the waterfall
// on, and the one it takes carries the network's pings.
TEST_F(DVAMAdManagerTest, NativeAdsGoToTheOwnerAndARefusedOneMovesOn)
{
    m_owner.kind = DVAMediationConnectorKind::NativeAd;
    m_owner.refusesNextMediatedAd = true;
    runWaterfall({network("a", "FillsAdapter"),
                  network("b", "FillsAdapter", R"(, "clickurl": ["{{base}}/sink/click?net=@gw_adnetid@"])")});
    ASSERT_EQ(m_owner.mediatedAds.size(), 2u);
    EXPECT_EQ(m_owner.loads, std::vector<std::string>{"finished"});
    EXPECT_EQ(m_manager->receivedAdapterClassName(), "FillsAdapter");
    auto taken = std::dynamic_pointer_cast<DVAMediatedNativeAd>(m_owner.mediatedAds.back());
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->adNetworkClassName(), "FillsAdapter");
    taken->reportClick();
    ASSERT_TRUE(waitForSinkHits("/sink/click", 1));
    EXPECT_EQ(sinkQueries("/sink/click"), std::vector<std::string>{"net=b"});
    ASSERT_TRUE(waitForSinkHits("/sink/fill", 1));
    EXPECT_EQ(sinkQueries("/sink/fill"), std::vector<std::string>{"st=alloc-a.6.0_alloc-b.0.0"});
}

} // namespace
} // namespace ads

namespace ads {
namespace {

// The HTML adapter in a waterfall: a page that stays blank is left to its network's time limit, a
// page that opens its passback is a no-fill at once; either way the next network serves the banner.
class DVAMAdManagerHTMLTest : public DVAMAdManagerTest {
protected:
    DVAMAdManagerHTMLTest()
    {
        // The recording web views stand in for the ad's page only: pings go straight to the server.
        m_settings.set("enable_http_web_view_pings", false);
        platform::WebView::setFactoryForTesting([this](const platform::WebViewConfiguration& configuration) {
            auto view = std::make_unique<platform::RecordingWebView>(configuration);
            view->setDrawsPixels(true);
            view->setSnapshot(platform::Image::createFilled({320, 50}, 0x00000000));
            m_webViews.push_back(view.get());
            return std::unique_ptr<platform::WebView>(std::move(view));
        });
    }
    ~DVAMAdManagerHTMLTest() override
    {
        platform::WebView::setFactoryForTesting(nullptr);
        DVAApplication::sharedInstance().resetPlaceholderViewForTesting();
    }

    static constexpr const char* kHTMLEntry =
        R"(, "data": {"adxtym_html": "<body></body>", "adxtym_passback_url": "https://pass.example.test/pb"})";
    DVAMScopedAdapterClass m_htmlAdapter{DVAMAdapterHTML::adapterClass()};
    std::vector<platform::RecordingWebView*> m_webViews;
};

TEST_F(DVAMAdManagerHTMLTest, ABlankHTMLAdIsLeftToItsTimeLimit)
{
    runWaterfall(
        {network("h", "DVAMAdapterHTML", std::string(kHTMLEntry) + R"(, "ad_network_timeout_millis": 30000)"),
         network("f", "FillsAdapter")});
    m_clock.advance(29999ms);
    platform::drainMainLoop();
    ASSERT_EQ(m_webViews.size(), 1u);
    EXPECT_EQ(m_webViews[0]->snapshotsTaken(), 101);
    EXPECT_EQ(m_owner.viewsShown, 0);
    m_clock.advance(1ms);
    platform::drainMainLoop();
    EXPECT_EQ(m_owner.viewsShown, 1);
    EXPECT_EQ(m_slot->slotStats().adapterExitCodesParameter(), "3,0");
}

TEST_F(DVAMAdManagerHTMLTest, APassedBackHTMLAdIsANoFill)
{
    runWaterfall({network("p", "DVAMAdapterHTML", kHTMLEntry), network("f", "FillsAdapter")});
    ASSERT_EQ(m_webViews.size(), 1u);
    EXPECT_FALSE(m_webViews[0]->simulateNavigation(
        {platform::URLRequest(platform::URL::parse("https://pass.example.test/pb/").value())}));
    platform::drainMainLoop();
    EXPECT_EQ(m_owner.viewsShown, 1);
    EXPECT_EQ(m_slot->slotStats().adapterExitCodesParameter(), "1,0");
}

} // namespace
} // namespace ads
