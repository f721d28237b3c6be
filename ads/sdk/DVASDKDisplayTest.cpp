// The SDK's road to an ad URL with its core page on the full engine, under the display ./test
// provides: the page loads from the loopback ad server into a real WebKitWebView, the constants it
// delivers land in the settings, and a banner slot's first load fetches the ad URL the page built.
// Then a public banner view in the app's own window shows the served HTML ad.

#include "ads/core/DVASDKCoreAdURLBuilder.h"
#include "ads/core/DVASDKCoreController.h"
#include "ads/display/DVAAdView.h"
#include "ads/formats/DVABannerView.h"
#include "ads/formats/DVAInterstitial.h"
#include "ads/formats/DVAInterstitialCache.h"
#include "ads/formats/DVAInterstitialViewController.h"
#include "ads/formats/DVARecordingInterstitialDelegate.h"
#include "ads/formats/DVARecordingRewardedDelegate.h"
#include "ads/formats/DVARewardBasedVideoAd.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/foundation/DVASDKCoreCommandRunner.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "ads/loading/DVAAdLoader.h"
#include "ads/loading/DVARequest.h"
#include "ads/native/DVANativeAppInstallAd.h"
#include "ads/sdk/DVAAppInstallAdReceiver.h"
#include "ads/sdk/DVAAutoClickRoad.h"
#include "ads/sdk/DVABannerAdRoad.h"
#include "ads/sdk/DVABannerScreen.h"
#include "ads/sdk/DVASDK.h"
#include "ads/sdk/DVASlotRoadRecorders.h"
#include "ads/sdk/DVAWindowColours.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowHost.h"
#include "platform/ui/XTestInput.h"
#include "platform/web/WebKitGtkWebView.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

namespace ads {
namespace {

using namespace std::chrono_literals;

// A window whose layer hosts the WebKit views the test makes, for as long as the test runs.
class WebKitHostWindow {
public:
    WebKitHostWindow()
    {
        if (!gtk_init_check()) {
            std::fprintf(stderr, "the display tests need DISPLAY\n");
            std::abort();
        }
        m_window = gtk_window_new();
        GtkWidget* layer = gtk_fixed_new();
        gtk_window_set_child(GTK_WINDOW(m_window), layer);
        gtk_window_present(GTK_WINDOW(m_window));
        platform::WebKitGtkWebView::setHostLayer(layer);
    }
    ~WebKitHostWindow()
    {
        platform::WebKitGtkWebView::setHostLayer(nullptr);
        gtk_window_destroy(GTK_WINDOW(m_window));
        platform::drainMainLoop();
    }

private:
    GtkWidget* m_window;
};

TEST(DVASDKDisplayTest, OnTheFullEngineABannerSlotsFirstLoadFetchesTheAdURLTheCorePageBuilt)
{
    DVAScopedRegistrations registrations;
    WebKitHostWindow window;
    DVAScopedSettings settings;
    auto server = adserver::AdServer::start({.fixturesFolder = TPC_ADSERVER_FIXTURES});
    ASSERT_FALSE(server.isError());
    {
        // The libraries as the SDK's start hands them over, with a core controller of our own whose page
        // runs on the full engine rather than the script-only one.
        registerSDKLibraries({});
        auto controller = DVASDKCoreController::create(
            {.pageURL =
                 *DVASDKCoreController::SDKCorePageURLOnServer(*DVAAdServer::parse((*server)->baseURL())),
             .webViewFactory =
                 [] { return std::unique_ptr<platform::WebView>(new platform::WebKitGtkWebView); },
             .plainRequestParameters = [] { return DVARequest().threadSafeParameters(); }});
        DVARegisterSDKCoreCommandRunner(controller);
        DVARegisterSDKCoreAdURLBuilder(controller);
        auto fetcher = std::make_shared<DVARecordingSlotAdFetcher>();
        DVARegisterSlotAdFetcher(fetcher);

        DVARecordingBannerSlotOwner owner;
        auto slot = DVAStartBannerSlotLoad(owner, "tpc-banner-0001");
        // A web process takes a second or two to start.
        ASSERT_TRUE(
            platform::spinUntil([&] { return !fetcher->urls.empty() || !owner.failures.empty(); }, 30s));

        EXPECT_EQ(owner.failures, std::vector<std::string>{});
        ASSERT_TRUE(slot->requestID());
        EXPECT_EQ(fetcher->urls,
                  std::vector<std::string>{(*server)->url(
                      "/ads/banner.html?ad_unit=tpc-banner-0001&request_id=" + *slot->requestID())});
        EXPECT_EQ(slot->state(), DVASlotState::FetchingAd);
        ASSERT_TRUE(
            platform::spinUntil([&] { return DVASettingsObject("csi_reporting_url").has_value(); }, 10s));
        EXPECT_EQ(DVASettingsObject("csi_reporting_url"), platform::Value((*server)->url("/csi")));

        slot.reset();
        controller.reset();
        platform::drainMainLoop();
    }
}

// The whole road of one banner ad with the core page and the ad on WebKitGTK, as the app shows them;
// the window's tap on the ad clicks its link.
TEST(DVASDKDisplayTest, OnTheFullEngineABannerSlotRendersItsAdAndItsImpressionAndClickReachTheServer)
{
    WebKitHostWindow window;
    // A web process takes a second or two to start, for the core page, the ad and the landing page.
    // The page takes the person's click itself, made by the X server in the middle of its widget.
    DVAExpectBannerAdRoadOnTheLoopbackServer(60s, [](DVASlotAdView& adView, const adserver::AdServer&) {
        auto* shown = dynamic_cast<DVAAdView*>(&adView.view());
        ASSERT_TRUE(shown);
        auto* page = dynamic_cast<platform::WebKitGtkWebView*>(&shown->webView().webView());
        ASSERT_TRUE(page && page->widget());
        ASSERT_TRUE(platform::spinUntil([&] { return page->takesNativeInput(); }, 5s));
        auto input = platform::XTestInput::create(GTK_WIDGET(page->widget()));
        ASSERT_TRUE(input) << "the display test needs an X server with the test extension";
        auto middle = page->bounds().center();
        input->tap(middle);
    });
}

// A creative that sends the person to a store page as soon as it shows, on WebKitGTK.
TEST(DVASDKDisplayTest, OnTheFullEngineACreativeThatNavigatesBeforeATouchIsBlockedReportedAndPinged)
{
    WebKitHostWindow window;
    // A web process takes a second or two to start, for the core page and for the ad.
    DVAExpectAutoClickBlockedOnTheLoopbackServer(60s);
}

// Whether the window's screenshot shows the served creative's blue (#1a73e8) at the point.
bool snapshotShowsTheCreativeAt(platform::WindowHost& host, platform::Point point)
{
    auto colours = DVAWindowColoursAt(host, {point});
    return colours.size() == 1 && colours[0].isNear({0x1a, 0x73, 0xe8}, 16);
}

// What the app does on its screens: a banner view in its window, served by the loopback ad server
// through the whole SDK, shows the HTML ad's pixels and counts its one impression.
TEST(DVASDKDisplayTest, ABannerViewInAWindowShowsItsHTMLAdAndCountsOneImpression)
{
    DVAScopedRegistrations registrations;
    platform::Application::shared().resetForTesting();
    platform::Screen::main().resetForTesting();
    auto host = platform::WindowHost::create("banner display test");
    ASSERT_NE(host, nullptr) << "the display test needs DISPLAY";
    DVAScopedSettings settings;
    auto server = adserver::AdServer::start({.fixturesFolder = TPC_ADSERVER_FIXTURES});
    ASSERT_FALSE(server.isError());
    {
        startSDK({.adServer = (*server)->baseURL()});
        platform::Window window;
        window.setRootViewController(std::make_unique<DVABannerScreen>());
        auto& screen = static_cast<DVABannerScreen&>(*window.rootViewController());
        screen.view().setBackgroundColor(platform::Color::whiteColor());
        window.makeKeyAndVisible();
        host->present();
        ASSERT_TRUE(platform::spinUntil([&] { return host->isMapped(); }));

        auto& banner = screen.view().addSubview(
            std::make_unique<DVABannerView>(kDVAAdSizeBanner, platform::Point{0, 300}));
        banner.setRootViewController(&screen);
        banner.setDelegate(&screen);
        banner.setAdUnitID("tpc-banner-0001");
        banner.loadRequest(DVARequest());
        // A web process takes a second or two to start, for the core page and again for the ad.
        ASSERT_TRUE(
            platform::spinUntil([&] { return screen.received > 0 || !screen.failures.empty(); }, 60s));
        EXPECT_EQ(screen.failures, std::vector<std::string>{});
        EXPECT_EQ(screen.received, 1);

        // Beside the creative's text, on its background, against the white screen.
        auto frame = banner.convertRectToView(banner.bounds(), nullptr);
        platform::Point point{frame.origin.x + 8, frame.origin.y + frame.size.height / 2};
        // The web process paints on its own time; a look every quarter of a second leaves it the main loop.
        bool shown = false;
        for (int look = 0; look < 40 && !shown; ++look) {
            platform::spinFor(250ms);
            shown = snapshotShowsTheCreativeAt(*host, point);
        }
        EXPECT_TRUE(shown);
        ASSERT_TRUE(platform::spinUntil(
            [&] { return (*server)->sinkHits("/sink/impression?creative=banner") > 0; }, 10s));
        platform::spinFor(100ms);
        EXPECT_EQ((*server)->sinkHits("/sink/impression?creative=banner"), 1u);

        banner.removeFromSuperview();
        platform::drainMainLoop();
    }
    host.reset();
    platform::drainMainLoop();
}

// The SDK started against the loopback ad server with its core page on WebKitGTK, and a window whose
// root controller full-screen ads are presented from, as the app has them.
class DVASDKFullEngineTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto server = adserver::AdServer::start({.fixturesFolder = TPC_ADSERVER_FIXTURES});
        ASSERT_FALSE(server.isError());
        m_server = server.releaseValue();
        startSDK({.adServer = m_server->baseURL()});
        m_window.setRootViewController(std::make_unique<platform::ViewController>());
        m_window.makeKeyAndVisible();
    }
    void TearDown() override { platform::drainMainLoop(); }

    platform::ViewController& screen() { return *m_window.rootViewController(); }

    DVAScopedRegistrations m_registrations;
    WebKitHostWindow m_host;
    DVAScopedSettings m_settings;
    std::unique_ptr<adserver::AdServer> m_server;
    platform::Window m_window{platform::Screen::main().bounds()};
};

// The interstitial's whole road on WebKitGTK, as the app's back button takes it: the loopback server's
// HTML ad loads, is shown full screen over the app's screen, counts its impression as it is presented
// and closes with its close button.
TEST_F(DVASDKFullEngineTest, OnTheFullEngineAnInterstitialLoadsShowsCountsItsImpressionAndClosesWithItsButton)
{
    auto& screen = this->screen();

    DVARecordingInterstitialDelegate delegate;
    delegate.knowsFailedPresentation = true;
    DVAInterstitial interstitial("tpc-interstitial-0001");
    interstitial.setDelegate(&delegate);
    interstitial.loadRequest(DVARequest());
    // A web process takes a second or two to start, for the core page and again for the ad.
    ASSERT_TRUE(platform::spinUntil([&] { return interstitial.isReady() || !delegate.calls.empty(); }, 60s));
    ASSERT_EQ(delegate.calls, std::vector<std::string>{"received"})
        << (delegate.failures.empty() ? "" : delegate.failures[0].localizedDescription());
    auto sinkHits = [&](std::string_view sink) { return m_server->sinkHits(sink); };
    EXPECT_EQ(sinkHits("/sink/impression?creative=interstitial"), 0u) << "not before it shows";

    interstitial.presentFromRootViewController(screen);
    auto controller = interstitial.viewController();
    ASSERT_TRUE(controller);
    ASSERT_TRUE(platform::spinUntil([&] { return controller->isAppeared(); }, 10s));
    EXPECT_EQ(screen.presentedViewController(), controller.get());
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"received", "will present"}));
    ASSERT_TRUE(controller->adView());
    EXPECT_EQ(controller->adView()->superview(), &controller->view());
    ASSERT_TRUE(
        platform::spinUntil([&] { return sinkHits("/sink/impression?creative=interstitial") > 0; }, 10s));

    auto* closeButton = controller->closeButton();
    ASSERT_TRUE(closeButton && closeButton->window()) << "the close button is on screen";
    closeButton->sendActionsForControlEvents(platform::ControlEvents::TouchUpInside);
    ASSERT_TRUE(platform::spinUntil([&] { return delegate.calls.size() == 4; }, 10s));
    EXPECT_EQ(delegate.calls,
              (std::vector<std::string>{"received", "will present", "will dismiss", "did dismiss"}));
    EXPECT_EQ(screen.presentedViewController(), nullptr);
    EXPECT_EQ(controller->adView(), nullptr) << "the closed ad's web view went";
    platform::spinFor(20ms);
    EXPECT_EQ(sinkHits("/sink/impression?creative=interstitial"), 1u);
    EXPECT_FALSE(interstitial.isReady());

    controller.reset();
}

// The interstitial pool on WebKitGTK, which the loopback server's core page turns on. The app's first
// interstitial of an ad unit loads its own ad and brings the core page up; from then on the ad unit's
// pool holds two preloaded ads, and the next interstitial takes the older one instead of asking for an
// ad, shows it and counts its impression; the take is reported as "cache:pop" to the CSI sink, and the
// pool loads another ad in its place.
TEST_F(DVASDKFullEngineTest, OnTheFullEngineAPooledInterstitialIsTakenShownAndReplaced)
{
    m_settings.set("csi_reporting_probability", 1.0);
    const std::string adUnit = "tpc-interstitial-pool";
    auto adsFetched = [&] {
        std::size_t fetched = 0;
        for (const auto& request : m_server->requestsForPath("/ads/interstitial.html"))
            fetched += request.query.value_or("").find("ad_unit=" + adUnit + "&") != std::string::npos;
        return fetched;
    };
    DVARecordingInterstitialDelegate firstDelegate;
    DVAInterstitial first(adUnit);
    first.setDelegate(&firstDelegate);
    first.loadRequest(DVARequest());
    // A web process takes a second or two to start, for the core page and again for each ad.
    ASSERT_TRUE(platform::spinUntil([&] { return !firstDelegate.calls.empty(); }, 60s));
    ASSERT_EQ(firstDelegate.calls, std::vector<std::string>{"received"});
    ASSERT_TRUE(DVAInterstitialCache::isEnabled()) << "the core page's constants turned the pool on";
    auto& cache = DVAInterstitialCache::sharedInstance();
    cache.loadRequestAdUnitID(DVARequest(), adUnit);
    auto key = DVAInterstitialRequestKey::forRequest(DVARequest(), adUnit);
    ASSERT_TRUE(key);
    auto* pool = cache.poolForKey(*key);
    ASSERT_TRUE(pool);
    ASSERT_TRUE(platform::spinUntil([&] { return adsFetched() == 3 && pool->entryCount() == 2; }, 60s))
        << "the first interstitial's own ad and the pool's two";

    DVARecordingInterstitialDelegate delegate;
    delegate.knowsFailedPresentation = true;
    DVAInterstitial interstitial(adUnit);
    interstitial.setDelegate(&delegate);
    interstitial.loadRequest(DVARequest());
    ASSERT_TRUE(platform::spinUntil([&] { return interstitial.isReady() || !delegate.calls.empty(); }, 60s));
    ASSERT_EQ(delegate.calls, std::vector<std::string>{"received"});
    ASSERT_TRUE(interstitial.slot() && interstitial.slot()->loadingRequest());
    EXPECT_EQ(interstitial.slot()->loadingRequest()->origin(), "cache")
        << "the pool's ad, not one of its own";

    // The take is reported once the entry has gone to the interstitial.
    std::string report;
    ASSERT_TRUE(platform::spinUntil(
        [&] {
            for (const auto& request : m_server->requestsForPath("/csi")) {
                auto decoded = platform::percentDecode(request.query.value_or("")).value_or("");
                if (decoded.find("cache:pop") != std::string::npos)
                    report = decoded;
            }
            return !report.empty();
        },
        20s));
    EXPECT_NE(report.find("cache_rq"), std::string::npos) << report;
    // The pool loads another ad to stand where the taken one stood.
    ASSERT_TRUE(platform::spinUntil([&] { return adsFetched() == 4 && pool->entryCount() == 2; }, 60s));

    interstitial.presentFromRootViewController(screen());
    auto controller = interstitial.viewController();
    ASSERT_TRUE(controller);
    ASSERT_TRUE(platform::spinUntil([&] { return controller->isAppeared(); }, 10s));
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"received", "will present"}));
    ASSERT_TRUE(platform::spinUntil(
        [&] { return m_server->sinkHits("/sink/impression?creative=interstitial") > 0; }, 10s));
    platform::spinFor(20ms);
    EXPECT_EQ(m_server->sinkHits("/sink/impression?creative=interstitial"), 1u)
        << "only the ad shown counts, not the ones waiting in the pool";
    EXPECT_EQ(adsFetched(), 4u);

    controller->closeButton()->sendActionsForControlEvents(platform::ControlEvents::TouchUpInside);
    ASSERT_TRUE(platform::spinUntil([&] { return delegate.calls.size() == 4; }, 10s));
    controller.reset();
}

// A rewarded ad's whole road on WebKitGTK: the core page answers the rewarded request with the loopback
// server's rewarded creative, which shows full screen, plays to its end once it is on screen and grants
// its reward; its impression counts as it shows, and its close button gives the screen back.
TEST_F(DVASDKFullEngineTest, OnTheFullEngineARewardedAdLoadsShowsRewardsAndCloses)
{
    auto& screen = this->screen();

    DVARecordingRewardedDelegate delegate;
    delegate.recordsMetadata = false;
    auto rewarded = DVARewardBasedVideoAd::create();
    rewarded->setDelegate(&delegate);
    rewarded->loadRequestWithAdUnitID(DVARequest(), "tpc-rewarded-0001");
    // A web process takes a second or two to start, for the core page and again for the ad.
    ASSERT_TRUE(platform::spinUntil([&] { return rewarded->isReady() || !delegate.calls.empty(); }, 60s));
    ASSERT_EQ(delegate.calls.at(0), "received");
    auto sinkHits = [&](std::string_view sink) { return m_server->sinkHits(sink); };
    EXPECT_EQ(sinkHits("/sink/impression?creative=rewarded"), 0u) << "not before it shows";

    rewarded->presentFromRootViewController(screen);
    EXPECT_FALSE(rewarded->isReady());
    ASSERT_TRUE(platform::spinUntil([&] { return delegate.calls.size() >= 5; }, 20s))
        << testing::PrintToString(delegate.calls);
    EXPECT_EQ(delegate.calls,
              (std::vector<std::string>{"received", "open", "start", "reward coins 10", "complete"}));
    ASSERT_TRUE(platform::spinUntil([&] { return sinkHits("/sink/impression?creative=rewarded") > 0; }, 10s));

    auto controller = rewarded->interstitial()->viewController();
    ASSERT_TRUE(controller && controller->closeButton());
    controller->closeButton()->sendActionsForControlEvents(platform::ControlEvents::TouchUpInside);
    ASSERT_TRUE(platform::spinUntil([&] { return delegate.calls.size() == 6; }, 10s));
    EXPECT_EQ(delegate.calls.back(), "close");
    EXPECT_EQ(screen.presentedViewController(), nullptr);
    EXPECT_EQ(sinkHits("/sink/impression?creative=rewarded"), 1u);

    controller.reset();
    rewarded.reset();
}

// A native loader's mediation response whose two entries are the SDK's own network: the first entry's
// ad unit has no ad, the second's app-install ad comes through the SDK's own adapter and its ad loader,
// on WebKitGTK, to the publisher's loader as the SDK's own native ad; the fill ping names both entries.
TEST_F(DVASDKFullEngineTest, OnTheFullEngineTheSDKsOwnAdapterServesANativeEntryAfterOneWithoutAnAd)
{
    DVAAppInstallAdReceiver receiver;
    // The core page answers this ad unit with the mediation response.
    auto loader = DVAAdLoader::initWithAdUnitIDRootViewControllerAdTypesOptions("tpc-native-0001/waterfall",
                                                                                &screen(), {"2"}, {});
    loader->setDelegate(&receiver);
    loader->loadRequest(nullptr);
    // Web processes take a second or two to start: the core page and the support page.
    ASSERT_TRUE(platform::spinUntil([&] { return receiver.received || !receiver.failures.empty(); }, 60s));
    ASSERT_EQ(receiver.failures, std::vector<std::string>{});
    EXPECT_TRUE(receiver.received->headline());
    ASSERT_TRUE(platform::spinUntil(
        [&] { return !m_server->requestsForPath("/sink/own-native-fill").empty(); }, 10s));
    const auto fill = m_server->requestsForPath("/sink/own-native-fill").at(0).query.value_or("");
    EXPECT_TRUE(fill.starts_with("status=7401.1.")) << fill;
    EXPECT_NE(fill.find("_7402.0."), std::string::npos) << fill;
    EXPECT_TRUE(m_server->requestsForPath("/sink/own-native-nofill").empty());

    loader.reset();
}

// A rewarded ad's waterfall of the SDK's own network on WebKitGTK: the first entry's ad unit has no ad,
// the second's rewarded creative loads through the SDK's own adapter into a rewarded ad of its own;
// presented, it plays and rewards, and the entry's fill, impression, start and reward pings reach the
// server.
TEST_F(DVASDKFullEngineTest, OnTheFullEngineTheSDKsOwnAdapterServesARewardedEntryAfterOneWithoutAnAd)
{
    auto& screen = this->screen();

    DVARecordingRewardedDelegate delegate;
    delegate.recordsMetadata = false;
    auto rewarded = DVARewardBasedVideoAd::create();
    rewarded->setDelegate(&delegate);
    // The core page answers this ad unit with the mediation response.
    rewarded->loadRequestWithAdUnitID(DVARequest(), "tpc-rewarded-0001/waterfall");
    ASSERT_TRUE(platform::spinUntil([&] { return rewarded->isReady() || !delegate.calls.empty(); }, 60s));
    ASSERT_EQ(delegate.calls, std::vector<std::string>{"received"});
    EXPECT_EQ(rewarded->adNetworkClassName(), "DVAMAdapterDoruvaZuZidAds");

    rewarded->presentFromRootViewController(screen);
    ASSERT_TRUE(platform::spinUntil([&] { return delegate.calls.size() >= 5; }, 20s))
        << testing::PrintToString(delegate.calls);
    EXPECT_EQ(delegate.calls,
              (std::vector<std::string>{"received", "open", "start", "reward coins 10", "complete"}));
    auto requests = [&](std::string_view path) { return m_server->requestsForPath(path); };
    ASSERT_TRUE(platform::spinUntil([&] { return !requests("/sink/own-rewarded-reward").empty(); }, 10s));
    const auto fill = requests("/sink/own-rewarded-fill").at(0).query.value_or("");
    EXPECT_TRUE(fill.starts_with("status=7501.1.")) << fill;
    EXPECT_NE(fill.find("_7502.0."), std::string::npos) << fill;
    EXPECT_EQ(requests("/sink/own-rewarded-impression").size(), 1u);
    EXPECT_EQ(requests("/sink/own-rewarded-start").size(), 1u);
    EXPECT_EQ(requests("/sink/own-rewarded-reward").at(0).query, "item=coins&amount=10");
    EXPECT_TRUE(requests("/sink/own-rewarded-nofill").empty());

    rewarded.reset();
}

} // namespace
} // namespace ads
