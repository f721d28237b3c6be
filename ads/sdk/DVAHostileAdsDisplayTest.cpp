// Ads that ask too much of the app, on WebKitGTK in the app's window, served by the loopback ad server
// through the whole SDK. The ads' pages share one web process: a creative that stalls it or floods the
// app has it ended, and every ad in it hears so, so that nothing dead is shown, counted or waited for. A
// tap on a creative that then asks to open its landing page again and again opens one browser. A
// waterfall answer holding a number no double holds still serves its banner, and one that cannot be read
// fails the banner, saying why.

#include "ads/display/DVAAdView.h"
#include "ads/display/DVABrowserViewController.h"
#include "ads/formats/DVABannerView.h"
#include "ads/formats/DVAInterstitial.h"
#include "ads/formats/DVARecordingInterstitialDelegate.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "ads/loading/DVARequest.h"
#include "ads/sdk/DVABannerScreen.h"
#include "ads/sdk/DVASDK.h"
#include "platform/foundation/FileManager.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/RealScreen.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowHost.h"
#include "platform/ui/XTestInput.h"
#include "tools/adserver/AdServer.h"
#include "tools/adserver/GeneratedVideoClip.h"

#include <gtest/gtest.h>

#include <mutex>

namespace ads {
namespace {

using namespace std::chrono_literals;

class DVAHostileAdsDisplayTest : public testing::Test {
protected:
    void SetUp() override
    {
        platform::Application::shared().resetForTesting();
        platform::Screen::main().resetForTesting();
        m_host = platform::WindowHost::create("hostile ads display test");
        ASSERT_NE(m_host, nullptr) << "the display test needs DISPLAY";
        auto server = adserver::AdServer::start({.fixturesFolder = TPC_ADSERVER_FIXTURES});
        ASSERT_FALSE(server.isError());
        m_server = server.releaseValue();
        ASSERT_FALSE(adserver::addGeneratedVideoClip(*m_server).isError());
        DVALogger::sharedInstance().setLineWriter([this](const std::string& line) {
            std::lock_guard lock(m_logMutex);
            m_logLines.push_back(line);
        });
        startSDK({.adServer = m_server->baseURL()});

        m_window.setRootViewController(std::make_unique<DVABannerScreen>());
        m_window.rootViewController()->view().setBackgroundColor(platform::Color::whiteColor());
        m_window.makeKeyAndVisible();
        m_host->present();
        ASSERT_TRUE(platform::spinUntil([&] { return m_host->isMapped(); }));
    }
    void TearDown() override
    {
        for (auto& banner : m_banners)
            if (banner)
                (void)banner->removeFromSuperview();
        platform::drainMainLoop();
        DVALogger::sharedInstance().waitForLogging();
        DVALogger::sharedInstance().setLineWriter({});
        m_host.reset();
        m_server.reset();
        platform::drainMainLoop();
    }

    DVABannerScreen& screen() { return static_cast<DVABannerScreen&>(*m_window.rootViewController()); }

    // The creative of the server's fixtures, with its headers (a banner's size when it has none), for
    // every banner the core page answers.
    void serveEveryBanner(const std::string& creative)
    {
        std::string folder = std::string(TPC_ADSERVER_FIXTURES) + "/ads/";
        auto sidecar = platform::readFile(folder + creative + ".fixture.json");
        auto fixture = adserver::Fixture::parse(
            sidecar.isError() ? R"({"headers": {"x-zeva-ad-size": "320x50"}})" : *sidecar);
        ASSERT_FALSE(fixture.isError());
        auto body = platform::readFile(folder + creative);
        ASSERT_FALSE(body.isError());
        fixture->body = *body;
        fixture->contentType = "text/html; charset=utf-8";
        for (auto route : {"/ads/banner.html", "/ads/mraid-banner.html"})
            m_server->addFixture(route, *fixture);
    }
    // A banner of the ad unit at the screen's bottom, once it has heard how its load ended.
    DVABannerView& loadBanner(const std::string& adUnit = "tpc-banner-0001")
    {
        auto& banner = screen().view().addSubview(
            std::make_unique<DVABannerView>(kDVAAdSizeBanner, platform::Point{0, 400}));
        m_banners.emplace_back(&banner);
        banner.setRootViewController(&screen());
        banner.setDelegate(&screen());
        banner.setAdUnitID(adUnit);
        int heard = screen().received + static_cast<int>(screen().failures.size());
        banner.loadRequest(DVARequest());
        // A web process takes a second or two to start, for the core page and again for the ad.
        EXPECT_TRUE(platform::spinUntil(
            [&] { return screen().received + static_cast<int>(screen().failures.size()) > heard; }, 60s));
        return banner;
    }
    std::size_t sinkHitsStartingWith(std::string_view prefix) const
    {
        std::size_t hits = 0;
        for (const auto& [pathAndQuery, count] : m_server->sinkCounts())
            hits += pathAndQuery.starts_with(prefix) ? count : 0;
        return hits;
    }
    std::size_t logLinesContaining(std::string_view text)
    {
        DVALogger::sharedInstance().waitForLogging();
        std::lock_guard lock(m_logMutex);
        return static_cast<std::size_t>(std::ranges::count_if(
            m_logLines, [&](const std::string& line) { return line.find(text) != std::string::npos; }));
    }
    // The browsers the screen shows, over whatever it presents.
    int browsersShown()
    {
        int browsers = 0;
        for (auto* controller = screen().presentedViewController(); controller;
             controller = controller->presentedViewController())
            browsers += dynamic_cast<DVABrowserViewController*>(controller) ? 1 : 0;
        return browsers;
    }

    DVAScopedRegistrations m_registrations;
    DVAScopedSettings m_settings;
    std::unique_ptr<platform::WindowHost> m_host;
    std::unique_ptr<adserver::AdServer> m_server;
    platform::Window m_window;
    std::vector<platform::WeakPtr<DVABannerView>> m_banners;
    std::mutex m_logMutex;
    std::vector<std::string> m_logLines;
};

// A banner's creative stalls the web process every ad page shares (its busy loop has the watchdog end
// it), or floods the app with navigations or, where pages have the SDK's message handler, with messages
// (its traffic budget ends it). The interstitial ready beside it, the app's own or the Ad URL adapter's
// video one, is in that process too: it hears of the end, is no longer ready, and shows and counts
// nothing when the back button asks; the banner's strip closes; and the window's snapshot waits on no
// ended page. The clock moves by hand past the watchdog's limit.
TEST_F(DVAHostileAdsDisplayTest, AnEndedWebProcessEndsEveryAdInItSoNothingDeadIsShownCountedOrWaitedFor)
{
    struct Case {
        const char* creative;
        bool messageHandler;
        const char* interstitialAdUnit;
        const char* interstitialImpression;
    };
    const Case cases[] = {
        {"busy.html", false, "tpc-interstitial-0001", "/sink/impression?creative=interstitial"},
        {"flood-navigations.html", false, "tpc-interstitial-0001/ad-url",
         "/sink/impression?creative=video-interstitial"},
        {"flood-messages.html", true, "tpc-interstitial-0001/ad-url",
         "/sink/impression?creative=video-interstitial"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.creative);
        DVASetSettingsObject("enable_dmsg_script_handler", testCase.messageHandler);
        DVARecordingInterstitialDelegate interstitialHeard;
        DVAInterstitial interstitial(testCase.interstitialAdUnit);
        interstitial.setDelegate(&interstitialHeard);
        interstitial.loadRequest(DVARequest());
        ASSERT_TRUE(platform::spinUntil(
            [&] { return interstitial.isReady() || !interstitialHeard.calls.empty(); }, 60s));
        ASSERT_EQ(interstitialHeard.calls, std::vector<std::string>{"received"});

        serveEveryBanner(testCase.creative);
        int failuresBefore = static_cast<int>(screen().failures.size());
        auto& banner = loadBanner();
        {
            platform::ScopedManualClock clock;
            ASSERT_TRUE(platform::spinUntil(
                [&] {
                    clock.advance(10ms);
                    return !interstitial.isReady() &&
                           static_cast<int>(screen().failures.size()) > failuresBefore;
                },
                30s))
                << "ready: " << interstitial.isReady() << ", banner failures: " << screen().failures.size();
        }
        EXPECT_EQ(interstitialHeard.calls, (std::vector<std::string>{"received", "failed"}));
        // The ad was lost, which the app hears as such: no network of a waterfall is asked again, and
        // none reported as having no ad.
        ASSERT_EQ(interstitialHeard.failures.size(), 1u);
        EXPECT_EQ(interstitialHeard.failures[0].localizedDescription(),
                  "Web view content process did terminate.");

        interstitial.presentFromRootViewController(screen());
        platform::spinFor(50ms);
        EXPECT_EQ(screen().presentedViewController(), nullptr);
        EXPECT_EQ(m_server->sinkHits(testCase.interstitialImpression), 0u);
        EXPECT_EQ(sinkHitsStartingWith("/sink/nofill"), 0u) << "a filled waterfall reports no no-fill";
        EXPECT_TRUE(platform::spinUntil([&] { return m_host->isReadyForSnapshot(); }, 10s));
        (void)banner.removeFromSuperview();
        platform::drainMainLoop();
    }
}

// The page's click on a creative starts asking for its landing page every 20 ms. The tap opens one
// browser, with one click counted; the rest are refused, said once; and once the browser is closed
// the page's asking opens nothing more until the next tap.
TEST_F(DVAHostileAdsDisplayTest, OneTapOnACreativeThatFloodsOpenMessagesOpensOneBrowser)
{
    serveEveryBanner("flood-opens.html");
    auto& banner = loadBanner();
    ASSERT_EQ(screen().received, 1) << testing::PrintToString(screen().failures);
    auto* adView = dynamic_cast<DVAAdView*>(banner.rootAdView());
    ASSERT_TRUE(adView);
    auto pageAnswer = [&](const std::string& script) {
        std::optional<int64_t> answer;
        adView->webView().webView().evaluateJavaScript(
            script, [&](platform::ErrorOr<platform::Value> result) {
                answer = result.isError() ? -1 : result->integerValue();
            });
        platform::spinUntil([&] { return answer.has_value(); }, 5s);
        return answer.value_or(-1);
    };
    auto opensAsked = [&] { return pageAnswer("window.opensAsked"); };
    ASSERT_EQ(opensAsked(), 0);

    // A person's pointer comes over the creative before it taps it: the tap lands once the page sees
    // the pointer there.
    m_window.layoutIfNeeded();
    auto creative = banner.convertRectToView(banner.bounds(), nullptr).center();
    ASSERT_TRUE(m_host->realInput());
    ASSERT_TRUE(platform::spinUntil(
        [&] {
            m_host->realInput()->move(creative);
            return pageAnswer("document.querySelector('#ad:hover') ? 1 : 0") == 1;
        },
        10s));
    ASSERT_TRUE(platform::tapWithXTest(*m_host, creative));
    ASSERT_TRUE(platform::spinUntil([&] { return opensAsked() >= 50; }, 20s));
    EXPECT_EQ(browsersShown(), 1);
    // The browser's page process takes a second or two to start.
    ASSERT_TRUE(platform::spinUntil([&] { return !m_server->requestsForPath("/ads/click").empty(); }, 20s));
    EXPECT_EQ(m_server->requestsForPath("/ads/click").size(), 1u) << "one landing page loaded";
    // The click's ping goes out on its own turn, beside the landing page's load.
    ASSERT_TRUE(
        platform::spinUntil([&] { return m_server->sinkHits("/sink/click?creative=flood-opens") > 0; }, 10s));
    EXPECT_EQ(m_server->sinkHits("/sink/click?creative=flood-opens"), 1u);
    EXPECT_EQ(logLinesContaining("one touch of the ad opens one thing"), 1u);

    auto* browser = dynamic_cast<DVABrowserViewController*>(screen().presentedViewController());
    ASSERT_TRUE(browser);
    browser->doneButtonPressed();
    ASSERT_TRUE(platform::spinUntil([&] { return screen().presentedViewController() == nullptr; }, 10s));
    auto askedAtClose = opensAsked();
    ASSERT_TRUE(platform::spinUntil([&] { return opensAsked() >= askedAtClose + 25; }, 20s));
    EXPECT_EQ(browsersShown(), 0);
    EXPECT_EQ(m_server->requestsForPath("/ads/click").size(), 1u);
    EXPECT_EQ(m_server->sinkHits("/sink/click?creative=flood-opens"), 1u);
}

// The waterfall the core page answers the app's banner ad unit with. Its first network's time limit is
// a number no double holds: it is a time limit that is no number, so the default applies, and the
// waterfall serves the banner. An answer that cannot be read fails the banner, and the log says why.
TEST_F(DVAHostileAdsDisplayTest, AWaterfallTimeLimitNoDoubleHoldsTakesTheDefaultAndAnUnreadableAnswerFails)
{
    auto waterfall = platform::readFile(std::string(TPC_ADSERVER_FIXTURES) + "/ads/own-network-banners.json");
    ASSERT_FALSE(waterfall.isError());
    std::string huge = *waterfall;
    auto firstEntry = huge.find("\"id\": \"own-nofill\",");
    ASSERT_NE(firstEntry, std::string::npos);
    huge.insert(firstEntry, "\"ad_network_timeout_millis\": 1e999, ");
    auto serve = [&](const std::string& body) {
        adserver::Fixture fixture;
        fixture.body = body;
        fixture.contentType = "application/json";
        fixture.headers = {{"x-zeva-mediation", "true"}, {"x-zeva-ad-slot-size", "320x50"}};
        m_server->addFixture("/ads/own-network-banners.json", fixture);
    };

    serve(huge);
    loadBanner("tpc-banner-0001/waterfall");
    EXPECT_EQ(screen().received, 1) << testing::PrintToString(screen().failures);
    EXPECT_EQ(logLinesContaining("mediation response could not be read"), 0u);

    serve(huge.substr(0, huge.size() / 2));
    loadBanner("tpc-banner-0001/waterfall");
    EXPECT_EQ(screen().failures,
              std::vector<std::string>{"Request Error: The mediation response was invalid."});
    EXPECT_EQ(logLinesContaining("The mediation response could not be read: "), 1u);
}

} // namespace
} // namespace ads
