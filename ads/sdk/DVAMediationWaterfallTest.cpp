// The mediation waterfall on the loopback ad server, as the app's banner, an interstitial and native
// and banner ad loaders meet it: the request fetches a mediation response, whose first network never
// answers and times out, and whose second fills; the test adapters stand for the two networks. The
// server's sinks count what the waterfall reports, and the slot's CSI report names both networks with
// their times.

#include "ads/display/DVAAdView.h"
#include "ads/formats/DVABannerView.h"
#include "ads/formats/DVAInterstitial.h"
#include "ads/formats/DVAInterstitialCache.h"
#include "ads/formats/DVARecordingInterstitialDelegate.h"
#include "ads/formats/ZARBannerView.h"
#include "ads/formats/ZARBannerViewLoadable.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/loading/DVAAdLoader.h"
#include "ads/loading/DVAExtras.h"
#include "ads/loading/DVASlot.h"
#include "ads/mediation/DVAMAdNetworkConnectorBanner.h"
#include "ads/mediation/DVAMMediationTestSupport.h"
#include "ads/mediation/DVAMTestAdapter.h"
#include "ads/mediation/DVAMediatedNativeAdNotificationSource.h"
#include "ads/mediation/DVAScopedMediationRegistration.h"
#include "ads/native/DVANativeAppInstallAd.h"
#include "ads/native/DVANativeAppInstallAdView.h"
#include "ads/native/DVANativeCustomTemplateAd.h"
#include "ads/sdk/DVASDK.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ads {
namespace {

using namespace std::chrono_literals;

class Delegate final : public platform::Weakable, public DVABannerViewDelegate {
public:
    void adViewDidReceiveAd(DVABannerView&) override { events.push_back("received"); }
    void adViewDidFailToReceiveAdWithError(DVABannerView&, const platform::Error& error) override
    {
        events.push_back("failed " + std::to_string(error.code()));
    }
    std::vector<std::string> events;
};

// The publisher's native loader, taking app-install ads.
class AppInstallReceiver final : public platform::Weakable,
                                 public DVAAdLoaderDelegate,
                                 public DVANativeAppInstallAdLoaderDelegate {
public:
    void adLoaderDidFailToReceiveAdWithError(DVAAdLoader&, const platform::Error& error) override
    {
        events.push_back("failed " + std::to_string(error.code()));
    }
    std::string className() const override { return "AppInstallReceiver"; }
    bool conformsToProtocol(std::string_view protocol) const override
    {
        return protocol == kDVANativeAppInstallAdLoaderDelegate;
    }
    void adLoaderDidReceiveNativeAppInstallAd(DVAAdLoader&,
                                              std::shared_ptr<DVANativeAppInstallAd> ad) override
    {
        events.push_back("received");
        received = std::move(ad);
    }
    std::shared_ptr<DVANativeAppInstallAd> received;
    std::vector<std::string> events;
};

// The publisher's native loader, taking custom-template ads of the templates it names.
class CustomTemplateReceiver final : public platform::Weakable,
                                     public DVAAdLoaderDelegate,
                                     public DVANativeCustomTemplateAdLoaderDelegate {
public:
    explicit CustomTemplateReceiver(platform::Array templateIDs) : m_templateIDs(std::move(templateIDs)) {}
    void adLoaderDidFailToReceiveAdWithError(DVAAdLoader&, const platform::Error& error) override
    {
        events.push_back("failed " + std::to_string(error.code()));
    }
    std::string className() const override { return "CustomTemplateReceiver"; }
    bool conformsToProtocol(std::string_view protocol) const override
    {
        return protocol == kDVANativeCustomTemplateAdLoaderDelegate;
    }
    platform::Array nativeCustomTemplateIDsForAdLoader(const DVAAdLoader&) override { return m_templateIDs; }
    void adLoaderDidReceiveNativeCustomTemplateAd(DVAAdLoader&,
                                                  std::shared_ptr<DVANativeCustomTemplateAd> ad) override
    {
        events.push_back("received");
        received = std::move(ad);
    }
    std::shared_ptr<DVANativeCustomTemplateAd> received;
    std::vector<std::string> events;

private:
    platform::Array m_templateIDs;
};

// The publisher's banner loader, taking standard banners.
class BannerReceiver final : public platform::Weakable,
                             public DVAAdLoaderDelegate,
                             public ZARBannerAdLoaderDelegate {
public:
    void adLoaderDidFailToReceiveAdWithError(DVAAdLoader&, const platform::Error& error) override
    {
        events.push_back("failed " + std::to_string(error.code()));
    }
    std::string className() const override { return "BannerReceiver"; }
    bool conformsToProtocol(std::string_view protocol) const override
    {
        return protocol == kZARBannerAdLoaderDelegate;
    }
    std::vector<DVAAdSize> validBannerSizesForAdLoader(const DVAAdLoader&) override
    {
        return {kDVAAdSizeBanner};
    }
    void adLoaderDidReceiveZARBannerView(DVAAdLoader&, std::unique_ptr<ZARBannerView> banner) override
    {
        events.push_back("received");
        received = std::move(banner);
    }
    std::unique_ptr<ZARBannerView> received;
    std::vector<std::string> events;
};

// The two networks of the server's mediation-waterfall.json, standing in for their adapters while
// this lives: the first never answers, the second fills. Time moves only when the test moves it.
struct TwoNetworks {
    std::shared_ptr<DVAMTestAdapterRecord> slow = [] {
        auto record = std::make_shared<DVAMTestAdapterRecord>();
        record->answer = DVAMTestAdapterAnswer::Nothing;
        return record;
    }();
    std::shared_ptr<DVAMTestAdapterRecord> filling = std::make_shared<DVAMTestAdapterRecord>();
    DVAMScopedAdapterClass slowClass{DVAMTestAdapter::adapterClass("SlowNetworkAdapter", slow)};
    DVAMScopedAdapterClass fillingClass{DVAMTestAdapter::adapterClass("FillingNetworkAdapter", filling)};
    platform::ScopedManualClock clock;

    // The first network is asked for `call` and never answers; once its time is up the second serves,
    // and the publisher, whose events are `heard`, hears of one ad.
    void firstTimesOutAndSecondServes(const std::vector<std::string>& heard, const std::string& call)
    {
        ASSERT_TRUE(platform::spinUntil([&] { return !slow->calls.empty() || !heard.empty(); }));
        EXPECT_EQ(slow->calls, std::vector<std::string>{call});
        EXPECT_TRUE(filling->calls.empty());
        clock.advance(500ms);
        ASSERT_TRUE(platform::spinUntil([&] { return !heard.empty(); }));
        ASSERT_EQ(heard, std::vector<std::string>{"received"});
    }
};

// The SDK's libraries registered against the loopback ad server and its fixtures; settings and
// registrations go back to what they were when the test goes.
class DVAMediationWaterfallTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto started = adserver::AdServer::start({.fixturesFolder = TPC_ADSERVER_FIXTURES});
        ASSERT_FALSE(started.isError());
        m_server = started.releaseValue();
        registerSDKLibraries({.adServer = m_server->baseURL()});
    }

    // A request whose slot loads the server's response at the path instead of asking for an ad.
    DVARequest requestFor(std::string_view path) const
    {
        auto extras = std::make_shared<DVAExtras>();
        extras->setAdditionalParameters(
            {{"_requestUrl", DVAURLValue(platform::URL::parse(m_server->url(path)).releaseValue())}});
        DVARequest request;
        request.registerAdNetworkExtras(extras);
        return request;
    }

    // The server's mediation-waterfall.json with each network saying the kind of ad it serves, at a
    // path of its own, as a loader's response names the networks' kinds.
    std::string waterfallServing(const std::string& responseType) const
    {
        const std::string route = std::string(TPC_ADSERVER_FIXTURES) + "/ads/mediation-waterfall.json";
        auto text = platform::readFile(route);
        auto sidecar = platform::readFile(route + ".fixture.json");
        EXPECT_FALSE(text.isError() || sidecar.isError());
        auto response = platform::parseJson(text.isError() ? "" : text.value());
        auto fixture = adserver::Fixture::parse(sidecar.isError() ? "" : sidecar.value());
        EXPECT_FALSE(response.isError() || fixture.isError());
        if (response.isError() || fixture.isError())
            return {};
        platform::Value* networks = response.value().mutableDictionary()->getMutable("ad_networks");
        for (auto& network : *networks->mutableArray())
            network.mutableDictionary()->set("response_type", responseType);
        fixture.value().body = platform::toJson(response.value());
        const std::string path = "/ads/mediation-waterfall-" + responseType + ".json";
        m_server->addFixture(path, fixture.releaseValue());
        return path;
    }

    // A banner of the kind on the window's screen, heard by m_bannerDelegate, not loaded yet.
    template<typename Banner = DVABannerView> Banner& addBanner(std::string adUnitID)
    {
        m_window.setRootViewController(std::make_unique<platform::ViewController>());
        m_window.makeKeyAndVisible();
        auto& root = *m_window.rootViewController();
        auto& banner = root.view().addSubview(std::make_unique<Banner>(kDVAAdSizeBanner));
        banner.setAdUnitID(std::move(adUnitID));
        banner.setRootViewController(&root);
        banner.setDelegate(&m_bannerDelegate);
        return banner;
    }

    // A banner on the window's screen loading the server's response at the path.
    DVABannerView& loadBanner(std::string adUnitID, std::string_view path)
    {
        auto& banner = addBanner(std::move(adUnitID));
        banner.loadRequest(requestFor(path));
        return banner;
    }

    // The hits of the server's sink at the path, whatever their queries.
    std::size_t sinkHitsOf(std::string_view path) const
    {
        std::size_t hits = 0;
        for (const auto& [pathAndQuery, count] : m_server->sinkCounts())
            if (pathAndQuery.starts_with(path))
                hits += count;
        return hits;
    }

    // The two-network waterfall's fill and both impressions reached the sinks: the fill names the
    // first network's time-out (status 2) and the second's fill (0), each with its allocation and
    // time; the network's impression carries both networks' exit codes and times.
    void expectFillAndImpressionOfTheSecondNetwork() const
    {
        EXPECT_TRUE(platform::spinUntil([&] {
            return sinkHitsOf("/sink/fill") == 1 && sinkHitsOf("/sink/impression") == 2 &&
                   platform::Application::shared().backgroundTaskCount() == 0;
        }));
        EXPECT_EQ(m_server->sinkHits("/sink/fill?net=filling-network&status=7001.2.500_7002.0.0"), 1u);
        EXPECT_EQ(m_server->sinkHits("/sink/impression?net=filling-network&aec=3,0&adt=500,0"), 1u);
        EXPECT_EQ(m_server->sinkHits("/sink/impression?net=response&q=tpc-waterfall"), 1u);
        EXPECT_EQ(sinkHitsOf("/sink/nofill"), 0u);
    }

    DVAScopedSettings m_settings;
    DVAScopedRegistrations m_registrations;
    DVAScopedMediationRegistration m_mediation;
    std::unique_ptr<adserver::AdServer> m_server;
    Delegate m_bannerDelegate;
    platform::Window m_window;
};

TEST_F(DVAMediationWaterfallTest, TheFirstNetworkTimesOutAndTheSecondServesTheBanner)
{
    m_settings.set("csi_reporting_probability", 1.0);
    TwoNetworks networks;

    auto& banner = loadBanner("tpc-waterfall-unit", "/ads/mediation-waterfall.json");
    ASSERT_NO_FATAL_FAILURE(networks.firstTimesOutAndSecondServes(m_bannerDelegate.events, "banner 320x50"));
    EXPECT_EQ(networks.filling->calls, std::vector<std::string>{"banner 320x50"});
    ASSERT_EQ(networks.filling->views.size(), 1u);
    EXPECT_EQ(banner.rootAdView(), networks.filling->views[0].get());
    EXPECT_EQ(banner.adNetworkClassName(), "FillingNetworkAdapter");

    expectFillAndImpressionOfTheSecondNetwork();

    // The slot's timings go out as it goes.
    banner.removeFromSuperview();
    std::string timings;
    EXPECT_TRUE(platform::spinUntil([&] {
        for (const auto& report : m_server->requestsForPath("/csi"))
            if (report.query && report.query->find("mediation_network_succeed") != std::string::npos)
                timings = *report.query;
        return !timings.empty();
    }));
    auto decoded = platform::percentDecode(timings).value_or(timings);
    EXPECT_NE(decoded.find("mediation_networks_fail=SlowNetworkAdapter.500"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find("mediation_network_succeed=FillingNetworkAdapter.0"), std::string::npos)
        << decoded;
    platform::drainMainLoop();
}

// The same response for an interstitial: the second network's interstitial is ready, presents itself
// when the app presents, and its impression counts then.
TEST_F(DVAMediationWaterfallTest, TheSecondNetworksInterstitialIsReadyAndPresentsItself)
{
    TwoNetworks networks;

    DVARecordingInterstitialDelegate delegate;
    DVAInterstitial interstitial("tpc-waterfall-interstitial");
    interstitial.setDelegate(&delegate);
    auto request = requestFor("/ads/mediation-waterfall.json");
    interstitial.loadRequest(request);
    ASSERT_NO_FATAL_FAILURE(networks.firstTimesOutAndSecondServes(delegate.calls, "interstitial"));
    EXPECT_TRUE(interstitial.isReady());
    EXPECT_EQ(interstitial.adNetworkClassName(), "FillingNetworkAdapter");

    platform::ViewController root;
    interstitial.presentFromRootViewController(root);
    EXPECT_EQ(networks.filling->calls, (std::vector<std::string>{"interstitial", "present"}));
    networks.filling->lastInstance()->presentAndDismissInterstitial(true);
    ASSERT_TRUE(platform::spinUntil([&] {
        return m_server->sinkHits("/sink/impression?net=filling-network&aec=3,0&adt=500,0") == 1 &&
               platform::Application::shared().backgroundTaskCount() == 0;
    }));
    EXPECT_EQ(delegate.calls,
              (std::vector<std::string>{"received", "will present", "will dismiss", "did dismiss"}));
    EXPECT_EQ(m_server->sinkHits("/sink/fill?net=filling-network&status=7001.2.500_7002.0.0"), 1u);
    platform::drainMainLoop();
}

// With the interstitial pool on, an interstitial takes a preloaded entry whose waterfall still waits for
// its first network; once that network's time is up, the waterfall goes on to the second for the
// interstitial, which is then ready.
TEST_F(DVAMediationWaterfallTest, APooledInterstitialTakenMidWaterfallGoesOnToTheNextNetwork)
{
    TwoNetworks networks;
    m_settings.set(DVAInterstitialCache::kEnabledSetting, true);
    m_settings.set("dvas:interstitial_ad_pool:max_pool_depth", 1);
    auto request = requestFor("/ads/mediation-waterfall.json");
    DVAInterstitialCache::sharedInstance().loadRequestAdUnitID(request, "tpc-pooled-waterfall");
    ASSERT_TRUE(platform::spinUntil([&] { return !networks.slow->calls.empty(); }));

    DVARecordingInterstitialDelegate delegate;
    DVAInterstitial interstitial("tpc-pooled-waterfall");
    interstitial.setDelegate(&delegate);
    interstitial.loadRequest(request);
    ASSERT_TRUE(platform::spinUntil([&] { return interstitial.slot() != nullptr; }));
    ASSERT_TRUE(interstitial.slot()->loadingRequest());
    ASSERT_EQ(interstitial.slot()->loadingRequest()->origin(), "cache") << "the pool's entry was taken";
    EXPECT_TRUE(delegate.calls.empty());
    EXPECT_TRUE(networks.filling->calls.empty());

    networks.clock.advance(500ms);
    ASSERT_TRUE(platform::spinUntil([&] { return !delegate.calls.empty(); }));
    EXPECT_EQ(delegate.calls, std::vector<std::string>{"received"});
    EXPECT_TRUE(interstitial.isReady());
    EXPECT_EQ(interstitial.adNetworkClassName(), "FillingNetworkAdapter");

    // The process's pool keeps no entry that would go on asking networks after this test.
    m_settings.set("dvas:interstitial_ad_pool:max_pool_depth", 0);
    EXPECT_TRUE(
        DVAInterstitialCache::sharedInstance().cacheEntryForRequestAdUnitID(request, "tpc-pooled-waterfall"));
    platform::drainMainLoop();
}

// The same response for a native ad loader: the second network's app-install ad becomes the publisher's
// app-install ad. Shown in the publisher's view it counts its impression and tells the network where
// it is rendered; a tap on its headline counts a click (the network does not count them itself).
TEST_F(DVAMediationWaterfallTest, TheSecondNetworksNativeAdReachesTheLoaderAsAnAppInstallAd)
{
    TwoNetworks networks;
    m_window.setRootViewController(std::make_unique<platform::ViewController>());
    m_window.makeKeyAndVisible();
    auto& root = *m_window.rootViewController();

    AppInstallReceiver receiver;
    auto loader = DVAAdLoader::initWithAdUnitIDRootViewControllerAdTypesOptions("tpc-waterfall-native", &root,
                                                                                {"2"}, {});
    loader->setDelegate(&receiver);
    auto request = requestFor("/ads/mediation-waterfall.json");
    loader->loadRequest(&request);
    ASSERT_NO_FATAL_FAILURE(networks.firstTimesOutAndSecondServes(receiver.events, "native 2"));
    auto& ad = *receiver.received;
    EXPECT_EQ(ad.headline(), "Tones in ten minutes a day");
    EXPECT_EQ(ad.callToAction(), "Install");
    EXPECT_TRUE(ad.icon());
    EXPECT_EQ(ad.adNetworkClassName(), "FillingNetworkAdapter");
    EXPECT_EQ(ad.extraAssets(), (platform::Dictionary{{"network_rank", "2"}}));
    EXPECT_TRUE(platform::spinUntil([&] {
        return sinkHitsOf("/sink/fill") == 1 && platform::Application::shared().backgroundTaskCount() == 0;
    }));
    EXPECT_EQ(m_server->sinkHits("/sink/fill?net=filling-network&status=7001.2.500_7002.0.0"), 1u);
    EXPECT_EQ(sinkHitsOf("/sink/impression"), 0u) << "not before it is seen";

    auto& view = root.view().addSubview(std::make_unique<DVANativeAppInstallAdView>());
    view.setFrame({{0, 0}, {320, 120}});
    auto& headline = view.addSubview(std::make_unique<platform::View>(platform::Rect{{8, 8}, {300, 24}}));
    view.setHeadlineView(&headline);
    view.setNativeAppInstallAd(receiver.received);
    EXPECT_TRUE(platform::spinUntil([&] {
        return sinkHitsOf("/sink/impression") == 2 &&
               platform::Application::shared().backgroundTaskCount() == 0;
    }));
    std::vector<std::string> impressions;
    for (const auto& impression : m_server->requestsForPath("/sink/impression"))
        impressions.push_back(impression.query.value_or(""));
    std::sort(impressions.begin(), impressions.end());
    EXPECT_EQ(impressions, (std::vector<std::string>{"net=filling-network&aec=3,0&adt=500,0",
                                                     "net=response&q=tpc-waterfall"}));

    ad.performClickOnViewAssetNameEnvironment(&headline, "2001", {});
    EXPECT_TRUE(platform::spinUntil([&] {
        return sinkHitsOf("/sink/click") == 1 && platform::Application::shared().backgroundTaskCount() == 0;
    }));
    EXPECT_EQ(m_server->sinkHits("/sink/click?net=filling-network"), 1u);
    // The network's own announcement of a click counts nothing more.
    auto networkAd = networks.filling->nativeAds.at(0).lock();
    ASSERT_TRUE(networkAd);
    DVAMediatedNativeAdNotificationSource::mediatedNativeAdDidRecordClick(*networkAd);
    platform::drainMainLoop();
    EXPECT_EQ(sinkHitsOf("/sink/click"), 1u);

    view.removeFromSuperview();
    loader.reset();
    platform::drainMainLoop();
}

// The same response for a custom-template loader, the second network filling a template of its own:
// the publisher who named that template gets a custom-template ad with the network's named assets,
// whose impression and asset click count through the waterfall's URLs; a publisher who named another
// template gets no ad.
TEST_F(DVAMediationWaterfallTest, TheSecondNetworksCustomTemplateAdReachesTheLoadersCustomTemplateDelegate)
{
    m_window.setRootViewController(std::make_unique<platform::ViewController>());
    m_window.makeKeyAndVisible();
    auto& root = *m_window.rootViewController();
    struct Case {
        const char* name;
        const char* templateID;
        const char* heard;
    };
    for (const Case& testCase :
         {Case{"the network's template", "10104", "received"}, Case{"another template", "777", "failed 9"}}) {
        SCOPED_TRACE(testCase.name);
        m_server->clearRequests();
        TwoNetworks networks;
        networks.filling->nativeKind = DVAMAdapterNativeAdKind::CustomTemplate;
        CustomTemplateReceiver receiver({testCase.templateID});
        auto loader = DVAAdLoader::initWithAdUnitIDRootViewControllerAdTypesOptions("tpc-waterfall-template",
                                                                                    &root, {"3"}, {});
        loader->setDelegate(&receiver);
        auto request = requestFor("/ads/mediation-waterfall.json");
        loader->loadRequest(&request);
        ASSERT_TRUE(platform::spinUntil([&] { return !networks.slow->calls.empty(); }));
        EXPECT_EQ(networks.slow->calls, std::vector<std::string>{"native 3"});
        networks.clock.advance(500ms);
        ASSERT_TRUE(platform::spinUntil([&] { return !receiver.events.empty(); }));
        EXPECT_EQ(receiver.events, std::vector<std::string>{testCase.heard});
        EXPECT_EQ(networks.filling->calls, std::vector<std::string>{"native 3"});
        if (!receiver.received) {
            loader.reset();
            platform::drainMainLoop();
            continue;
        }

        auto& ad = *receiver.received;
        EXPECT_EQ(ad.templateID(), "10104");
        EXPECT_EQ(ad.availableAssetKeys(), (std::vector<std::string>{"headline", "icon"}));
        EXPECT_EQ(ad.stringForKey("headline"), "Tones in ten minutes a day");
        EXPECT_EQ(ad.imageForKey("icon"), networks.filling->nativeAds.at(0).lock()->icon());
        EXPECT_EQ(ad.adNetworkClassName(), "FillingNetworkAdapter");
        ad.recordImpression();
        ad.performClickOnAssetWithKey("headline");
        EXPECT_TRUE(platform::spinUntil([&] {
            return m_server->requestsForPath("/sink/impression").size() == 2 &&
                   m_server->requestsForPath("/sink/click").size() == 1 &&
                   platform::Application::shared().backgroundTaskCount() == 0;
        }));
        loader.reset();
        platform::drainMainLoop();
    }
}

// The same response for a banner loader, its networks serving banners: the second network's banner
// reaches the loader as a ZAR banner showing the network's view. The fill names both networks; shown
// on screen, the banner counts its impression with both networks' exit codes and times.
TEST_F(DVAMediationWaterfallTest, TheSecondNetworksBannerReachesABannerLoaderAsAZARBanner)
{
    TwoNetworks networks;
    m_window.setRootViewController(std::make_unique<platform::ViewController>());
    m_window.makeKeyAndVisible();
    auto& root = *m_window.rootViewController();

    BannerReceiver receiver;
    auto loader = DVAAdLoader::initWithAdUnitIDRootViewControllerAdTypesOptions("tpc-waterfall-banners",
                                                                                &root, {"-1"}, {});
    loader->setDelegate(&receiver);
    ASSERT_EQ(loader->delegate(), &receiver);
    auto request = requestFor(waterfallServing("banner"));
    loader->loadRequest(&request);
    ASSERT_NO_FATAL_FAILURE(networks.firstTimesOutAndSecondServes(receiver.events, "banner 320x50"));
    ASSERT_TRUE(receiver.received);
    auto& banner = root.view().addSubview(std::move(receiver.received));
    ASSERT_EQ(networks.filling->views.size(), 1u);
    EXPECT_EQ(banner.rootAdView(), networks.filling->views[0].get());
    EXPECT_EQ(banner.adNetworkClassName(), "FillingNetworkAdapter");
    EXPECT_EQ(banner.adUnitID(), "tpc-waterfall-banners");
    EXPECT_EQ(banner.rootViewController(), &root);
    EXPECT_TRUE(DVAAdSizesAreEqual(banner.adSize(), kDVAAdSizeBanner));
    EXPECT_EQ(banner.validAdSizes().size(), 1u);
    expectFillAndImpressionOfTheSecondNetwork();

    banner.removeFromSuperview();
    loader.reset();
    platform::drainMainLoop();
}

// The SDK's own network as two entries of a waterfall, served by its own adapter: the first entry's ad
// unit has no ad, the second's banner is shown in the app's banner, its fill names both entries and its
// impression counts once it is seen.
TEST_F(DVAMediationWaterfallTest, TheSDKsOwnAdapterServesTheSecondEntryAfterTheFirstHasNoAd)
{
    auto& banner = loadBanner("tpc-own-waterfall-unit", "/ads/own-network-waterfall.json");
    auto& delegate = m_bannerDelegate;

    ASSERT_TRUE(platform::spinUntil([&] { return !delegate.events.empty(); }));
    EXPECT_EQ(delegate.events, std::vector<std::string>{"received"});
    EXPECT_EQ(banner.adNetworkClassName(), "DVAMAdapterDoruvaZuZidAds");
    auto* shown = dynamic_cast<DVABannerView*>(banner.rootAdView());
    ASSERT_TRUE(shown) << "the own network's banner view is shown in the app's banner";
    EXPECT_TRUE(shown->isMediated());
    EXPECT_EQ(shown->adUnitID(), "tpc-own-banner");
    EXPECT_TRUE(platform::spinUntil([&] {
        return m_server->requestsForPath("/sink/fill").size() == 1 &&
               m_server->requestsForPath("/sink/impression").size() >= 1 &&
               platform::Application::shared().backgroundTaskCount() == 0;
    }));
    const auto fill = m_server->requestsForPath("/sink/fill").at(0).query.value_or("");
    EXPECT_TRUE(fill.starts_with("net=own-banner&status=7101.1.")) << fill;
    EXPECT_NE(fill.find("_7102.0."), std::string::npos) << fill;
    EXPECT_EQ(m_server->sinkHits("/sink/impression?net=own-banner&aec=1,0"), 1u);
    EXPECT_TRUE(m_server->requestsForPath("/sink/nofill").empty());
    EXPECT_EQ(m_server->requestsForPath("/ads/empty").size(), 1u);
    EXPECT_EQ(m_server->requestsForPath("/ads/banner.html").size(), 1u);

    // A new root view controller reaches the shown banner and the slot's own ad view behind it.
    platform::ViewController presenter;
    banner.setRootViewController(&presenter);
    EXPECT_EQ(shown->rootViewController(), &presenter);
    auto* slotAdView = dynamic_cast<DVAAdView*>(&banner.slot().adView()->view());
    ASSERT_TRUE(slotAdView);
    EXPECT_EQ(slotAdView->viewController(), &presenter);
    banner.removeFromSuperview();
    platform::drainMainLoop();
}

// The SDK's own network as two entries of an interstitial's waterfall: the first entry's ad has none to
// show, the second's interstitial is ready through the SDK's own adapter and shows full screen when
// the app presents, counting the entry's impression then.
TEST_F(DVAMediationWaterfallTest, TheSDKsOwnAdapterServesTheSecondEntrysInterstitial)
{
    platform::Window window;
    window.setRootViewController(std::make_unique<platform::ViewController>());
    window.makeKeyAndVisible();

    DVARecordingInterstitialDelegate delegate;
    DVAInterstitial interstitial("tpc-own-waterfall-interstitial");
    interstitial.setDelegate(&delegate);
    interstitial.loadRequest(requestFor("/ads/own-network-interstitial.json"));
    ASSERT_TRUE(platform::spinUntil([&] { return !delegate.calls.empty(); }));
    EXPECT_EQ(delegate.calls, std::vector<std::string>{"received"});
    EXPECT_EQ(interstitial.adNetworkClassName(), "DVAMAdapterDoruvaZuZidAds");
    EXPECT_TRUE(platform::spinUntil([&] {
        return m_server->requestsForPath("/sink/fill").size() == 1 &&
               platform::Application::shared().backgroundTaskCount() == 0;
    }));
    const auto fill = m_server->requestsForPath("/sink/fill").at(0).query.value_or("");
    EXPECT_TRUE(fill.starts_with("net=own-interstitial&status=7601.1.")) << fill;
    EXPECT_TRUE(m_server->requestsForPath("/sink/impression").empty()) << "not before it shows";

    interstitial.presentFromRootViewController(*window.rootViewController());
    ASSERT_TRUE(platform::spinUntil([&] { return delegate.calls.size() >= 2; }));
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"received", "will present"}));
    EXPECT_TRUE(platform::spinUntil([&] {
        return m_server->sinkHits("/sink/impression?net=own-interstitial") == 1 &&
               platform::Application::shared().backgroundTaskCount() == 0;
    }));
    platform::drainMainLoop();
}

// A publisher who counts impressions by hand: the SDK's own network serves the entry that says so with
// a ZAR banner of its own, and the impression the publisher records on its banner reaches the manual
// impression URLs of that banner's ad.
TEST_F(DVAMediationWaterfallTest, APublishersManualImpressionReachesTheOwnNetworksAd)
{
    auto& banner = addBanner<ZARBannerView>("tpc-own-manual-unit");
    banner.setEnableManualImpressions(true);
    banner.loadRequest(requestFor("/ads/own-network-manual-impression.json"));
    ASSERT_TRUE(platform::spinUntil([&] { return !m_bannerDelegate.events.empty(); }));
    EXPECT_EQ(m_bannerDelegate.events, std::vector<std::string>{"received"});
    EXPECT_TRUE(dynamic_cast<ZARBannerView*>(banner.rootAdView())) << "the own network's banner is a ZAR one";
    constexpr std::string_view manualPing = "/sink/manual?creative=banner";
    EXPECT_EQ(m_server->sinkHits(manualPing), 0u);

    banner.recordImpression();
    EXPECT_TRUE(platform::spinUntil([&] {
        return m_server->sinkHits(manualPing) == 1 &&
               platform::Application::shared().backgroundTaskCount() == 0;
    }));
    banner.removeFromSuperview();
    platform::drainMainLoop();
}

// Once the SDK's own adapter has stopped being its connector's delegate, a manual impression reported
// on that connector no longer reaches the adapter's ZAR banner; the live adapter's banner still counts
// it.
TEST_F(DVAMediationWaterfallTest, AStoppedOwnAdapterNoLongerHearsManualImpressions)
{
    auto config = DVAMConfigFromJSON(R"({"ad_networks": [{"id": "own-manual",
        "adapters": ["DVAMAdapterDoruvaZuZidAds"], "data": {"pubid": "tpc-own-banner"},
        "ad": {"ad_url": "{{base}}/ads/banner.html", "manual_impression_urls": []}}]})",
                                     m_server->baseURL());
    ASSERT_TRUE(config);
    DVAMPresentingSlotOwner owner;
    auto slot = DVASlot::initWithoutAdView();
    slot->setOwner(&owner);
    DVAMRecordingConnectorDelegate waterfall(slot);
    auto loadedConnector = [&] {
        auto connector = DVAMAdNetworkConnectorBanner::initWithConfigNetworkConfig(
            config, config->adNetworkConfigs().front());
        connector->setAdManager(&waterfall);
        connector->setUpAdapter();
        connector->getAdFromAdapterWithType(DVAAdType::bannerAdTypeForSize(kDVAAdSizeBanner));
        return connector;
    };
    auto stopped = loadedConnector();
    auto live = loadedConnector();
    ASSERT_TRUE(platform::spinUntil([&] { return waterfall.results.size() == 2; }));
    EXPECT_EQ(waterfall.results, (std::vector<std::string>{"view", "view"}));

    stopped->askAdapterToStopBeingDelegate();
    stopped->reportManualImpression();
    live->reportManualImpression();
    constexpr std::string_view manualPing = "/sink/manual?creative=banner";
    EXPECT_TRUE(platform::spinUntil([&] {
        return m_server->sinkHits(manualPing) >= 1 &&
               platform::Application::shared().backgroundTaskCount() == 0;
    }));
    platform::drainMainLoop();
    EXPECT_EQ(m_server->sinkHits(manualPing), 1u);
}

} // namespace
} // namespace ads
